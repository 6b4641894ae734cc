/*
 * Checks CTransferButton inside a shown 200 x 100 window. Four framed pictures are loaded by id,
 * and pointer events sent through the window handle move the button between its normal, hover and
 * pressed pictures. Each step checks the picture the button reports, the colour grabbed at its
 * centre, and its visible region, which follows the key-colour outline. The pressed picture has a
 * thicker frame, so a reshape on press and release can be told apart from the others. Further
 * tests cover missing pictures, a disabled button, keyboard focus and the tooltip.
 */
#include "controls/bitmap_region.h"
#include "controls/tests/fixture_bitmaps.h"
#include "controls/transfer_button.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using namespace zelvora::controls;
using namespace zelvora::controls::test;
using Picture = CTransferButton::Picture;

namespace {

// Id 99 is never added, so it names a missing bitmap.
enum Id { kHover = 11, kPressed = 12, kNormal = 13, kFourth = 14, kMissing = 99 };

const QColor kHoverColour(0, 200, 0);
const QColor kPressedColour(200, 0, 0);
const QColor kNormalColour(0, 0, 200);
// This is the button's top-left corner in the window; At() adds it to a point given in the
// button's coordinates.
const QPoint kButtonAt(50, 30);

class TransferButtonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // All pictures are 40 x 20, the button's size. A 1-pixel frame gives the shape
        // (1,1,38,18); the pressed picture's 3-pixel frame gives (3,3,34,14).
        m_skin.Add(kHover, FramedImage(40, 20, kHoverColour, kMagenta, 1));
        // The pressed picture has a different outline, to see when the shape follows it.
        m_skin.Add(kPressed, FramedImage(40, 20, kPressedColour, kMagenta, 3));
        m_skin.Add(kNormal, FramedImage(40, 20, kNormalColour, kMagenta, 1));
        m_skin.Add(kFourth, FramedImage(40, 20, Qt::yellow, kMagenta, 1));
        m_window.resize(200, 100);
        m_button = new CTransferButton(&m_window);
        m_button->setGeometry(QRect(kButtonAt, QSize(40, 20)));
        // The window is shown and exposed before any test runs, so events sent to its handle reach
        // the button.
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }

    QWindow* Window() { return m_window.windowHandle(); }
    // Where a point of the button is in the window.
    static QPoint At(int x, int y) { return kButtonAt + QPoint(x, y); }
    // The default point is the button's centre, (20,10), which lies inside every picture's frame.
    QRgb Shown(int x = 20, int y = 10) { return PixelAt(m_button->grab().toImage(), x, y); }

    FixtureModule m_skin;
    QWidget m_window;
    CTransferButton* m_button = nullptr;
};

} // namespace

TEST_F(TransferButtonTest, SetBitmapsShowsTheNormalPictureAndTakesItsShape)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kFourth);
    // Right after SetBitmaps the normal picture is current, and the shape is cut to its frame.
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Normal);
    EXPECT_EQ(Shown(), kNormalColour.rgb());
    EXPECT_TRUE(VisibleRegion(m_button).xored(QRegion(1, 1, 38, 18)).isEmpty());
    EXPECT_EQ(PixelAt(m_button->Image(Picture::Fourth), 5, 5), QColor(Qt::yellow).rgb())
        << "loaded, never shown";
}

TEST_F(TransferButtonTest, PicturesFollowThePointerAndReshapeOnlyOnPressAndRelease)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kFourth);
    QSignalSpy clicked(m_button, &QAbstractButton::clicked);
    const QRegion normalShape(1, 1, 38, 18);
    const QRegion pressedShape(3, 3, 34, 14);

    struct Step {
        const char* what;
        std::function<void()> act;
        Picture picture;
        QColor colour;
        QRegion shape;
    };
    // Release brings back Normal even with the pointer still over the button, and later moves keep
    // it. Only leaving and re-entering shows Hover again, and the shape changes only while the
    // pressed picture is current.
    const Step steps[] = {
        { "pointer enters", [&] { QTest::mouseMove(Window(), At(10, 10)); }, Picture::Hover, kHoverColour,
            normalShape },
        { "pointer moves on", [&] { QTest::mouseMove(Window(), At(12, 11)); }, Picture::Hover, kHoverColour,
            normalShape },
        { "left button down", [&] { QTest::mousePress(Window(), Qt::LeftButton, {}, At(12, 11)); },
            Picture::Pressed, kPressedColour, pressedShape },
        { "moving while held", [&] { QTest::mouseMove(Window(), At(14, 11)); }, Picture::Pressed,
            kPressedColour, pressedShape },
        { "left button up", [&] { QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(14, 11)); },
            Picture::Normal, kNormalColour, normalShape },
        { "moving after the click", [&] { QTest::mouseMove(Window(), At(16, 12)); }, Picture::Normal,
            kNormalColour, normalShape },
        { "pointer leaves", [&] { QTest::mouseMove(Window(), QPoint(150, 80)); }, Picture::Normal,
            kNormalColour, normalShape },
        { "pointer comes back", [&] { QTest::mouseMove(Window(), At(20, 10)); }, Picture::Hover, kHoverColour,
            normalShape },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(m_button->CurrentPicture(), step.picture);
        EXPECT_EQ(Shown(), step.colour.rgb());
        EXPECT_TRUE(VisibleRegion(m_button).xored(step.shape).isEmpty());
    }
    // The one press and release inside the button make exactly one click.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TransferButtonTest, ClickOnACutAwayPixelDoesNotReachTheButton)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kFourth);
    QSignalSpy clicked(m_button, &QAbstractButton::clicked);
    // (0,0) is a key-coloured frame pixel outside the mask, so the window takes the click: there
    // is no click and the picture stays Normal. (1,1) is the first pixel inside the mask.
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(0, 0));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Normal);
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(1, 1));
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(TransferButtonTest, CaptionIsNeverDrawn)
{
    // Plain white pictures: any glyph of the caption would show as a darker pixel.
    for (int id : { kHover, kPressed, kNormal })
        m_skin.Add(id, FramedImage(40, 20, Qt::white));
    m_button->setText(QStringLiteral("确定 OK"));
    // Add overwrote the earlier bitmaps for these ids, so every picture loads white, and the
    // caption is set before the pictures.
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kNormal);
    const std::pair<const char*, std::function<void()>> states[] = {
        { "normal", [] {} },
        { "hover", [&] { QTest::mouseMove(Window(), At(5, 5)); } },
        { "pressed", [&] { QTest::mousePress(Window(), Qt::LeftButton, {}, At(5, 5)); } },
    };
    // The states build on each other: hover first, then a press at the same point. The release
    // after the loop keeps the button from being left pressed.
    for (const auto& [state, enter] : states) {
        SCOPED_TRACE(state);
        enter();
        const QImage shot = m_button->grab().toImage();
        const QRegion shape = VisibleRegion(m_button);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shape.contains(QPoint(x, y))) {
                    // ASSERT stops the scan at the first darker pixel instead of reporting every
                    // one.
                    ASSERT_EQ(PixelAt(shot, x, y), qRgb(255, 255, 255)) << x << "," << y;
                }
    }
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(5, 5));
}

