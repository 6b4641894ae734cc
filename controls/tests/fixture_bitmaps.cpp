/*
 * Builds the small test pictures and a skin folder for each test. FramedImage and SolidImage paint
 * RGB32 images. FixtureModule saves them by id under a fresh temporary folder that its
 * ResourceModule reads back.
 */
#include "controls/tests/fixture_bitmaps.h"

#include "tests/support/test_env.h"

#include <QPainter>
#include <stdexcept>

namespace zelvora::controls::test {

QImage FramedImage(int width, int height, QColor fill, QColor key, int border)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(key);
    QPainter painter(&image);
    // A border of 0 fills the whole image; otherwise the frame stays in the key colour.
    painter.fillRect(border, border, width - 2 * border, height - 2 * border, fill);
    return image;
}

QImage SolidImage(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// m_folder must be initialised before m_module, which is built from it; the header declares them
// in that order.
FixtureModule::FixtureModule()
    : m_folder(QString::fromStdString(zelvora::test::MakeTempDir("skin").string()))
    , m_module(ResourceModule::AtDirectory(m_folder))
{
}

void FixtureModule::Add(int id, const QImage& image)
{
    // Converting to RGB888 makes a 24-bit BMP. A failed write throws, so a test cannot go on
    // without a bitmap it meant to write.
    if (!image.convertToFormat(QImage::Format_RGB888).save(m_module.BitmapPath(id), "BMP"))
        throw std::runtime_error("cannot write a fixture bitmap");
}

QRgb PixelAt(const QImage& image, int x, int y)
{
    // Forcing alpha to opaque makes the result compare equal to qRgb values whatever alpha the
    // image holds.
    return image.pixel(x, y) | 0xFF000000u;
}

} // namespace zelvora::controls::test
