/*
 * Checks the picture-based statics: a progress bar built from a background and a block bitmap, a
 * picture static, and a text static drawn over its parent. Bitmaps come from a fixture module.
 * Each check reads a grab of the control or compares its visible region, where an empty xor means
 * the shape equals the expected rectangle.
 */
#include "controls/bitmap_region.h"
#include "controls/tests/fixture_bitmaps.h"
#include "controls/transfer_prog_ctrl.h"
#include "controls/transfer_staic.h"
#include "controls/transparent_static2.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace zelvora::controls;
using namespace zelvora::controls::test;

namespace {

// Id 99 is never added, so it names a missing bitmap.
enum Id { kPicture = 21, kBarBackground = 22, kBlock = 23, kMissing = 99 };

const QColor kBarColour(200, 200, 200);
const QColor kBlockColour(0, 0, 220);

class ProgressBarTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_skin.Add(kBarBackground, FramedImage(300, 9, kBarColour));
        m_skin.Add(kBlock, SolidImage(5, 5, kBlockColour));
        // The bar is sized to its 300 x 9 background before its bitmaps are set.
        m_bar.resize(300, 9);
        m_bar.SetBitmaps(m_skin.Module(), kBarBackground, kBlock);
    }

    // Which columns of the middle row show a block.
    std::vector<int> BlockColumns()
    {
        // Row 4 is the middle of the 9-pixel bar, which every drawn block covers.
        const QImage shot = m_bar.grab().toImage();
        std::vector<int> columns;
        for (int x = 0; x < shot.width(); ++x)
            if (PixelAt(shot, x, 4) == kBlockColour.rgb())
                columns.push_back(x);
        return columns;
    }

    FixtureModule m_skin;
    CTransferProgCtrl m_bar;
};

} // namespace

TEST_F(ProgressBarTest, TakesTheShapeOfItsBackground)
{
    // The 1-pixel magenta frame is cut away, leaving (1,1,298,7).
    EXPECT_TRUE(VisibleRegion(&m_bar).xored(QRegion(1, 1, 298, 7)).isEmpty());
}

TEST_F(ProgressBarTest, FullBarDrawsFiftyBlocksTheLastOneClipped)
{
    m_bar.SetRange(1, 100);
    m_bar.SetPos(100);
    EXPECT_EQ(m_bar.BlocksDrawn(), 50);
    const std::vector<int> columns = BlockColumns();
    ASSERT_FALSE(columns.empty());
    // Blocks are 5 pixels wide with a 1-pixel gap, starting at x 2, so block n starts at 2 +
    // 6(n-1). The 50th block starts at 296 and would end at 300, but the bar ends at 299: that
    // gives 49 full blocks plus 4 columns.
    EXPECT_EQ(columns.front(), 2);
    EXPECT_EQ(columns.back(), 299) << "the 50th block runs into the right edge";
    EXPECT_EQ(columns.size(), 49u * 5 + 4);
    const QImage shot = m_bar.grab().toImage();
    EXPECT_EQ(PixelAt(shot, 7, 4), kBarColour.rgb()) << "one pixel between blocks";
    EXPECT_EQ(PixelAt(shot, 8, 1), kBarColour.rgb()) << "blocks start 2 pixels down";
}

TEST_F(ProgressBarTest, NegativePositionIsClampedAndShowsOneBlock)
{
    m_bar.SetRange(1, 100);
    // A position below the minimum is clamped to 1, which shows only the first block, columns 2 to
    // 6.
    m_bar.SetPos(-5);
    EXPECT_EQ(m_bar.Position(), 1);
    EXPECT_EQ(BlockColumns(), (std::vector<int> { 2, 3, 4, 5, 6 }));
}

TEST_F(ProgressBarTest, PositionZeroShowsTheEmptyBar)
{
    m_bar.SetRange(0, 100);
    // With a minimum of 0, position 0 draws no block.
    m_bar.SetPos(0);
    EXPECT_TRUE(BlockColumns().empty());
    m_bar.AddStep(10);
    m_bar.SetPos(95);
    // From 95, a step of 10 stops at the maximum 100; the next step goes back to the minimum 0,
    // and the bar is empty again.
    m_bar.StepIt();
    EXPECT_EQ(m_bar.Position(), 100);
    m_bar.StepIt();
    EXPECT_EQ(m_bar.Position(), 0);
    EXPECT_TRUE(BlockColumns().empty());
}

