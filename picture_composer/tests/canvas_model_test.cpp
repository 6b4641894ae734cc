/*
 * Tests CanvasModel, which places a picture in the canvas, centres a crop frame of the output size
 * on it, maps the frame back to picture pixels and moves or resizes it with the mouse.
 * Table-driven cases check the layout numbers for pictures of many shapes. Further tests cover hit
 * testing of the frame's parts, single drag steps and their refusals, and a randomized run that
 * checks the frame's invariants. Each test builds a fresh model; Layout comes before hit tests or
 * drags, and ButtonDown before DragCrop, because each drag step is measured from the last recorded
 * point.
 */
#include "picture_composer/canvas_model.h"

#include <gtest/gtest.h>

#include <random>

namespace zelvora::picture_composer {
namespace {

    // Holds one layout expectation: the picture and output size going in, and every derived value
    // read back. The numbers show that scale is picture pixels per 100 shown pixels; for an 800 ×
    // 600 picture it is 600 × 100 / 275 = 218.
    struct LayoutCase {
        const char* name;
        CSize picture;
        CSize output;
        int scale;
        CSize display;
        CRect image;
        CRect crop;
        CSize cropPicture;
        CRect preview;
    };

    // The numbers show a 400 × 275 picture area at (22, 73), with the picture centred in it and
    // the frame centred on the picture: a frame 128 wide around x 222 gives left 158. Scale is the
    // larger of width × 100 / 400 and height × 100 / 275, never below 100, and each shown side is
    // side × 100 / scale. So 1000 × 100 gets scale 250 and is shown 400 × 40. A frame side longer
    // than the shown picture is cut to it, and cropPicture is each frame side × scale / 100, as
    // 275 × 545 / 100 = 1498.
    const LayoutCase kLayoutCases[] = {
        { "canvas_sized_shown_one_to_one", { 400, 275 }, { 128, 128 }, 100, { 400, 275 },
            { 22, 73, 422, 348 }, { 158, 146, 286, 274 }, { 128, 128 }, { 453, 149, 581, 277 } },
        { "shrunk_by_height", { 800, 600 }, { 128, 128 }, 218, { 366, 275 }, { 39, 73, 405, 348 },
            { 158, 146, 286, 274 }, { 279, 279 }, { 453, 149, 581, 277 } },
        // Integer division: 401 x 100 / 400 is 100, so the picture is shown 401 pixels wide.
        { "one_pixel_too_wide_stays_unscaled", { 401, 100 }, { 128, 128 }, 100, { 401, 100 },
            { 22, 160, 423, 260 }, { 158, 160, 286, 260 }, { 128, 100 }, { 453, 163, 581, 263 } },
        { "frame_limited_to_small_picture", { 100, 80 }, { 128, 160 }, 100, { 100, 80 },
            { 172, 170, 272, 250 }, { 172, 170, 272, 250 }, { 100, 80 }, { 467, 173, 567, 253 } },
        // A side of 29 at 100 percent keeps all its pixels (no floating-point loss).
        { "odd_small_picture_keeps_its_size", { 29, 29 }, { 128, 128 }, 100, { 29, 29 },
            { 208, 196, 237, 225 }, { 208, 196, 237, 225 }, { 29, 29 }, { 503, 199, 532, 228 } },
        { "tall_picture_shrunk_by_height", { 100, 1000 }, { 128, 128 }, 363, { 27, 275 },
            { 209, 73, 236, 348 }, { 209, 146, 236, 274 }, { 98, 464 }, { 504, 149, 531, 277 } },
        { "wide_picture_shrunk_by_width", { 1000, 100 }, { 128, 128 }, 250, { 400, 40 },
            { 22, 190, 422, 230 }, { 158, 190, 286, 230 }, { 320, 100 }, { 453, 193, 581, 233 } },
        // A sliver shrinks to nothing across: an empty frame, nothing to drag or render.
        { "sliver_shown_zero_wide", { 1, 10000 }, { 128, 128 }, 3636, { 0, 275 }, { 222, 73, 222, 348 },
            { 222, 146, 222, 274 }, { 0, 4654 }, { 517, 149, 517, 277 } },
        // Preview larger than its box both ways: the larger ratio wins (163 vs 167).
        { "preview_shrunk_both_ways", { 2000, 1500 }, { 240, 320 }, 545, { 366, 275 }, { 39, 73, 405, 348 },
            { 102, 73, 342, 348 }, { 1308, 1498 }, { 446, 131, 589, 295 } },
        { "preview_shrunk_by_width_only", { 400, 275 }, { 176, 128 }, 100, { 400, 275 }, { 22, 73, 422, 348 },
            { 134, 146, 310, 274 }, { 176, 128 }, { 444, 160, 591, 267 } },
        { "preview_shrunk_by_height_only", { 400, 275 }, { 128, 200 }, 100, { 400, 275 },
            { 22, 73, 422, 348 }, { 158, 110, 286, 310 }, { 128, 200 }, { 465, 131, 570, 296 } },
    };

