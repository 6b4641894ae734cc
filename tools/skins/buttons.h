#pragma once

// Pictures of the bitmap buttons. A button's caption lives in its picture (the control never
// draws text), so every state is a complete drawing: the same outline in each state, lighter
// while hovered, darker with the caption shifted one pixel down and right while pressed.

#include <QPainter>
#include <QSize>
#include <QString>

#include <optional>

namespace zelvora::skins {

enum class ButtonState { Normal, Hover, Pressed };

enum class Tone {
    Teal,    // ordinary commands
    Accent,  // sending
    Quiet,   // secondary commands
    Chrome,  // window buttons on the dark frame
    Danger,  // the close button under the pointer
    Light,   // transport buttons (play, pause)
    LightLit, // transport buttons under the pointer
};

enum class ButtonShape { Rounded, Round };

// What the face shows: the caption alone, or a symbol (with the caption beside it where one
// is given).
enum class Glyph { Caption, Close, Minimise, Play, Stop, Pause, Record, StopRecord };

struct ButtonSpec {
    Tone tone { Tone::Teal };
    ButtonShape shape { ButtonShape::Rounded };
    Glyph glyph { Glyph::Caption };
    QString caption;
    int fontPx { 12 };
    bool bold { false };
    int radius { 5 };
    std::optional<Tone> hoverTone; // a different colour under the pointer (close turns red)
};

// Draws the button into a transparent canvas of `size`; the corners stay transparent and
// become the key colour.
void PaintButton(QPainter& painter, QSize size, const ButtonSpec& look, ButtonState state);

} // namespace zelvora::skins