TEST_F(ProgressBarTest, MissingBlockPictureDrawsTheBackgroundOnly)
{
    m_bar.SetBitmaps(m_skin.Module(), kBarBackground, kMissing);
    m_bar.SetRange(1, 100);
    m_bar.SetPos(50);
    // Without a block picture no block counts as drawn, and the background shows where the first
    // block would be.
    EXPECT_EQ(m_bar.BlocksDrawn(), 0);
    EXPECT_EQ(PixelAt(m_bar.grab().toImage(), 4, 4), kBarColour.rgb());
}

TEST_F(ProgressBarTest, MissingBackgroundLeavesTheBarInvisible)
{
    m_bar.SetBitmaps(m_skin.Module(), kMissing, kBlock);
    // Without a background the bar's shape is empty, so nothing of it shows.
    EXPECT_TRUE(VisibleRegion(&m_bar).isEmpty());
}

TEST(TransferStaic, DrawsItsPictureAndTakesItsShape)
{
    FixtureModule skin;
    skin.Add(kPicture, FramedImage(30, 10, Qt::darkGreen));
    CTransferStaic picture;
    picture.resize(30, 10);
    picture.SetBitmap(skin.Module(), kPicture);
    // Cutting the frame away leaves (1,1,28,8), and the centre shows the fill.
    EXPECT_TRUE(VisibleRegion(&picture).xored(QRegion(1, 1, 28, 8)).isEmpty());
    EXPECT_EQ(PixelAt(picture.grab().toImage(), 15, 5), QColor(Qt::darkGreen).rgb());

    // Setting a missing id clears the picture and empties the shape instead of keeping the old
    // ones.
    picture.SetBitmap(skin.Module(), kMissing);
    EXPECT_TRUE(picture.Picture().isNull());
    EXPECT_TRUE(VisibleRegion(&picture).isEmpty());
}

namespace {

// A parent that paints its whole face in one colour, like a skin.
class Face : public QWidget {
public:
    // The label leaves any pixel it does not draw in this colour, so such pixels read as the face
    // colour.
    QColor colour { 180, 0, 0 };

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), colour); }
};

// The face colour's grey level is above this threshold, so only darker pixels, such as text,
// count.
int DarkPixels(const QImage& image, const QRect& area)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 60)
                ++count;
    return count;
}

} // namespace

TEST(TransparentStatic2, DrawsTextOverTheParentsPixelsWithoutBackground)
{
    Face face;
    face.resize(220, 60);
    auto* label = new CTransparentStatic2(&face);
    label->setGeometry(10, 20, 200, 15);
    // A point size of -1 leaves the size at its default.
    label->setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), -1));
    label->setText(QStringLiteral("手机厂商 maker"));
    face.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&face));

    QImage shot = face.grab().toImage();
    const QRect area = label->geometry();
    EXPECT_GT(DarkPixels(shot, area), 10) << "the text is drawn";
    // The corner of the label's area keeps the face colour, so the label paints no background of
    // its own.
    EXPECT_EQ(PixelAt(shot, area.right() - 1, area.bottom() - 1), face.colour.rgb())
        << "no background of its own";
    ASSERT_FALSE(label->Snapshot().isNull());
    EXPECT_EQ(PixelAt(label->Snapshot().toImage(), 100, 7), face.colour.rgb())
        << "the copy holds the parent's pixels";

    // Clearing the text must repaint the area from the parent's pixels, leaving no dark pixel
    // behind.
    label->setText(QString());
    shot = face.grab().toImage();
    EXPECT_EQ(DarkPixels(shot, area), 0) << "the old text is gone";
    EXPECT_EQ(PixelAt(shot, area.left() + 3, area.top() + 7), face.colour.rgb());
}
