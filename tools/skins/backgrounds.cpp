#include "tools/skins/backgrounds.h"

#include "tools/skins/skin_style.h"

#include <QLinearGradient>
#include <QPolygonF>
#include <QString>

namespace zelvora::skins {

namespace {

QRectF Whole(QSize size) { return QRectF(0, 0, size.width(), size.height()); }

// The dark frame of a main window: indigo to teal, with a faint inner rim.
void DarkBody(QPainter& p, const QRectF& rect, double radius)
{
    QLinearGradient fill(rect.topLeft(), rect.bottomRight());
    fill.setColorAt(0, palette::kBodyTop);
    fill.setColorAt(1, palette::kBodyBottom);
    p.fillPath(RoundedRect(rect, radius), fill);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 40), 1.0));
    p.drawPath(RoundedRect(rect.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1.5));
    p.restore();
}

// A light panel under text that the windows draw in black.
void LightPanel(QPainter& p, const QRectF& rect, double radius, const QColor& fill = palette::kPanel,
    const QColor& line = palette::kPanelLine)
{
    FramedShape(p, rect, radius, fill, line);
}

// A dark inset panel (wave display, sliders).
void ScreenPanel(QPainter& p, const QRectF& rect, double radius, const QColor& fill = palette::kScreen)
{
    FramedShape(p, rect, radius, fill, palette::kScreenLine);
}

// Logo, product name and a muted subtitle on a dark title area.
void Title(QPainter& p, QPointF origin, double logo, const QString& name, const QString& subtitle, int px)
{
    DrawLogo(p, origin, logo);
    const QFont nameFont = SkinFont(px, true);
    const double nameWidth = QFontMetricsF(nameFont).horizontalAdvance(name);
    const QRectF nameBox(origin.x() + logo + 7, origin.y() - 4, nameWidth + 2, logo + 8);
    DrawText(p, nameBox, name, nameFont, palette::kTextOnDark, Qt::AlignLeft | Qt::AlignVCenter, true);
    const QRectF subBox(nameBox.right() + 6, nameBox.top(), 200, nameBox.height());
    DrawText(p, subBox, subtitle, SkinFont(px - 2), palette::kMutedOnDark, Qt::AlignLeft | Qt::AlignVCenter);
}

// The picture canvas: a near-white sheet with a faint grid; the picture is laid over it.
void CanvasSheet(QPainter& p, const QRectF& canvas)
{
    p.fillRect(canvas.adjusted(-1, -1, 1, 1), QColor(0x8C, 0xA0, 0xC6));
    p.fillRect(canvas, palette::kCanvas);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(palette::kCanvasGrid);
    for (int x = 25; x < canvas.width(); x += 25) {
        p.drawLine(QPointF(canvas.left() + x, canvas.top()), QPointF(canvas.left() + x, canvas.bottom() - 1));
    }
    for (int y = 25; y < canvas.height(); y += 25) {
        p.drawLine(QPointF(canvas.left(), canvas.top() + y), QPointF(canvas.right() - 1, canvas.top() + y));
    }
    p.restore();
}

// A phone around the preview box: the preview is the phone's screen.
void PhoneFrame(QPainter& p, const QRectF& body, const QRectF& screen)
{
    QLinearGradient shell(body.topLeft(), body.bottomRight());
    shell.setColorAt(0, QColor(0x23, 0x2C, 0x4E));
    shell.setColorAt(1, QColor(0x0E, 0x14, 0x2E));
    p.fillPath(RoundedRect(body, 20), shell);
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x55, 0x6B, 0xA3), 1.5));
    p.drawPath(RoundedRect(body.adjusted(0.75, 0.75, -0.75, -0.75), 19));
    p.setPen(QPen(QColor(0x46, 0x59, 0x8C), 1.5));
    const QPointF home(screen.center().x(), (screen.bottom() + body.bottom()) / 2);
    p.drawEllipse(home, 9, 9);
    p.restore();
    const double top = body.top() + (screen.top() - body.top()) / 2 - 2;
    p.fillPath(RoundedRect(QRectF(screen.center().x() - 16, top, 32, 4), 2), QColor(0x3A, 0x4A, 0x78));
    p.fillPath(RoundedRect(QRectF(screen.center().x() - 28, top, 4, 4), 2), QColor(0x3A, 0x4A, 0x78));
    p.fillRect(screen.adjusted(-1, -1, 1, 1), QColor(0x05, 0x08, 0x16));
    p.fillRect(screen, QColor(0xEE, 0xF2, 0xF8));
}

// Title strip and light body of the small dialogs; returns the body below the strip.
void DialogFrame(QPainter& p, QSize size, int strip, const QString& title)
{
    const QRectF all = Whole(size);
    const QPainterPath outline = RoundedRect(all, 8);
    p.fillPath(outline, palette::kPanel);
    if (strip > 0) {
        p.save();
        p.setClipPath(outline);
        QLinearGradient band(0, 0, size.width(), 0);
        band.setColorAt(0, palette::kBodyTop);
        band.setColorAt(1, palette::kBodyBottom);
        p.fillRect(QRectF(0, 0, size.width(), strip), band);
        p.restore();
        DrawText(p, QRectF(8, 0, size.width() - 16, strip), title, SkinFont(11), palette::kTextOnDark,
            Qt::AlignLeft | Qt::AlignVCenter);
    }
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(palette::kBodyTop, 1.0));
    p.drawPath(RoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 7.5));
    p.restore();
}

} // namespace