    class CanvasLayout : public testing::TestWithParam<LayoutCase> { };

    TEST_P(CanvasLayout, ComputesScalePlacementFrameAndPreview)
    {
        const LayoutCase& c = GetParam();
        CanvasModel model;
        model.SetOutputSize(c.output);
        // The frame is sized from whatever output size is current when Layout runs.
        model.Layout(c.picture.cx, c.picture.cy);
        EXPECT_TRUE(model.HasPicture());
        EXPECT_EQ(model.Scale(), c.scale);
        EXPECT_EQ(model.DisplaySize(), c.display);
        EXPECT_EQ(model.ImageRect(), c.image);
        EXPECT_EQ(model.CropRect(), c.crop);
        EXPECT_EQ(model.CropPictureSize(), c.cropPicture);
        EXPECT_EQ(model.PreviewRect(), c.preview);
    }

    INSTANTIATE_TEST_SUITE_P(Cases, CanvasLayout, testing::ValuesIn(kLayoutCases),
        [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });

    // With no output size set, the frame is 128 × 128. Each source value is the frame's offset
    // from the image corner, or its side, times the scale over 100, truncated.
    TEST(CanvasModel, OutputSourceIsTheFrameInPicturePixels)
    {
        CanvasModel model;
        model.Layout(800, 600);
        // (158 - 39) x 218 / 100 = 259, (146 - 73) x 218 / 100 = 159, 128 x 218 / 100 = 279.
        EXPECT_EQ(model.OutputSource(), (SourceRect { 259, 159, 279, 279 }));
    }

    TEST(CanvasModel, ClearForgetsThePictureButKeepsTheOutputSize)
    {
        CanvasModel model;
        model.SetOutputSize({ 176, 220 });
        model.Layout(800, 600);
        // Clear drops the picture and its frame, but keeps the output size chosen for a phone for
        // the next picture.
        model.Clear();
        EXPECT_FALSE(model.HasPicture());
        EXPECT_TRUE(model.CropRect().IsEmpty());
        // A point that lay inside the frame before Clear now hits nothing.
        EXPECT_EQ(model.HitTestCrop({ 200, 200 }), CropPart::None);
        EXPECT_EQ(model.OutputSize(), (CSize { 176, 220 }));
    }

    TEST(CanvasModel, NoPictureMeansNoFrameToDrag)
    {
        CanvasModel model;
        // The press is recorded, but with no layout the frame is empty, so DragCrop has nothing to
        // grab and reports no drag.
        model.ButtonDown({ 200, 200 });
        EXPECT_FALSE(model.DragCrop(kMouseLeft, { 210, 210 }));
        EXPECT_FALSE(model.IsDragging());
    }

    // Frame (158, 146, 286, 274) on a 400 x 275 picture.
    struct HitCase {
        CPoint point;
        CropPart part;
    };

