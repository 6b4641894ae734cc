#pragma once

// Shaping a window to the visible pixels of a bitmap.
//
// The colour of the bitmap's pixel (0,0) is the key colour; every pixel of exactly that colour
// is cut away, everything else stays. Buttons, statics and the skinned dialogs call it after
// loading their picture:
//
//     ApplyBitmapRegion(this, m_background);     // the window now has the skin's outline
//
// A null image or an image made only of the key colour gives an empty region: the window is
// then neither drawn nor clickable (unlike a plain QWidget::setMask with an empty region, which
// would remove the shape altogether).

#include <QImage>
#include <QRegion>

class QWidget;

// Shapes `window` to the non-key pixels of `image` (coordinates of the window, image at 0,0).
void ApplyBitmapRegion(QWidget* window, const QImage& image);

namespace zelvora::controls {

// The region ApplyBitmapRegion sets: one rectangle per run of non-key pixels in each row.
QRegion BitmapRegion(const QImage& image);

// The part of a widget that is drawn and receives the pointer, in its own coordinates: the
// widget's rectangle cut by its shape.
QRegion VisibleRegion(const QWidget* widget);

} // namespace zelvora::controls
