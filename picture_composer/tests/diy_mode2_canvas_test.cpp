/*
 * Exercises the composer window's canvas through painting and synthetic mouse events. Each test
 * builds a fresh window and opens the saved blue picture where needed. It then reads pixels from a
 * grab of the whole window, or the crop rectangle from the document's canvas model. The fixture
 * gives the window an empty phone list and no start values, so the frame keeps its starting 128 x
 * 128 output size throughout. Pixel positions in the checks are window coordinates derived from
 * the layout described on the fixture.
 */
#include "picture_composer/diy_mode2.h"
#include "picture_composer/tests/test_pictures.h"
#include "picture_composer/tests/window_fixture.h"

#include "tests/support/test_env.h"

#include <QApplication>

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;
    using test::Move;
    using test::Press;
    using test::Release;

    // A 400 x 275 picture lies 1:1 on the canvas (22, 73, 422, 348); the 128 x 128 frame is
    // (158, 146, 286, 274) and the preview (453, 149, 581, 277).
    class ComposerCanvas : public testing::Test {
    protected:
        void SetUp() override
        {
            // A 400 x 275 picture fits the canvas exactly, so the frame lands centred on it: 22 +
            // 200 - 64 = 158 across and 73 + 137 - 64 = 146 down.
            QImage picture(400, 275, QImage::Format_RGB32);
            picture.fill(QColor(0, 0, 255));
            test::SavePicture(picture, m_dir / "blue.png", "png");
            // The phone lookup ignores its endpoint and answers with an empty list, so the maker
            // and model lists hold nothing to choose.
            ComposerServices services { m_launcher, m_dialogs, m_registry,
                [](const std::string&) { return PhoneList(); } };
            m_window = std::make_unique<CDIYMode2>(services, StartValues {});
        }

        QImage Grab() { return m_window->grab().toImage(); }
        CanvasModel& Canvas() { return m_window->Document().Canvas(); }

        // Declared before the registry so it is initialised first, since the registry path is
        // built from it; m_window is declared last, so it is destroyed before the services it was
        // handed.
        fs::path m_dir { zelvora::test::MakeTempDir("canvas") };
        platform::Registry m_registry { m_dir / "registry.reg" };
        test::ScriptedDialogs m_dialogs;
        test::RecordingLauncher m_launcher;
        std::unique_ptr<CDIYMode2> m_window;
    };

    // Alpha is ignored; only exactly full red and green with no blue counts as yellow.
    bool IsYellow(QRgb c)
    {
        return qRed(c) == 255 && qGreen(c) == 255 && qBlue(c) == 0;
    }

    TEST_F(ComposerCanvas, WithoutAPictureThePromptIsRed)
    {
        const QImage shot = Grab();
        int red = 0;
        // Red pixels are counted over a band across the canvas rather than at one pixel, so glyph
        // shapes and font rendering do not matter; more than 50 hits means the prompt was drawn in
        // red.
        for (int y = 190; y < 230; ++y) {
            for (int x = 100; x < 400; ++x)
                red += shot.pixel(x, y) == qRgb(255, 0, 0);
        }
        EXPECT_GT(red, 50);
    }

    TEST_F(ComposerCanvas, VeilFrameHandleAndPreview)
    {
        ASSERT_TRUE(m_window->OpenPicture((m_dir / "blue.png").string()));
        const QImage shot = Grab();
        // Under the veil: blue lightened by white at alpha 125.
        const QRgb veiled = shot.pixel(100, 100);
        // White at alpha 125 over a zero channel gives 255 * 125 / 255 = 125; the tolerance
        // absorbs rounding, and blue stays at 255 either way.
        EXPECT_NEAR(qRed(veiled), 125, 3);
        EXPECT_NEAR(qGreen(veiled), 125, 3);
        EXPECT_EQ(qBlue(veiled), 255);
        // The framed part without the veil.
        EXPECT_EQ(shot.pixel(200, 200), qRgb(0, 0, 255));
        // The two-pixel frame along the frame's edges, and the 10 x 10 handle.
        EXPECT_TRUE(IsYellow(shot.pixel(158, 200)));
        // (220, 146) is on the top edge; (276, 264) is the handle's top-left pixel, 10 in from the
        // frame's bottom-right (286, 274), and (285, 273) its last pixel; (275, 262) is inside the
        // frame but clear of the edges and the handle.
        EXPECT_TRUE(IsYellow(shot.pixel(220, 146)));
        EXPECT_TRUE(IsYellow(shot.pixel(276, 264)));
        EXPECT_TRUE(IsYellow(shot.pixel(285, 273)));
        EXPECT_FALSE(IsYellow(shot.pixel(275, 262)));
        // The output in the preview rectangle.
        EXPECT_EQ(shot.pixel(517, 213), qRgb(0, 0, 255));
        // The preview shows the 128 x 128 output at 1:1: (517, 213) is its centre, 453 + 64 and
        // 149 + 64, and (454, 150) is one pixel in from its corner.
        EXPECT_EQ(shot.pixel(454, 150), qRgb(0, 0, 255));
    }

    TEST_F(ComposerCanvas, PictureIsFramedInBlack)
    {
        test::SavePicture(test::QuadrantPicture(200, 100), m_dir / "small.png", "png");
        ASSERT_TRUE(m_window->OpenPicture((m_dir / "small.png").string()));
        // Image rectangle (122, 160, 322, 260): the outer half of the black frame stays visible.
        const QImage shot = Grab();
        // The 200 x 100 picture is centred: 22 + (400 - 200) / 2 = 122 and 73 + (275 - 100) / 2 =
        // 160, so (121, 200) and (130, 159) lie one pixel outside it.
        EXPECT_EQ(shot.pixel(121, 200), qRgb(0, 0, 0));
        EXPECT_EQ(shot.pixel(130, 159), qRgb(0, 0, 0));
    }

    TEST_F(ComposerCanvas, DraggingMovesTheFrameAndTheCursorFollowsTheParts)
    {
        ASSERT_TRUE(m_window->OpenPicture((m_dir / "blue.png").string()));
        Move(m_window.get(), { 200, 200 }, Qt::NoButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeAllCursor);
        Move(m_window.get(), { 158, 200 }, Qt::NoButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeHorCursor);
        Move(m_window.get(), { 200, 146 }, Qt::NoButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeVerCursor);
        // (280, 268) falls inside the bottom-right handle; (100, 100) is on the veiled picture
        // outside the frame, which gives the plain arrow.
        Move(m_window.get(), { 280, 268 }, Qt::NoButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeFDiagCursor);
        Move(m_window.get(), { 100, 100 }, Qt::NoButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::ArrowCursor);

        Press(m_window.get(), { 200, 200 });
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeAllCursor);
        Move(m_window.get(), { 220, 190 }, Qt::LeftButton);
        // Dragging the body by (+20, -10) shifts all four edges: 158 + 20 = 178, 146 - 10 = 136,
        // 286 + 20 = 306, 274 - 10 = 264.
        EXPECT_EQ(Canvas().CropRect(), (CRect { 178, 136, 306, 264 }));
        // The cursor stays while dragging, even over another part.
        Move(m_window.get(), { 100, 100 }, Qt::LeftButton);
        EXPECT_EQ(m_window->cursor().shape(), Qt::SizeAllCursor);
        // With a modifier held the frame stays.
        const CRect before = Canvas().CropRect();
        Move(m_window.get(), { 120, 120 }, Qt::LeftButton, Qt::ShiftModifier);
        EXPECT_EQ(Canvas().CropRect(), before);
        Release(m_window.get(), { 120, 120 });
        // The repaint shows the frame at its new place.
        EXPECT_TRUE(IsYellow(Grab().pixel(Canvas().CropRect().left, 200)));
    }

    TEST_F(ComposerCanvas, BodyOutsideCanvasAndPreviewDragsTheWindow)
    {
        ASSERT_TRUE(m_window->OpenPicture((m_dir / "blue.png").string()));
        // The window is placed and shown so that its position is a real screen position that a
        // body drag can change.
        m_window->move(100, 100);
        m_window->show();
        const QPoint start = m_window->pos();
        // (300, 20) lies above the canvas top at 73 and away from the preview, so the press takes
        // the window, and the 30 x 30 drag moves it by the same amount.
        Press(m_window.get(), { 300, 20 });
        Move(m_window.get(), { 330, 50 }, Qt::LeftButton);
        Release(m_window.get(), { 330, 50 });
        EXPECT_EQ(m_window->pos(), start + QPoint(30, 30));
        // On the canvas the same gesture works the frame, not the window.
        const QPoint after = m_window->pos();
        // (30, 80) is inside the canvas but outside the frame, so the press goes to the canvas and
        // the window stays put.
        Press(m_window.get(), { 30, 80 });
        Move(m_window.get(), { 60, 110 }, Qt::LeftButton);
        Release(m_window.get(), { 60, 110 });
        EXPECT_EQ(m_window->pos(), after);
    }

    TEST_F(ComposerCanvas, CloseAndMinimiseButtons)
    {
        m_window->show();
        m_window->OnMinimise();
        EXPECT_TRUE(m_window->isMinimized());
        m_window->showNormal();
        // OnClose runs on the restored window; afterwards the window is hidden, not just
        // minimised.
        m_window->OnClose();
        EXPECT_FALSE(m_window->isVisible());
    }

} // namespace
} // namespace zelvora::picture_composer