    // The cases show 2-pixel bands along each edge: top rows 146–147, left columns 158–159, right
    // columns 284–285 and bottom rows 272–273. An 8 × 8 handle covers columns 276–283 and rows
    // 264–271, just inside the bottom-right bands. Parts are tried in the order top, left, right,
    // bottom, handle, inside, so a point in two regions takes the first.
    TEST(CanvasHitTest, TriesThePartsInOrderWithHalfOpenRegions)
    {
        CanvasModel model;
        model.Layout(400, 275);
        ASSERT_EQ(model.CropRect(), (CRect { 158, 146, 286, 274 }));
        const HitCase cases[] = {
            { { 157, 200 }, CropPart::None }, // left of the frame
            { { 286, 200 }, CropPart::None }, // right edge excluded
            { { 200, 274 }, CropPart::None }, // bottom edge excluded
            { { 200, 145 }, CropPart::None },
            { { 158, 146 }, CropPart::Top }, // the corner belongs to the top edge first
            { { 285, 147 }, CropPart::Top },
            { { 158, 148 }, CropPart::Left },
            { { 159, 273 }, CropPart::Left }, // left wins over bottom
            { { 284, 200 }, CropPart::Right },
            { { 285, 273 }, CropPart::Right }, // right wins over bottom
            { { 200, 272 }, CropPart::Bottom },
            { { 283, 272 }, CropPart::Bottom }, // bottom wins over the handle's neighbourhood
            { { 276, 264 }, CropPart::Handle },
            { { 283, 271 }, CropPart::Handle },
            { { 275, 264 }, CropPart::Inside },
            { { 276, 263 }, CropPart::Inside },
            { { 160, 148 }, CropPart::Inside },
            { { 283, 263 }, CropPart::Inside },
        };
        for (const HitCase& c : cases)
            EXPECT_EQ(model.HitTestCrop(c.point), c.part) << c.point.x << "," << c.point.y;
    }

    // A press inside the frame moves it by the mouse delta, each axis kept or refused on its own.
    // The top and left edges move the top-left corner by dy or dx along both axes; the right edge,
    // handle and bottom edge move the bottom-right corner the same way, so width minus height
    // never changes. A resize that leaves the picture or makes a side shorter than 2 is refused
    // whole: the top edge moved by 126 gives 2 × 2, while 127 is refused. Only the left button,
    // without Shift or Ctrl, drags.
    struct DragCase {
        const char* name;
        CPoint down;
        CPoint move;
        uint32_t flags;
        CRect expected;
        bool dragging;
    };

