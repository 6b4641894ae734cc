/*
 * Uses GoogleTest to check BitmapRegion pixel by pixel on painted images. It also checks exact
 * regions for a frame and an indexed picture, and checks the empty cases. A shown window with a
 * child widget tests what ApplyBitmapRegion does to hit testing and painting.
 */
#include "controls/bitmap_region.h"
#include "controls/tests/fixture_bitmaps.h"

#include <QPainter>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zelvora::controls;
using namespace zelvora::controls::test;

namespace {

// Every pixel must be inside the region exactly when it differs from pixel (0,0).
void ExpectRegionIsNonKeyPixels(const QImage& image, const QRegion& region)
{
    // The key is read with QImage::pixel, not through the scan-line pointer BitmapRegion uses, so
    // the two reads check each other.
    const QRgb key = image.pixel(0, 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ASSERT_EQ(region.contains(QPoint(x, y)), image.pixel(x, y) != key) << "pixel " << x << "," << y;
    // The region must never reach outside the image, so it cannot cover pixels the bitmap does not
    // have.
    EXPECT_TRUE(region.boundingRect().isEmpty()
        || QRect(0, 0, image.width(), image.height()).contains(region.boundingRect()));
}

QImage Paint(int width, int height, QColor key, const std::function<void(QPainter&)>& draw)
{
    // Format_RGB32 keeps the filled key and the painted colours exact. Every pixel starts as the
    // key colour, so only what draw() paints ends up in the region.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(key);
    QPainter painter(&image);
    draw(painter);
    return image;
}

} // namespace

TEST(BitmapRegion, KeepsExactlyThePixelsThatDifferFromTheTopLeftOne)
{
    const QColor green(0, 160, 0);
    struct Case {
        const char* name;
        QImage image;
    };
    const Case cases[] = {
        { "magenta frame", FramedImage(12, 7, green) },
        { "thick frame", FramedImage(12, 9, green, kMagenta, 3) },
        { "two runs in a row and key pixels at the row ends",
            Paint(10, 4, kMagenta,
                [&](QPainter& p) {
                    // Two separate rectangles give rows that hold two runs with key pixels between
                    // them, plus columns reaching row 0 and row 3.
                    p.fillRect(1, 1, 3, 2, green);
                    p.fillRect(6, 0, 2, 4, green);
                }) },
        { "rounded corners",
            Paint(20, 12, kMagenta,
                [&](QPainter& p) {
                    p.setPen(Qt::NoPen);
                    p.setBrush(green);
                    // The corners keep the key colour, so the top and bottom rows give shorter
                    // runs than the middle rows.
                    p.drawRoundedRect(0, 0, 20, 12, 5, 5);
                }) },
        { "key colour taken from the picture, not magenta",
            Paint(8, 5, Qt::blue, [&](QPainter& p) { p.fillRect(2, 1, 4, 3, kMagenta); }) },
        { "a colour one step from the key is not the key",
            Paint(6, 3, kMagenta, [&](QPainter& p) { p.fillRect(1, 1, 4, 1, QColor(254, 0, 255)); }) },
        { "only the top-left pixel is key",
            Paint(5, 3, green, [&](QPainter& p) { p.fillRect(0, 0, 1, 1, kMagenta); }) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectRegionIsNonKeyPixels(c.image, BitmapRegion(c.image));
    }
}

TEST(BitmapRegion, FrameGivesTheInnerRectangle)
{
    const QRegion region = BitmapRegion(FramedImage(12, 7, Qt::green));
    // An empty XOR means the two regions are equal: here exactly the 10 × 5 block at (1,1).
    EXPECT_TRUE(region.xored(QRegion(1, 1, 10, 5)).isEmpty());
}

TEST(BitmapRegion, IndexedPictureComparesColoursNotIndices)
{
    // Two palette entries of the same colour are both the key colour.
    QImage image(4, 2, QImage::Format_Indexed8);
    // Index 0 sits at (0,0), so magenta is the key. Pixel (1,0) uses index 1, which is also
    // magenta, so it is cut away. Only (2,0) and (3,1), which use index 2, remain.
    image.setColorTable({ qRgb(255, 0, 255), qRgb(255, 0, 255), qRgb(0, 0, 200) });
    image.fill(0);
    image.setPixel(1, 0, 1);
    image.setPixel(2, 0, 2);
    image.setPixel(3, 1, 2);
    EXPECT_TRUE(BitmapRegion(image).xored(QRegion(2, 0, 1, 1) + QRegion(3, 1, 1, 1)).isEmpty());
}

TEST(BitmapRegion, UniformOrMissingPictureGivesEmptyRegion)
{
    EXPECT_TRUE(BitmapRegion(SolidImage(9, 4, kMagenta)).isEmpty());
    // A uniform white image is empty too, because the key is whatever colour (0,0) has.
    EXPECT_TRUE(BitmapRegion(SolidImage(9, 4, Qt::white)).isEmpty());
    EXPECT_TRUE(BitmapRegion(QImage()).isEmpty());
}

class ApplyBitmapRegionTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(100, 60);
        m_child = new QWidget(&m_window);
        // The child covers window pixels (20,10) to (31,16), so window point (x,y) is child point
        // (x−20, y−10).
        m_child->setGeometry(20, 10, 12, 7);
        m_window.show();
        // Hit tests and grabs are only checked once the window is actually shown on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    QWidget m_window;
    QWidget* m_child = nullptr;
};

TEST_F(ApplyBitmapRegionTest, WindowReceivesThePointerOnlyOverItsVisiblePixels)
{
    ApplyBitmapRegion(m_child, FramedImage(12, 7, Qt::green));
    EXPECT_TRUE(VisibleRegion(m_child).xored(QRegion(1, 1, 10, 5)).isEmpty());
    // Window point (21,11) is child (1,1), the first inner pixel. Point (31,13) is child (11,3) in
    // the rightmost column.
    EXPECT_EQ(m_window.childAt(21, 11), m_child);
    EXPECT_EQ(m_window.childAt(20, 10), nullptr) << "the magenta corner is cut away";
    EXPECT_EQ(m_window.childAt(31, 13), nullptr) << "the magenta right edge is cut away";
}

TEST_F(ApplyBitmapRegionTest, UniformPictureMakesTheWindowInvisibleAndUnclickable)
{
    ApplyBitmapRegion(m_child, SolidImage(12, 7, kMagenta));
    // The mask (-1,-1,1,1) meets the child's rect (0,0,12,7) nowhere, so VisibleRegion is empty.
    EXPECT_TRUE(VisibleRegion(m_child).isEmpty());
    for (int y = 10; y < 17; ++y)
        for (int x = 20; x < 32; ++x)
            ASSERT_EQ(m_window.childAt(x, y), nullptr) << x << "," << y;

    // Nothing of it is drawn either.
    QPalette palette = m_child->palette();
    // A red fill would show at window (25,12), which is child (5,2), if any part of the child were
    // painted.
    palette.setColor(QPalette::Window, Qt::red);
    m_child->setPalette(palette);
    m_child->setAutoFillBackground(true);
    const QImage shot = m_window.grab().toImage();
    EXPECT_NE(PixelAt(shot, 25, 12), qRgb(255, 0, 0));
}

TEST_F(ApplyBitmapRegionTest, ShapeCanBeGivenBackAfterAnEmptyOne)
{
    // A null image sets the out-of-window mask. The second call must replace it with the frame's
    // inner rectangle.
    ApplyBitmapRegion(m_child, QImage());
    EXPECT_TRUE(VisibleRegion(m_child).isEmpty());
    ApplyBitmapRegion(m_child, FramedImage(12, 7, Qt::green));
    EXPECT_TRUE(VisibleRegion(m_child).xored(QRegion(1, 1, 10, 5)).isEmpty());
}