void PaintComposerWindow(QPainter& p, QSize size)
{
    DarkBody(p, Whole(size), 14);
    Title(p, QPointF(18, 9), 16, QStringLiteral("Tavolin"), QStringLiteral("图片制作"), 16);
    // Maker and model lists with their black captions.
    LightPanel(p, QRectF(12, 35, 412, 29), 6);
    CanvasSheet(p, QRectF(22, 73, 400, 275));
    DrawText(p, QRectF(432, 72, 171, 22), QStringLiteral("手机预览"), SkinFont(12), palette::kMutedOnDark);
    PhoneFrame(p, QRectF(432, 96, 171, 244), QRectF(444, 131, 147, 164));
    // The partner label is written in black, large and bold.
    LightPanel(p, QRectF(264, 352, 188, 60), 8);
}

void PaintSendWindow(QPainter& p, QSize size)
{
    DialogFrame(p, size, 26, QString());
    DrawLogo(p, QPointF(9, 6), 14);
    DrawText(p, QRectF(29, 0, 150, 26), QStringLiteral("发送彩信"), SkinFont(13, true), palette::kTextOnDark,
        Qt::AlignLeft | Qt::AlignVCenter, true);
    // The notice of static 3000 sits on a pale orange card.
    LightPanel(p, QRectF(9, 71, size.width() - 18, size.height() - 78), 6, palette::kNotice, palette::kNoticeLine);
}

void PaintRingtoneWindow(QPainter& p, QSize size)
{
    DarkBody(p, Whole(size), 16);
    Title(p, QPointF(14, 13), 16, QStringLiteral("Melodra"), QStringLiteral("铃声制作"), 16);
    // The media title is drawn in black between (88, 60) and (238, 72).
    LightPanel(p, QRectF(82, 54, 162, 21), 6);
    // Wave display and position slider sit on one dark screen.
    ScreenPanel(p, QRectF(37, 76, 258, 60), 8);
    // A groove under the transport row.
    p.fillPath(RoundedRect(QRectF(100, 134, 178, 30), 15), QColor(0x0E, 0x16, 0x33, 150));
}

void PaintToolbar(QPainter& p, QSize size)
{
    DarkBody(p, Whole(size), 8);
    // Between the send button (ends at 78) and the web button (starts at 89).
    p.fillRect(QRectF(83, 6, 1, size.height() - 12), palette::kBodyLine);
}

void PaintMessageBox(QPainter& p, QSize size)
{
    DialogFrame(p, size, 18, QStringLiteral("提示信息"));
}

void PaintProgressWindow(QPainter& p, QSize size)
{
    // Light all over: the text line is written in black at (8, 10), the bar lies at (8, 24).
    DialogFrame(p, size, 0, QString());
}

void PaintProgressTrack(QPainter& p, QSize size)
{
    const QRectF all = Whole(size);
    FramedShape(p, all, 4, VerticalGradient(all, QColor(0xCF, 0xD8, 0xE6), QColor(0xE4, 0xEA, 0xF3)),
        QColor(0xA6, 0xB5, 0xCE));
}

void PaintProgressBlock(QPainter& p, QSize size)
{
    const QRectF all = Whole(size);
    p.fillRect(all, VerticalGradient(all, QColor(0x3C, 0xC3, 0xD2), QColor(0x12, 0x7C, 0x8A)));
}

void PaintWaveScreen(QPainter& p, QSize size)
{
    const QRectF all = Whole(size);
    ScreenPanel(p, all, 5, palette::kScreenDeep);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(0x1A, 0x25, 0x4E));
    for (int x = 25; x < size.width(); x += 25) {
        p.drawLine(x, 3, x, size.height() - 4);
    }
    for (int y = 5; y < size.height() - 2; y += 9) {
        p.drawLine(3, y, size.width() - 4, y);
    }
    // The bars' base line, two pixels above the bottom edge.
    p.setPen(QColor(0x3A, 0x4F, 0x8A));
    p.drawLine(3, size.height() - 2, size.width() - 4, size.height() - 2);
    p.restore();
}

void PaintTimeDisplay(QPainter& p, QSize size)
{
    ScreenPanel(p, Whole(size), size.height() / 2.0);
}

void PaintSliderChannel(QPainter& p, QSize size)
{
    // Stretched over the slider: flat screen colour, the groove across the middle.
    p.fillRect(Whole(size), palette::kScreen);
    const double mid = size.height() / 2.0;
    p.fillPath(RoundedRect(QRectF(1, mid - 1.5, size.width() - 2, 3), 1.5), palette::kScreenLine);
}

void PaintSliderThumb(QPainter& p, QSize size)
{
    // Drawn as a rectangle over the channel: the corners carry the channel's colour.
    const QRectF all = Whole(size);
    p.fillRect(all, palette::kScreen);
    p.setBrush(VerticalGradient(all, palette::kGold, palette::kAccent));
    p.setPen(Qt::NoPen);
    p.drawEllipse(all.adjusted(0.5, 0.5, -0.5, -0.5));
}

void PaintVolumeTrack(QPainter& p, QSize size)
{
    const QRectF all = Whole(size);
    ScreenPanel(p, all, size.height() / 2.0);
    // A wedge that grows to the right, between the thumb's limits (9 and width - 14).
    const double left = 11;
    const double right = size.width() - 10;
    const double base = size.height() / 2.0 + 4;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2B, 0x3D, 0x72));
    p.drawPolygon(QPolygonF({ QPointF(left, base), QPointF(right, base), QPointF(right, base - 8) }));
}

void PaintVolumeThumb(QPainter& p, QSize size)
{
    const QRectF all = Whole(size);
    p.fillRect(all, palette::kScreen);
    p.fillPath(RoundedRect(all.adjusted(0.5, 0.5, -0.5, -0.5), 2.5), VerticalGradient(all, palette::kGold, palette::kAccent));
}

} // namespace zelvora::skins
