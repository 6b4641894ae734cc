#pragma once

// Small bitmaps written for one test into a fresh folder, read back through the resource model
// exactly as a deliverable's embedded skin would be.

#include "controls/resource_module.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <initializer_list>

namespace zelvora::controls::test {

inline const QColor kMagenta(255, 0, 255);

// A width x height picture of `fill` with a `border`-pixel frame of `key` (0: no frame).
QImage FramedImage(int width, int height, QColor fill, QColor key = kMagenta, int border = 1);
// A width x height picture of one colour.
QImage SolidImage(int width, int height, QColor colour);

class FixtureModule {
public:
    FixtureModule();
    // Writes `image` as bitmap `id` (a 24-bit BMP, like the generated skins).
    void Add(int id, const QImage& image);
    const ResourceModule& Module() const { return m_module; }
    const QString& Folder() const { return m_folder; }

private:
    QString m_folder;
    ResourceModule m_module;
};

// Pixel colour of a widget's rendering, ignoring alpha.
QRgb PixelAt(const QImage& image, int x, int y);

} // namespace zelvora::controls::test
