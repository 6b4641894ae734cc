#pragma once

// The look shared by every bitmap of the suite: palette, fonts, the key colour and the canvas
// that turns an anti-aliased drawing into a key-coloured 24-bit picture.
//
// Every picture is drawn on a transparent canvas with anti-aliasing. Finishing it makes each
// pixel either fully opaque (alpha of at least one half, taking its unpremultiplied colour) or
// the key colour, so a shaped window never gets a pink fringe from half-covered edge pixels.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRectF>
#include <QString>

namespace zelvora::skins {

// Magenta: the colour of pixel (0,0) of every shaped picture, cut away by the window shaping.
inline constexpr QRgb kKeyColour = 0xFFFF00FF;

// A picture either goes through the window shaping (key colour at (0,0), nowhere inside the
// shape) or is drawn as a plain rectangle over another picture (no key colour at all).
enum class Shaped { Yes, No };

namespace palette {
inline const QColor kBodyTop { 0x1C, 0x27, 0x58 };      // deep indigo
inline const QColor kBodyBottom { 0x12, 0x4A, 0x60 };   // deep teal
inline const QColor kBodyLine { 0x2E, 0x41, 0x7A };
inline const QColor kScreen { 0x11, 0x1A, 0x38 };       // dark inset panels (wave, slider)
inline const QColor kScreenDeep { 0x0A, 0x10, 0x29 };
inline const QColor kScreenLine { 0x2E, 0x41, 0x75 };
inline const QColor kPanel { 0xF4, 0xF7, 0xFB };        // light panels under black text
inline const QColor kPanelLine { 0xC3, 0xCE, 0xE0 };
inline const QColor kCanvas { 0xFB, 0xFC, 0xFE };
inline const QColor kCanvasGrid { 0xEC, 0xF0, 0xF7 };
inline const QColor kNotice { 0xFF, 0xF6, 0xE8 };
inline const QColor kNoticeLine { 0xF0, 0xCF, 0xA0 };
inline const QColor kAccent { 0xF5, 0x87, 0x2A };       // orange: sending, the logo, thumbs
inline const QColor kGold { 0xFF, 0xCF, 0x4F };
inline const QColor kTextOnDark { 0xFF, 0xFF, 0xFF };
inline const QColor kMutedOnDark { 0xA9, 0xBC, 0xE0 };
} // namespace palette

// The CJK face all captions use, loaded from the file the system package installs so that no
// font configuration of the machine can swap it. Returns false when the font is missing.
bool LoadSkinFont();

// A font of a fixed pixel size with hinting off, so glyphs land the same on every run.
QFont SkinFont(int pixelSize, bool bold = false);

// `colour` moved towards white (amount > 0) or black (amount < 0); amount in -1..1.
QColor Shade(const QColor& colour, double amount);

QPainterPath RoundedRect(const QRectF& rect, double radius);

// A gradient from `top` at the top edge of `rect` to `bottom` at its bottom edge.
QLinearGradient VerticalGradient(const QRectF& rect, const QColor& top, const QColor& bottom);

// A rounded rectangle filled with `fill` and outlined one pixel wide in `line`, the outline
// lying inside the rectangle.
void FramedShape(QPainter& painter, const QRectF& rect, double radius, const QBrush& fill, const QColor& line);

// One line of text, vertically centred in `rect` and placed horizontally as `alignment` says
// (left, right, else centred), with an optional one-pixel shadow under light text.
void DrawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
    const QColor& colour, Qt::Alignment alignment = Qt::AlignCenter, bool shadow = false);

// The suite's mark: a small orange rounded square with a white wave, top-left at `origin`.
void DrawLogo(QPainter& painter, QPointF origin, double size);

// A transparent ARGB canvas with an anti-aliasing painter.
class SkinCanvas {
public:
    explicit SkinCanvas(QSize size);
    QPainter& Painter() { return m_painter; }
    // Ends painting and returns the 24-bit-ready picture (Format_RGB32) with the key colour
    // wherever the drawing left less than half coverage.
    QImage Finish();
    // Ends painting and returns the drawing with its own transparency (Format_ARGB32, not
    // premultiplied), for icons.
    QImage FinishWithAlpha();

private:
    QImage m_image;
    QPainter m_painter;
};

} // namespace zelvora::skins
