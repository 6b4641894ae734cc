/*
 * Draws one state of a bitmap button from a ButtonSpec. PaintButton takes the colours from
 * ForState and paints the face with DrawFace, using Outline for the rounded or round shape. It
 * then draws by glyph: a centred caption, a mark with a caption beside it, or a centred symbol.
 * The face always sits at the canvas origin. When the button is pressed, only the content box
 * moves one pixel right and down, so the caption or symbol shifts but the outline does not.
 */
#include "tools/skins/buttons.h"

#include "tools/skins/skin_style.h"

#include <QLinearGradient>
#include <QPolygonF>

#include <algorithm>

namespace zelvora::skins {

namespace {

// The gradient's top and bottom, the outline colour, and the ink used for the caption or symbol.
struct ToneColours {
    QColor top;
    QColor bottom;
    QColor border;
    QColor ink;
};

ToneColours ColoursOf(Tone tone)
{
    switch (tone) {
    case Tone::Teal:
        return { QColor(0x25, 0xAF, 0xC0), QColor(0x13, 0x7E, 0x8C), QColor(0x0C, 0x5E, 0x69), Qt::white };
    case Tone::Accent:
        return { QColor(0xFF, 0xA6, 0x4D), QColor(0xEC, 0x76, 0x1A), QColor(0xB9, 0x58, 0x0C), Qt::white };
    case Tone::Quiet:
        return { QColor(0x4E, 0x66, 0xAA), QColor(0x33, 0x46, 0x80), QColor(0x22, 0x30, 0x62), Qt::white };
    case Tone::Chrome:
        return { QColor(0x3A, 0x4C, 0x88), QColor(0x2A, 0x39, 0x6C), QColor(0x1A, 0x24, 0x4C), Qt::white };
    case Tone::Danger:
        return { QColor(0xF0, 0x6A, 0x5E), QColor(0xD2, 0x43, 0x38), QColor(0x9A, 0x2A, 0x22), Qt::white };
    case Tone::Light:
        return { QColor(0xFF, 0xFF, 0xFF), QColor(0xD9, 0xE2, 0xF0), QColor(0x8E, 0xA0, 0xC4),
            QColor(0x1E, 0x2A, 0x5C) };
    case Tone::LightLit:
        return { QColor(0xFF, 0xFF, 0xFF), QColor(0xBF, 0xEC, 0xF2), QColor(0x2A, 0xA5, 0xB5),
            QColor(0x0F, 0x74, 0x82) };
    }
    // Reached only for a value outside the listed enumerators; it yields default-constructed
    // colours.
    return {};
}

ToneColours ForState(const ButtonSpec& look, ButtonState state)
{
    // The hover tone replaces the base tone while pressed as well as while hovered. A Chrome close
    // button with a Danger hover tone is therefore red in both states.
    const Tone tone = (state != ButtonState::Normal && look.hoverTone) ? *look.hoverTone : look.tone;
    ToneColours c = ColoursOf(tone);
    // Hover lightens by 0.2 and Pressed darkens by 0.2. The ink is never shaded.
    const double amount = state == ButtonState::Hover ? 0.2 : state == ButtonState::Pressed ? -0.2 : 0.0;
    if (amount != 0.0) {
        c.top = Shade(c.top, amount);
        c.bottom = Shade(c.bottom, amount);
        c.border = Shade(c.border, amount);
    }
    if (state == ButtonState::Pressed) {
        std::swap(c.top, c.bottom); // a pressed face is lit from below: it looks sunk
    }
    return c;
}

QPainterPath Outline(const QRectF& rect, const ButtonSpec& look)
{
    if (look.shape == ButtonShape::Round) {
        QPainterPath path;
        path.addEllipse(rect);
        return path;
    }
    return RoundedRect(rect, look.radius);
}

void DrawFace(QPainter& p, QSize size, const ButtonSpec& look, const ToneColours& c, ButtonState state)
{
    const QRectF full(0, 0, size.width(), size.height());
    p.fillPath(Outline(full, look), VerticalGradient(full, c.top, c.bottom));
    p.save();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(c.border, 1.0));
    // The half-pixel inset puts the 1-pixel stroke on whole pixel rows inside the canvas.
    p.drawPath(Outline(full.adjusted(0.5, 0.5, -0.5, -0.5), look));
    if (state != ButtonState::Pressed) {
        // A thin highlight just inside the top edge.
        p.setClipPath(Outline(full.adjusted(1, 1, -1, -1), look));
        p.setPen(QPen(QColor(255, 255, 255, 70), 1.0));
        p.drawPath(Outline(full.adjusted(1.5, 1.5, -1.5, 2.5), look));
    }
    p.restore();
}

void DrawSymbol(QPainter& p, const QRectF& box, Glyph glyph, const QColor& ink)
{
    const QPointF c = box.center();
    // Symbols scale with the shorter side. For a 24 x 24 button, Close has arm 4.8 and pen width
    // max(1.6, 2.18) = 2.18.
    const double s = std::min(box.width(), box.height());
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    switch (glyph) {
    case Glyph::Close: {
        const double arm = s * 0.2;
        p.setPen(QPen(ink, std::max(1.6, s / 11), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
        p.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
        break;
    }
    case Glyph::Minimise: {
        const double arm = s * 0.22;
        p.setPen(QPen(ink, std::max(1.6, s / 11), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x() - arm, c.y() + s * 0.08), QPointF(c.x() + arm, c.y() + s * 0.08));
        break;
    }
    case Glyph::Play: {
        const double h = s * 0.2;
        // With s = 24, h is 4.8, so the base sits 3.84 left of centre and the tip 5.28 right of
        // it.
        p.drawPolygon(QPolygonF({ QPointF(c.x() - h * 0.8, c.y() - h), QPointF(c.x() - h * 0.8, c.y() + h),
            QPointF(c.x() + h * 1.1, c.y()) }));
        break;
    }
    case Glyph::Stop: {
        const double h = s * 0.17;
        p.drawRoundedRect(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h), 1, 1);
        break;
    }
    case Glyph::Pause: {
        const double h = s * 0.19;
        const double w = s * 0.11;
        p.drawRoundedRect(QRectF(c.x() - w * 1.5, c.y() - h, w, 2 * h), 0.8, 0.8);
        p.drawRoundedRect(QRectF(c.x() + w * 0.5, c.y() - h, w, 2 * h), 0.8, 0.8);
        break;
    }
    // Caption, Record and StopRecord draw nothing here, because PaintButton routes them elsewhere.
    default:
        break;
    }
    p.restore();
}

// Record and stop-recording: a mark at the left, the caption beside it.
void DrawMarkedCaption(QPainter& p, const QRectF& box, const ButtonSpec& look, const QColor& ink)
{
    // For a 26-pixel-high box, the mark is 8.84 wide and centred 14.3 from the left. The text box
    // then starts at 14.3 + 4.42 = 18.72.
    const double mark = box.height() * 0.34;
    const QPointF centre(box.left() + box.height() * 0.55, box.center().y());
    p.save();
    p.setPen(Qt::NoPen);
    // Record always uses a fixed red dot, whatever the tone. StopRecord uses a square in the ink
    // colour.
    if (look.glyph == Glyph::Record) {
        p.setBrush(QColor(0xFF, 0x4B, 0x3E));
        p.drawEllipse(centre, mark / 2 + 0.5, mark / 2 + 0.5);
    } else {
        p.setBrush(ink);
        p.drawRoundedRect(QRectF(centre.x() - mark / 2, centre.y() - mark / 2, mark, mark), 1, 1);
    }
    p.restore();
    const QRectF textBox = box.adjusted(box.height() * 0.55 + mark / 2, 0, 0, 0);
    DrawText(p, textBox, look.caption, SkinFont(look.fontPx, look.bold), ink, Qt::AlignCenter, true);
}

} // namespace

void PaintButton(QPainter& painter, QSize size, const ButtonSpec& look, ButtonState state)
{
    const ToneColours colours = ForState(look, state);
    DrawFace(painter, size, look, colours, state);
    const double shift = state == ButtonState::Pressed ? 1.0 : 0.0;
    // The box keeps the canvas size, so when shifted it extends one pixel past the right and
    // bottom edges.
    const QRectF box(shift, shift, size.width(), size.height());
    switch (look.glyph) {
    case Glyph::Caption:
        DrawText(painter, box, look.caption, SkinFont(look.fontPx, look.bold), colours.ink, Qt::AlignCenter,
            look.tone != Tone::Light && look.tone != Tone::LightLit);
        break;
    case Glyph::Record:
    case Glyph::StopRecord:
        DrawMarkedCaption(painter, box, look, colours.ink);
        break;
    default:
        DrawSymbol(painter, box, look.glyph, colours.ink);
        break;
    }
}

} // namespace zelvora::skins
