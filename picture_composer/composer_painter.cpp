/*
 * Paints the composer window's canvas, crop frame, preview and prompt with QPainter.
 * BuildCanvasBuffer draws the skin and the shrunk picture once into a canvas-sized image.
 * PaintCanvas blits that buffer and veils the picture in translucent white. It then copies the
 * crop region back from the buffer, so only the part under the frame shows unveiled. PaintPreview
 * scales the rendered output into the preview rectangle.
 */
#include "picture_composer/composer_painter.h"

#include <QFont>
#include <QPainter>

namespace zelvora::picture_composer {

namespace {

    const QColor kVeil(255, 255, 255, 125);
    const QColor kFrameColour(255, 255, 0);
    constexpr qreal kPenWidth = 2.0;
    constexpr int kHandleSize = 10;
    constexpr QPoint kPromptOrigin(100, 190);
    constexpr int kPromptPoints = 16;

    QRect ToQRect(const CRect& r)
    {
        return QRect(r.left, r.top, r.Width(), r.Height());
    }

    QRectF ToQRectF(const CRect& r)
    {
        return QRectF(r.left, r.top, r.Width(), r.Height());
    }

} // namespace

QImage BuildCanvasBuffer(const QImage& skin, const QImage& picture, const CanvasModel& canvas)
{
    const QRect canvasRect = ToQRect(kCanvasRect);
    QImage buffer(canvasRect.size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(Qt::white);
    QPainter painter(&buffer);
    if (!skin.isNull())
        painter.drawImage(QPoint(0, 0), skin, canvasRect);

    // The image rectangle is in window pixels; shifting it by the canvas origin puts it in buffer
    // pixels, so a left edge at 22 becomes 0.
    const QRect image = ToQRect(canvas.ImageRect()).translated(-canvasRect.topLeft());
    painter.setPen(QPen(Qt::black, kPenWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(image));
    if (!picture.isNull() && !image.isEmpty()) {
        // Shrinking with area averaging keeps fine detail readable on the small canvas.
        const QImage shown = picture.size() == image.size()
            ? picture
            : picture.scaled(image.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(image.topLeft(), shown);
    }
    return buffer;
}

void PaintCanvas(QPainter& painter, const QImage& canvasBuffer, const CanvasModel& canvas)
{
    const QPoint origin(kCanvasRect.left, kCanvasRect.top);
    painter.drawImage(origin, canvasBuffer);
    painter.fillRect(ToQRect(canvas.ImageRect()), kVeil);

    const QRect crop = ToQRect(canvas.CropRect());
    // The crop area is copied after the veil, which restores its original pixels. The source is
    // offset by the canvas origin because the buffer starts there.
    painter.drawImage(crop.topLeft(), canvasBuffer, crop.translated(-origin));

    painter.setPen(QPen(kFrameColour, kPenWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ToQRectF(canvas.CropRect()));
    const CRect& c = canvas.CropRect();
    // The filled square covers the frame's bottom-right corner, where HitTestCrop reports the
    // resize handle.
    painter.fillRect(
        QRect(c.right - kHandleSize, c.bottom - kHandleSize, kHandleSize, kHandleSize), kFrameColour);
}

void PaintPreview(QPainter& painter, const QImage& output, const CanvasModel& canvas)
{
    if (output.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(ToQRectF(canvas.PreviewRect()), output);
    painter.restore();
}

void PaintPrompt(QPainter& painter)
{
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);
    // Points at the screen's 96 dots per inch, so the text has the same size everywhere.
    font.setPixelSize(kPromptPoints * 96 / 72);
    painter.setFont(font);
    painter.setPen(QColor(255, 0, 0));
    painter.drawText(QRect(kPromptOrigin, QSize(600, 100)), Qt::AlignLeft | Qt::AlignTop,
        QStringLiteral("请选择要发送的图形"));
}

} // namespace zelvora::picture_composer
