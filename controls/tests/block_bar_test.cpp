#include "controls/block_bar.h"

#include <gtest/gtest.h>
#include <limits>

using zelvora::controls::BlockBar;

namespace {

BlockBar Bar(int32_t minimum, int32_t maximum, int barWidth = 300, int blockWidth = 5)
{
    BlockBar bar;
    bar.SetRange(minimum, maximum, barWidth, blockWidth);
    return bar;
}

} // namespace

TEST(BlockBar, ThreeHundredPixelBarOfFivePixelBlocksHoldsPoint49BlocksPerUnit)
{
    BlockBar bar = Bar(1, 100);
    EXPECT_EQ(bar.BlocksPerUnit(), 0.49f);
    bar.SetPos(100);
    EXPECT_EQ(bar.LastBlock(300), 49) << "50 blocks, the last one starting at x 296 and clipped";
    EXPECT_EQ(BlockBar::BlockX(49, 5), 296);
}

TEST(BlockBar, PositionShowsBlocksUpToTheTruncatedProduct)
{
    struct Case {
        int32_t minimum, maximum, position;
        int lastBlock;
    };
    const Case cases[] = {
        { 1, 100, 1, 0 }, // the minimum of a 1..100 bar shows one block
        { 1, 100, 3, 1 }, // 1.47 blocks
        { 1, 100, 50, 24 }, // 24.5
        { 0, 100, 0, -1 }, // position 0 draws nothing
        { -10, 10, 0, -1 }, { -10, 10, -1, 0 }, // -1 * 49/21 = -2.33: nothing
        { 1, 100, -5, 0 }, // clamped to 1
        { 1, 100, 1000, 49 }, // clamped to 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.position);
        BlockBar bar = Bar(c.minimum, c.maximum);
        bar.SetPos(c.position);
        EXPECT_EQ(bar.LastBlock(300), c.position == -1 ? -1 : c.lastBlock);
    }
}

TEST(BlockBar, SetPosClampsToTheRange)
{
    BlockBar bar = Bar(1, 100);
    for (auto [given, stored] :
        { std::pair { -5, 1 }, { 0, 1 }, { 1, 1 }, { 57, 57 }, { 100, 100 }, { 101, 100 } }) {
        bar.SetPos(given);
        EXPECT_EQ(bar.Position(), stored) << given;
    }
}

TEST(BlockBar, StepItStopsAtTheMaximumOrWrapsToTheMinimum)
{
    struct Case {
        int32_t minimum, maximum, step, from, to;
    };
    const Case cases[] = {
        { 0, 100, 10, 95, 100 }, // overshoot 5, less than a step
        { 0, 100, 10, 100, 0 }, // overshoot of a whole step wraps
        { 0, 100, 10, 90, 100 }, // lands exactly on the maximum
        { 0, 100, 10, 50, 60 },
        { 0, 100, 1, 100, 0 },
        { 10, 100, -20, 15, 10 }, // below the minimum it stops there
        { 0, 100, 0, 40, 40 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step << " from " << c.from);
        BlockBar bar = Bar(c.minimum, c.maximum);
        bar.AddStep(c.step);
        bar.SetPos(c.from);
        bar.StepIt();
        EXPECT_EQ(bar.Position(), c.to);
    }
}

TEST(BlockBar, AddStepAccumulates)
{
    // The ringtone composer adds 1 before every conversion: the step grows each time.
    BlockBar bar = Bar(0, 100);
    bar.AddStep(1);
    bar.AddStep(1);
    bar.AddStep(1);
    bar.SetPos(10);
    bar.StepIt();
    EXPECT_EQ(bar.Position(), 13);
}

TEST(BlockBar, ExtremeRangesStayDefined)
{
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

    BlockBar whole = Bar(kMin, kMax);
    whole.SetPos(kMax);
    EXPECT_EQ(whole.LastBlock(300), 24) << "2^31 - 1 units of 49 / 2^32 blocks";
    whole.AddStep(kMax);
    whole.StepIt();
    EXPECT_EQ(whole.Position(), kMin) << "a whole step past the maximum wraps";

    // An empty span (maximum one below the minimum) makes the rate infinite.
    BlockBar empty = Bar(5, 4);
    empty.SetPos(4);
    EXPECT_EQ(empty.LastBlock(300), 300) << "bounded by the caller's limit";

    // A single-value range far from 0 asks for millions of blocks; only the visible ones count.
    BlockBar far = Bar(1000000, 1000000);
    far.SetPos(1000000);
    EXPECT_EQ(far.LastBlock(300), 300);

    // A range set before the bar has its width gives 0 blocks per unit: every position but 0
    // shows just the first block.
    BlockBar unsized = Bar(1, 100, 0, 5);
    EXPECT_EQ(unsized.BlocksPerUnit(), 0.0f);
    unsized.SetPos(100);
    EXPECT_EQ(unsized.LastBlock(300), 0);
}
