#pragma once

// Painting the composer window: the canvas buffer made at each layout, and the canvas with its
// veil, the unveiled crop frame, the frame's outline and its handle on every paint.

#include "picture_composer/canvas_model.h"

#include <QImage>

class QPainter;

namespace zelvora::picture_composer {

// The window background under the canvas rectangle, a two-pixel black frame around the image
// rectangle and the picture shrunk into it (400 x 275, canvas coordinates).
QImage BuildCanvasBuffer(const QImage& skin, const QImage& picture, const CanvasModel& canvas);

// The canvas buffer at its place, a white veil over the picture, the part under the crop
// frame again without the veil, the yellow frame and its resize handle (window coordinates).
void PaintCanvas(QPainter& painter, const QImage& canvasBuffer, const CanvasModel& canvas);

// The rendered output stretched into the preview rectangle.
void PaintPreview(QPainter& painter, const QImage& output, const CanvasModel& canvas);

// The red request to choose a picture, shown while there is none.
void PaintPrompt(QPainter& painter);

} // namespace zelvora::picture_composer
