/*
 * Implements the shared drawing helpers and the canvas. Each helper draws only through the painter
 * it is given, and text is drawn as filled glyph outlines. SkinCanvas owns a premultiplied ARGB
 * image with a painter begun on it in the constructor; one Finish call ends painting and converts
 * the result, Finish to a keyed opaque picture and FinishWithAlpha to straight ARGB, and both
 * stamp the same resolution. SkinFont names the family that LoadSkinFont registers, so the font is
 * loaded before captions are drawn.
 */
#include "tools/skins/skin_style.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QStringList>

#include <algorithm>

namespace zelvora::skins {

namespace {

constexpr const char* kFontFile = "/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc";
constexpr const char* kFontFamily = "WenQuanYi Zen Hei";
// 96 dots per inch, written into every BMP header.
constexpr int kDotsPerMeter = 3780;

} // namespace

bool LoadSkinFont()
{
    // A static local: the file is added once per process, and later calls return that first result
    // even if the font appears afterwards.
    static const bool loaded = [] {
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kFontFile));
        // A negative id means the file did not load; a file that loads under another family name
        // also counts as a failure.
        return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String(kFontFamily));
    }();
    return loaded;
}

QFont SkinFont(int pixelSize, bool bold)
{
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    // No merging: a glyph the face lacks must show as missing, not come from another font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoFontMerging));
    return font;
}

QColor Shade(const QColor& colour, double amount)
{
    // The sign picks the target, white or black, and the magnitude is the mixing fraction.
    const int target = amount >= 0 ? 255 : 0;
    const double t = amount >= 0 ? amount : -amount;
    // The + 0.5 rounds to nearest. Channel 28 with amount 0.12 gives 28 + 227 × 0.12 + 0.5 =
    // 55.74, so 55; channel 200 with -0.5 gives 100. The result is always opaque, whatever alpha
    // the input had.
    auto mix = [&](int channel) { return static_cast<int>(channel + (target - channel) * t + 0.5); };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

QPainterPath RoundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QLinearGradient VerticalGradient(const QRectF& rect, const QColor& top, const QColor& bottom)
{
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0, top);
    gradient.setColorAt(1, bottom);
    return gradient;
}

void FramedShape(QPainter& painter, const QRectF& rect, double radius, const QBrush& fill, const QColor& line)
{
    painter.fillPath(RoundedRect(rect, radius), fill);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(line, 1.0));
    // The outline is drawn half a pixel inside, with the radius reduced to match; the clamp keeps
    // a zero radius from going negative.
    painter.drawPath(RoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), std::max(0.0, radius - 0.5)));
    painter.restore();
}

void DrawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
    const QColor& colour, Qt::Alignment alignment, bool shadow)
{
    // Glyph outlines filled as paths: the rasteriser draws them alike whatever the machine's
    // font configuration says about hinting, subpixel order or antialiasing of text.
    QPainterPath glyphs;
    // addText puts the baseline at y = 0, so the translate below places the baseline itself.
    glyphs.addText(0, 0, font, text);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    // Centred by default. AlignLeft wins when both horizontal flags are set, and AlignHCenter
    // falls through to the centre.
    double x = rect.left() + (rect.width() - width) / 2;
    if (alignment & Qt::AlignLeft) {
        x = rect.left();
    } else if (alignment & Qt::AlignRight) {
        x = rect.right() - width;
    }
    // Centres the ascent-to-descent box: a rect at top 0 with height 20 and a font of ascent 14
    // and descent 4 gives a baseline at 15.
    const double baseline = rect.top() + (rect.height() + metrics.ascent() - metrics.descent()) / 2;
    glyphs.translate(x, baseline);
    if (shadow) {
        // The shadow lies one pixel lower and is filled first, so the text covers all but its
        // bottom edge.
        painter.fillPath(glyphs.translated(0, 1), QColor(0, 0, 0, 70));
    }
    painter.fillPath(glyphs, colour);
}

void DrawLogo(QPainter& painter, QPointF origin, double size)
{
    painter.save();
    const QRectF box(origin, QSizeF(size, size));
    painter.fillPath(RoundedRect(box, size * 0.28), VerticalGradient(box, palette::kGold, palette::kAccent));
    // A small sound wave: three bars of rising height.
    const double bar = size / 7;
    const double heights[] = { 0.35, 0.6, 0.85 };
    for (int i = 0; i < 3; ++i) {
        const double h = size * heights[i] * 0.8;
        const QRectF r(origin.x() + bar * (1.5 + 1.6 * i), origin.y() + (size - h) / 2, bar, h);
        painter.fillPath(RoundedRect(r, bar / 2), Qt::white);
    }
    painter.restore();
}

SkinCanvas::SkinCanvas(QSize size)
    : m_image(size, QImage::Format_ARGB32_Premultiplied)
{
    // Pixels the drawing never touches stay at alpha 0: Finish keys them and FinishWithAlpha
    // leaves them clear.
    m_image.fill(Qt::transparent);
    // Painting begins here and ends in whichever Finish call is made, so no drawing may follow
    // that call.
    m_painter.begin(&m_image);
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::TextAntialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QImage SkinCanvas::Finish()
{
    m_painter.end();
    // Unpremultiplied first, so a half-covered pixel keeps its own colour instead of one darkened
    // by its coverage.
    const QImage straight = m_image.convertToFormat(QImage::Format_ARGB32);
    QImage out(straight.size(), QImage::Format_RGB32);
    for (int y = 0; y < straight.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < straight.width(); ++x) {
            // The cut is at alpha 128: an edge pixel of alpha 127 becomes key colour, and one of
            // alpha 128 becomes opaque with its full colour.
            QRgb pixel = qAlpha(in[x]) >= 128 ? (in[x] | 0xFF000000) : kKeyColour;
            // A drawn pixel that happens to be magenta would be cut out of the shape.
            if (qAlpha(in[x]) >= 128 && pixel == kKeyColour) {
                // Moving two channels by one keeps the pixel visibly magenta without matching the
                // key.
                pixel = qRgb(254, 0, 254);
            }
            row[x] = pixel;
        }
    }
    // Both finishes store the same resolution in the image.
    out.setDotsPerMeterX(kDotsPerMeter);
    out.setDotsPerMeterY(kDotsPerMeter);
    return out;
}

QImage SkinCanvas::FinishWithAlpha()
{
    m_painter.end();
    // Straight alpha, for icons written as PNG.
    QImage out = m_image.convertToFormat(QImage::Format_ARGB32);
    out.setDotsPerMeterX(kDotsPerMeter);
    out.setDotsPerMeterY(kDotsPerMeter);
    return out;
}

} // namespace zelvora::skins