    // Picture 400 x 275: image (22, 73, 422, 348), frame (158, 146, 286, 274).
    const DragCase kDragCases[] = {
        { "inside_moves_both_ways", { 200, 200 }, { 210, 195 }, kMouseLeft, { 168, 141, 296, 269 }, true },
        { "inside_to_the_left_edge_exactly", { 200, 200 }, { 64, 200 }, kMouseLeft, { 22, 146, 150, 274 },
            true },
        { "inside_past_the_left_edge_keeps_x_moves_y", { 200, 200 }, { 60, 210 }, kMouseLeft,
            { 158, 156, 286, 284 }, true },
        { "inside_past_the_bottom_keeps_y_moves_x", { 200, 200 }, { 205, 275 }, kMouseLeft,
            { 163, 146, 291, 274 }, true },
        { "top_edge_moves_top_left_corner_by_dy", { 200, 146 }, { 250, 156 }, kMouseLeft,
            { 168, 156, 286, 274 }, true },
        { "top_edge_to_two_pixels", { 200, 146 }, { 200, 272 }, kMouseLeft, { 284, 272, 286, 274 }, true },
        { "top_edge_below_two_pixels_refused", { 200, 146 }, { 200, 273 }, kMouseLeft, { 158, 146, 286, 274 },
            true },
        { "top_edge_above_the_picture_refused", { 200, 146 }, { 200, 72 }, kMouseLeft, { 158, 146, 286, 274 },
            true },
        { "top_edge_to_the_picture_top", { 200, 146 }, { 200, 73 }, kMouseLeft, { 85, 73, 286, 274 }, true },
        { "left_edge_moves_top_left_corner_by_dx", { 158, 200 }, { 148, 260 }, kMouseLeft,
            { 148, 136, 286, 274 }, true },
        { "left_edge_off_the_picture_refused", { 158, 200 }, { 10, 200 }, kMouseLeft, { 158, 146, 286, 274 },
            true },
        { "right_edge_moves_bottom_right_corner_by_dx", { 285, 200 }, { 295, 100 }, kMouseLeft,
            { 158, 146, 296, 284 }, true },
        { "right_edge_to_two_pixels", { 285, 200 }, { 159, 200 }, kMouseLeft, { 158, 146, 160, 148 }, true },
        { "right_edge_below_two_pixels_refused", { 285, 200 }, { 158, 200 }, kMouseLeft,
            { 158, 146, 286, 274 }, true },
        { "handle_grows_like_the_right_edge", { 280, 268 }, { 290, 200 }, kMouseLeft, { 158, 146, 296, 284 },
            true },
        { "bottom_edge_to_the_picture_bottom", { 200, 273 }, { 0, 347 }, kMouseLeft, { 158, 146, 360, 348 },
            true },
        { "bottom_edge_past_the_picture_refused", { 200, 273 }, { 200, 348 }, kMouseLeft,
            { 158, 146, 286, 274 }, true },
        { "shift_held_does_nothing", { 200, 200 }, { 210, 210 }, kMouseLeft | kMouseShift,
            { 158, 146, 286, 274 }, false },
        { "ctrl_held_does_nothing", { 200, 200 }, { 210, 210 }, kMouseLeft | kMouseControl,
            { 158, 146, 286, 274 }, false },
        { "second_button_does_nothing", { 200, 200 }, { 210, 210 }, kMouseLeft | kMouseRight,
            { 158, 146, 286, 274 }, false },
        { "no_button_does_nothing", { 200, 200 }, { 210, 210 }, 0, { 158, 146, 286, 274 }, false },
        { "press_outside_the_frame_does_nothing", { 100, 100 }, { 110, 110 }, kMouseLeft,
            { 158, 146, 286, 274 }, false },
    };

    class CanvasDrag : public testing::TestWithParam<DragCase> { };

    // The flags go to DragCrop, not ButtonDown, so the press always records the point and the move
    // decides whether a drag happens.
    TEST_P(CanvasDrag, AppliesThePartsRuleAndAcceptanceTest)
    {
        const DragCase& c = GetParam();
        CanvasModel model;
        model.Layout(400, 275);
        model.ButtonDown(c.down);
        EXPECT_EQ(model.DragCrop(c.flags, c.move), c.dragging);
        EXPECT_EQ(model.CropRect(), c.expected);
        EXPECT_EQ(model.IsDragging(), c.dragging);
        // The size in picture pixels follows the frame (scale 100 here).
        EXPECT_EQ(model.CropPictureSize(), (CSize { c.expected.Width(), c.expected.Height() }));
    }

    INSTANTIATE_TEST_SUITE_P(Cases, CanvasDrag, testing::ValuesIn(kDragCases),
        [](const testing::TestParamInfo<DragCase>& param) { return std::string(param.param.name); });

    TEST(CanvasDrag, RefusedStepStillMovesTheReferencePoint)
    {
        CanvasModel model;
        model.Layout(400, 275);
        model.ButtonDown({ 158, 200 });
        // A left-edge step of dx −158 would put the left side at 0, beyond the picture's left edge
        // at 22.
        EXPECT_TRUE(model.DragCrop(kMouseLeft, { 0, 200 })); // refused: off the picture
        EXPECT_EQ(model.CropRect(), (CRect { 158, 146, 286, 274 }));
        // The next step is measured from where the refused one ended.
        EXPECT_TRUE(model.DragCrop(kMouseLeft, { 5, 200 }));
        // The step is dx 5 from the refused point, not −153 from the press, so the left side goes
        // from 158 to 163 and, keeping the difference, the top goes from 146 to 151.
        EXPECT_EQ(model.CropRect(), (CRect { 163, 151, 286, 274 }));
    }