TEST_F(TransferButtonTest, MissingNormalBitmapMakesTheButtonInvisibleAndUnclickable)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kMissing, kFourth);
    QSignalSpy clicked(m_button, &QAbstractButton::clicked);
    // With the normal picture missing, the shape is empty, so a click at the centre does not reach
    // the button.
    EXPECT_TRUE(m_button->Image(Picture::Normal).isNull());
    EXPECT_TRUE(VisibleRegion(m_button).isEmpty());
    QTest::mouseClick(Window(), Qt::LeftButton, {}, At(20, 10));
    EXPECT_EQ(clicked.count(), 0);
}

TEST_F(TransferButtonTest, MissingHoverBitmapDrawsNothingInsideTheShape)
{
    m_button->SetBitmaps(m_skin.Module(), kMissing, kPressed, kNormal, kFourth);
    // A white window makes anything the button draws inside its shape show as a non-white pixel.
    QPalette palette = m_window.palette();
    palette.setColor(QPalette::Window, Qt::white);
    m_window.setPalette(palette);
    QTest::mouseMove(Window(), At(10, 10));
    // Hover becomes current even without a picture, the shape stays the normal one, and the
    // window's white shows through.
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Hover);
    EXPECT_TRUE(VisibleRegion(m_button).xored(QRegion(1, 1, 38, 18)).isEmpty()) << "entering keeps the shape";
    EXPECT_EQ(PixelAt(m_window.grab().toImage(), At(20, 10).x(), At(20, 10).y()), qRgb(255, 255, 255));
}

TEST_F(TransferButtonTest, DisabledButtonKeepsItsPicture)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kFourth);
    // While disabled, entering and pressing keep the Normal picture; the release afterwards ends
    // the press.
    m_button->setEnabled(false);
    QTest::mouseMove(Window(), At(10, 10));
    QTest::mousePress(Window(), Qt::LeftButton, {}, At(10, 10));
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Normal);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, At(10, 10));
}

TEST_F(TransferButtonTest, KeyboardFocusShowsHover)
{
    m_button->SetBitmaps(m_skin.Module(), kHover, kPressed, kNormal, kFourth);
    auto* edit = new QLineEdit(&m_window);
    edit->setGeometry(0, 0, 40, 20);
    edit->show();
    // The edit takes the focus first, so activating the window does not give it to the button; Tab
    // then moves it on in this tab order.
    QWidget::setTabOrder(edit, m_button);
    m_window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    edit->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Normal) << "activating the window is not taking the focus";
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(m_button->hasFocus());
    EXPECT_EQ(m_button->CurrentPicture(), Picture::Hover);
}

TEST_F(TransferButtonTest, ToolTipTextIsKeptAndAttached)
{
    m_button->SetToolTipText(QStringLiteral("发送到手机"));
    EXPECT_EQ(m_button->ToolTipText(), QStringLiteral("发送到手机"));
    EXPECT_EQ(m_button->toolTip(), QStringLiteral("发送到手机"));
    // A text that looks like markup is shown as written, not interpreted.
    m_button->SetToolTipText(QStringLiteral("<b>x</b>"));
    // The tooltip holds the angle brackets escaped, so the markup shows literally.
    EXPECT_TRUE(m_button->toolTip().contains(QStringLiteral("&lt;b&gt;")));
}
