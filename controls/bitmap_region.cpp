#include "controls/bitmap_region.h"

#include <QWidget>
#include <vector>

namespace zelvora::controls {

namespace {

    // Qt drops a shape that is empty, so an empty shape is stood for by a pixel outside the window.
    const QRect kNothingVisible(-1, -1, 1, 1);

} // namespace

QRegion BitmapRegion(const QImage& image)
{
    if (image.isNull())
        return {};
    // Compare raw 32-bit pixels of one known layout; every pixel goes through the same
    // conversion, so equal colours stay equal and different ones stay different.
    const QImage pixels = (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32)
        ? image
        : image.convertToFormat(QImage::Format_ARGB32);
    const int width = pixels.width();
    const int height = pixels.height();
    const QRgb key = reinterpret_cast<const QRgb*>(pixels.constScanLine(0))[0];

    // Rows are scanned top to bottom and runs left to right, so the rectangles arrive in the
    // banded y-x order QRegion::setRects wants, and no two of them overlap.
    std::vector<QRect> runs;
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        int x = 0;
        while (x < width) {
            while (x < width && row[x] == key)
                ++x;
            const int start = x;
            while (x < width && row[x] != key)
                ++x;
            if (x > start)
                runs.emplace_back(start, y, x - start, 1);
        }
    }
    QRegion region;
    if (!runs.empty())
        region.setRects(runs.data(), static_cast<int>(runs.size()));
    return region;
}

QRegion VisibleRegion(const QWidget* widget)
{
    const QRegion all(widget->rect());
    const QRegion mask = widget->mask();
    return mask.isEmpty() ? all : all.intersected(mask);
}

} // namespace zelvora::controls

void ApplyBitmapRegion(QWidget* window, const QImage& image)
{
    const QRegion region = zelvora::controls::BitmapRegion(image);
    window->setMask(region.isEmpty() ? QRegion(zelvora::controls::kNothingVisible) : region);
    window->update();
}