    TEST(CanvasDrag, MoveWithoutButtonEndsTheDrag)
    {
        CanvasModel model;
        model.Layout(400, 275);
        model.ButtonDown({ 200, 200 });
        ASSERT_TRUE(model.DragCrop(kMouseLeft, { 201, 201 }));
        EXPECT_TRUE(model.IsDragging());
        // A move that arrives with no button pressed returns false and ends the drag state.
        EXPECT_FALSE(model.DragCrop(0, { 202, 202 }));
        EXPECT_FALSE(model.IsDragging());
    }

    TEST(CanvasDrag, ResizeUpdatesTheSizeInPicturePixels)
    {
        CanvasModel model;
        model.Layout(800, 600); // scale 218, frame (158, 146, 286, 274)
        model.ButtonDown({ 200, 146 });
        model.DragCrop(kMouseLeft, { 200, 156 });
        EXPECT_EQ(model.CropRect(), (CRect { 168, 156, 286, 274 }));
        EXPECT_EQ(model.CropPictureSize(), (CSize { 257, 257 })); // 118 x 218 / 100
        // The source corner is (168 − 39) × 218 / 100 = 281 and (156 − 73) × 218 / 100 = 180,
        // truncated.
        EXPECT_EQ(model.OutputSource(), (SourceRect { 281, 180, 257, 257 }));
    }

    TEST(CanvasDrag, RelayoutRecentresTheFrame)
    {
        CanvasModel model;
        model.Layout(400, 275);
        model.ButtonDown({ 200, 200 });
        model.DragCrop(kMouseLeft, { 150, 150 });
        model.SetOutputSize({ 128, 160 });
        model.Layout(400, 275);
        // With output 128 × 160 the frame is recentred on the picture's centre y of 210, so its
        // top is 210 − 80 = 130. The earlier drag position is forgotten, and the relayout also
        // ends the drag.
        EXPECT_EQ(model.CropRect(), (CRect { 158, 130, 286, 290 }));
        EXPECT_FALSE(model.IsDragging());
    }

    // Whatever the user does, the frame stays on the picture, at least two pixels each way, and
    // resizing keeps the difference between width and height.
    TEST(CanvasDrag, RandomDragsNeverTakeTheFrameOffThePicture)
    {
        // A fixed seed makes every run repeat the same moves, so a failure can be reproduced.
        std::mt19937 random(1234);
        const CSize pictures[] = { { 400, 275 }, { 800, 600 }, { 100, 80 }, { 3000, 500 } };
        for (CSize picture : pictures) {
            CanvasModel model;
            model.SetOutputSize({ 176, 208 });
            model.Layout(picture.cx, picture.cy);
            const CRect image = model.ImageRect();
            // Every resize moves one corner by the same amount along both axes, so this difference
            // must hold for the whole run.
            const int difference = model.CropRect().Width() - model.CropRect().Height();
            for (int step = 0; step < 3000; ++step) {
                const CRect crop = model.CropRect();
                // Every 20 steps a new press lands at a random point within the frame, so the
                // edges, the handle and the inside all get dragged over the run.
                if (step % 20 == 0) {
                    std::uniform_int_distribution<int> x(crop.left, crop.right - 1),
                        y(crop.top, crop.bottom - 1);
                    model.ButtonDown({ x(random), y(random) });
                }
                std::uniform_int_distribution<int> delta(-40, 40);
                // The target is the frame's top-left corner plus up to 40 pixels either way,
                // measured against the last recorded point. Steps therefore vary in size and
                // direction, and some of them are refused.
                model.DragCrop(kMouseLeft, { crop.left + delta(random), crop.top + delta(random) });
                const CRect after = model.CropRect();
                // ASSERT ends the test at the first broken step, so one bad move does not report
                // thousands of failures.
                ASSERT_GE(after.left, image.left);
                ASSERT_LE(after.right, image.right);
                ASSERT_GE(after.top, image.top);
                ASSERT_LE(after.bottom, image.bottom);
                ASSERT_GE(after.Width(), 2);
                ASSERT_GE(after.Height(), 2);
                ASSERT_EQ(after.Width() - after.Height(), difference);
            }
        }
    }

} // namespace
} // namespace zelvora::picture_composer
