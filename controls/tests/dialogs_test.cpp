/*
 * Drives the skinned message and progress dialogs through real windows. Each test writes bitmaps
 * into a fixture module, builds a dialog from a variant that points at them, and checks its size,
 * outline, layout, drawn pixels or the result of a modal run. Pointer input goes through the
 * window handle, so masks and window moves act as they would for a user. Modal runs are driven
 * from zero-delay timers that fire once exec() has started its loop. Text is found by scanning
 * grabs for dark pixels inside the dialog's visible region, and a counting callback shows when a
 * progress dialog reports cancel.
 */
#include "controls/bitmap_region.h"
#include "controls/message_dlg.h"
#include "controls/process_dlg.h"
#include "controls/tests/fixture_bitmaps.h"
#include "controls/transfer_button.h"
#include "controls/transfer_prog_ctrl.h"
#include "controls/window_drag.h"

#include <QPainter>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace zelvora::controls;
using namespace zelvora::controls::test;

namespace {

// The rounded rectangle drawn in this colour is what stays visible once the key-coloured corners
// are cut away.
const QColor kFace(255, 255, 255);

// A white face with its four corners cut away in the key colour.
QImage RoundedFace(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // Filling with the key colour first leaves only the four corners outside the rounded rectangle
    // in that colour, so the shape is the rectangle with clipped corners and (0,0) lies outside
    // it.
    image.fill(kMagenta);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kFace);
    painter.drawRoundedRect(0, 0, width, height, 8, 8);
    return image;
}

// Clicks a button of a shown window through the window system, as a user would.
void Click(QWidget* button)
{
    // The point is taken in the top-level window's coordinates because the event goes to that
    // window, which routes it to whatever child lies under the point, so button masks are
    // honoured.
    const QPoint centre = button->mapTo(button->window(), button->rect().center());
    QTest::mouseClick(button->window()->windowHandle(), Qt::LeftButton, {}, centre);
}

MessageDlgVariant FixtureMessageVariant(const FixtureModule& skin)
{
    // Only the module is set here; the tests show the dialog then reads its background from bitmap
    // 172 and its buttons from 168 to 171 in that module.
    return { skin.Module() };
}

class MessageDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The 216 x 90 background sets the size the dialog is expected to take.
        m_skin.Add(172, RoundedFace(216, 90));
        m_skin.Add(168, FramedImage(44, 20, QColor(0, 150, 0))); // OK, normal
        m_skin.Add(169, FramedImage(46, 21, QColor(0, 220, 0))); // OK, hover and pressed
        m_skin.Add(170, FramedImage(40, 18, QColor(150, 0, 0))); // Cancel, normal
        m_skin.Add(171, FramedImage(40, 18, QColor(220, 0, 0))); // Cancel, hover and pressed
    }

    // Runs the dialog modally and does `act` once it is on screen; the result of exec().
    int RunModal(CMessageDlg& dlg, std::function<void()> act)
    {
        // The zero-delay timer fires only once exec() below runs its event loop, so act() happens
        // while the dialog is modal. The lambda's references to dlg and act stay valid because
        // exec() returns before RunModal does.
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            act();
            // Whatever happened, the dialog must not stay open and block the test.
            if (dlg.isVisible())
                dlg.done(-1);
        });
        return dlg.exec();
    }

    FixtureModule m_skin;
};

} // namespace

TEST_F(MessageDlgTest, TakesItsBackgroundsSizeAndOutline)
{
    CMessageDlg dlg(FixtureMessageVariant(m_skin));
    EXPECT_EQ(dlg.size(), QSize(216, 90));
    // An empty xor means the two regions are equal: the visible shape matches the background minus
    // its key-coloured corners.
    EXPECT_TRUE(VisibleRegion(&dlg).xored(BitmapRegion(RoundedFace(216, 90))).isEmpty());
    EXPECT_FALSE(VisibleRegion(&dlg).contains(QPoint(0, 0)));
    EXPECT_TRUE(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
}

TEST_F(MessageDlgTest, OneOrTwoButtonLayouts)
{
    CMessageDlg dlg(FixtureMessageVariant(m_skin));
    EXPECT_FALSE(dlg.HasTwoButtons());
    EXPECT_EQ(dlg.OkButton()->geometry(), QRect(86, 55, 46, 21)) << "sized to bitmap 169";
    EXPECT_TRUE(dlg.CancelButton()->isHidden());

    // With two buttons, OK moves left from x 86 to x 41 and Cancel appears at x 135; the row stays
    // at y 55.
    dlg.SetTwoButtons(1);
    EXPECT_EQ(dlg.OkButton()->geometry(), QRect(41, 55, 46, 21));
    EXPECT_EQ(dlg.CancelButton()->geometry(), QRect(135, 55, 40, 18)) << "sized to bitmap 170";
    EXPECT_FALSE(dlg.CancelButton()->isHidden());
    // Each button holds its own pictures: OK's normal picture has bitmap 168's fill and Cancel's
    // hover picture has bitmap 171's fill.
    EXPECT_EQ(PixelAt(dlg.OkButton()->Image(CTransferButton::Picture::Normal), 5, 5), qRgb(0, 150, 0));
    EXPECT_EQ(PixelAt(dlg.CancelButton()->Image(CTransferButton::Picture::Hover), 5, 5), qRgb(220, 0, 0));

    // Switching back restores the single-button position and hides Cancel again.
    dlg.SetTwoButtons(0);
    EXPECT_EQ(dlg.OkButton()->geometry().topLeft(), QPoint(86, 55));
    EXPECT_TRUE(dlg.CancelButton()->isHidden());
}

TEST_F(MessageDlgTest, ResultIsTheIdOfThePressedButton)
{
    struct Case {
        const char* what;
        int twoButtons;
        std::function<void(CMessageDlg&)> act;
        int result;
    };
    // Each case builds a fresh dialog and runs it modally. The expected result is the id of the
    // button the action stands for: Escape and closing the window count as Cancel, and Return
    // counts as OK.
    const Case cases[] = {
        { "OK alone", 0, [](CMessageDlg& d) { Click(d.OkButton()); }, kIdOk },
        { "OK of two", 1, [](CMessageDlg& d) { Click(d.OkButton()); }, kIdOk },
        { "Cancel", 1, [](CMessageDlg& d) { Click(d.CancelButton()); }, kIdCancel },
        { "Escape", 0, [](CMessageDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, kIdCancel },
        { "Enter", 1, [](CMessageDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, kIdOk },
        { "window closed", 0, [](CMessageDlg& d) { d.close(); }, kIdCancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CMessageDlg dlg(FixtureMessageVariant(m_skin));
        dlg.SetTwoButtons(c.twoButtons);
        EXPECT_EQ(RunModal(dlg, [&] { c.act(dlg); }), c.result);
    }
}

namespace {

// Rows and columns of the window that hold dark (text) pixels.
struct Ink {
    // The bounds start inverted, so when no ink is found count stays 0 and the bounds mean
    // nothing; callers check count before reading them.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1, count = 0;
};

// Only pixels of the window's visible region count: what lies outside its shape is not drawn.
Ink InkOf(const QWidget& window, const QImage& shot, const QRect& area)
{
    const QRegion visible = VisibleRegion(&window);
    Ink ink;
    // QRect's right and bottom are inclusive, hence <= in both loops; a grey level under 128
    // counts as ink.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (visible.contains(QPoint(x, y)) && qGray(shot.pixel(x, y)) < 128) {
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ++ink.count;
            }
    return ink;
}

} // namespace

TEST_F(MessageDlgTest, ShortMessageStaysOnOneLine)
{
    CMessageDlg dlg(FixtureMessageVariant(m_skin));
    dlg.SetMessage(QStringLiteral("文件格式不支持"));
    const QImage shot = dlg.grab().toImage();
    // Rows 0 to 54 stop just above the button row at y 55, so the OK button's pixels do not count
    // as text.
    const Ink ink = InkOf(dlg, shot, QRect(0, 0, 216, 55));
    ASSERT_GT(ink.count, 0);
    // The ink must start at or below y 20 and end by y 33, 14 rows at most, so a short message has
    // not wrapped.
    EXPECT_GE(ink.top, 20);
    EXPECT_LE(ink.bottom, 20 + 13) << "one line of 12-pixel text";
    EXPECT_GE(ink.left, 5);
}

TEST_F(MessageDlgTest, LongMessageWrapsInsideTheRectangleAndIsCutAtItsBottom)
{
    CMessageDlg dlg(FixtureMessageVariant(m_skin));
    QString message;
    // Twelve copies give a text far longer than the rectangle holds, so both wrapping and cutting
    // show up.
    for (int i = 0; i < 12; ++i)
        message += QStringLiteral("提交图铃成功，请回复确认消息 ");
    dlg.SetMessage(message);
    const QImage shot = dlg.grab().toImage();

    const Ink inside = InkOf(dlg, shot, CMessageDlg::kTextRect);
    EXPECT_GT(inside.count, 0);
    EXPECT_GE(inside.bottom, 50) << "lines run down to the bottom edge";
    EXPECT_GE(inside.right, 190) << "each line is filled before it wraps";
    // Nothing of the text outside (5,20)-(205,54): not beside it, not below it where the next
    // lines would continue (the button's own pixels aside).
    QRegion outside = VisibleRegion(&dlg) - QRegion(CMessageDlg::kTextRect) - dlg.OkButton()->geometry();
    int stray = 0;
    // The region is the shape minus the text rectangle and the OK button; QRegion iterates as
    // disjoint rectangles, and any ink in them means text leaked out.
    for (const QRect& rect : outside)
        stray += InkOf(dlg, shot, rect).count;
    EXPECT_EQ(stray, 0);
}

TEST_F(MessageDlgTest, MissingBackgroundLeavesTheTemplateSizeUnshaped)
{
    // An empty module has neither the background nor the button bitmaps.
    FixtureModule empty;
    CMessageDlg dlg(FixtureMessageVariant(empty));
    // Without a background the dialog keeps its template size, and its shape is its whole
    // rectangle.
    EXPECT_EQ(dlg.size(), CMessageDlg::kTemplateSize);
    EXPECT_TRUE(VisibleRegion(&dlg).xored(QRegion(dlg.rect())).isEmpty());
    EXPECT_TRUE(VisibleRegion(dlg.OkButton()).isEmpty()) << "its bitmaps are missing too";
}

namespace {

// These are the fixture bitmap ids for the progress dialog. 34 is the icon, which is written as a
// PNG rather than through Add.
enum ProcessId { kBack = 30, kBarBack = 31, kBlock = 32, kClose = 33, kIcon = 34 };

ProcessDlgVariant FixtureProcessVariant(const FixtureModule& skin, ProcessDlgVariant like)
{
    // The preset keeps its own title, range, step and close behaviour; only the module and bitmap
    // ids are pointed at the fixture.
    like.module = skin.Module();
    like.background = kBack;
    like.barBackground = kBarBack;
    like.barBlock = kBlock;
    like.closeButton = kClose;
    // The icon id is replaced only when the preset has one, so a preset without an icon stays
    // without one.
    like.icon = like.icon ? kIcon : 0;
    return like;
}

// Counts OnCancel calls. With clearsItself set, it detaches from the dialog during the call, which
// the destruction test shows stops the dialog from calling it again.
class Callback : public IProcessDlgCallback {
public:
    void OnCancel() override
    {
        ++calls;
        if (clearsItself && dlg)
            dlg->SetCallback(nullptr);
    }
    int calls = 0;
    bool clearsItself = false;
    // The test sets this before SetCallback; while it is null, clearsItself has no effect.
    CProcessDlg* dlg = nullptr;
};

class ProcessDlgTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The 330 x 48 background is the size the Sender and Launcher dialogs are expected to
        // take.
        m_skin.Add(kBack, RoundedFace(330, 48));
        m_skin.Add(kBarBack, FramedImage(300, 9, QColor(200, 200, 200)));
        m_skin.Add(kBlock, SolidImage(5, 5, QColor(0, 0, 220)));
        m_skin.Add(kClose, FramedImage(20, 16, QColor(220, 0, 0)));
        QImage icon = SolidImage(16, 16, Qt::blue);
        // The icon goes straight into the fixture folder as a PNG, because Add only writes BMP
        // files.
        icon.save(m_skin.Folder() + QStringLiteral("/34.png"), "PNG");
    }

    // Each helper takes one preset and points it at this fixture. The tests tell the presets apart
    // by title, range, close timing and whether destruction reports cancel.
    ProcessDlgVariant Sender() const
    {
        return FixtureProcessVariant(m_skin, ProcessDlgVariant::ForCorvane());
    }
    ProcessDlgVariant Launcher() const
    {
        return FixtureProcessVariant(m_skin, ProcessDlgVariant::ForQuillet());
    }
    ProcessDlgVariant Ringtone() const
    {
        return FixtureProcessVariant(m_skin, ProcessDlgVariant::ForMelodra());
    }

    FixtureModule m_skin;
};

} // namespace

TEST_F(ProcessDlgTest, SenderAndLauncherCopiesSetUpIconTitleBarAndRange)
{
    for (const ProcessDlgVariant& variant : { Sender(), Launcher() }) {
        CProcessDlg dlg(variant);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("提示信息"));
        EXPECT_FALSE(dlg.windowIcon().isNull());
        EXPECT_EQ(dlg.size(), QSize(330, 48));
        EXPECT_FALSE(VisibleRegion(&dlg).contains(QPoint(0, 0)));
        // The bar is expected at (8,24) with its bitmap's 300 x 9 size, and the 20 x 16 close
        // button sits flush with the top edge at x 308.
        EXPECT_EQ(dlg.Bar()->geometry(), QRect(8, 24, 300, 9));
        EXPECT_EQ(dlg.CloseButton()->geometry(), QRect(308, 0, 20, 16));
        EXPECT_EQ(dlg.Minimum(), 1);
        EXPECT_EQ(dlg.Maximum(), 100);
        EXPECT_EQ(dlg.Bar()->Bar().Step(), 1);
        // The value is compared exactly, so it must equal 0.49f bit for bit.
        EXPECT_EQ(dlg.Bar()->Bar().BlocksPerUnit(), 0.49f);
        // All four pictures of the close button come from the one close bitmap.
        for (auto picture : { CTransferButton::Picture::Hover, CTransferButton::Picture::Pressed,
                 CTransferButton::Picture::Normal, CTransferButton::Picture::Fourth })
            EXPECT_EQ(PixelAt(dlg.CloseButton()->Image(picture), 5, 5), qRgb(220, 0, 0));
    }
}

TEST_F(ProcessDlgTest, RingtoneCopyOnlyPlacesItsParts)
{
    CProcessDlg dlg(Ringtone());
    // This preset leaves the title empty and the range and step at zero until the caller sets
    // them.
    EXPECT_TRUE(dlg.windowTitle().isEmpty());
    EXPECT_EQ(dlg.Bar()->geometry(), QRect(8, 24, 300, 9));
    EXPECT_EQ(dlg.Minimum(), 0);
    EXPECT_EQ(dlg.Maximum(), 0);
    EXPECT_EQ(dlg.Bar()->Bar().Step(), 0);
    // The composer prepares it before each conversion; the step grows each time.
    for (int conversion = 1; conversion <= 2; ++conversion) {
        dlg.SetRange(0, 100);
        dlg.SetProgress(0);
        dlg.AddStep(1);
    }
    // Two AddStep(1) calls after SetProgress(0) give a step of 2, so one StepIt from 0 lands on 2;
    // SetRange and SetProgress do not reset the step.
    dlg.StepIt();
    EXPECT_EQ(dlg.Bar()->Position(), 2);
}

TEST_F(ProcessDlgTest, CloseButtonCancelsThenClosesAtOnceOrLater)
{
    struct Case {
        const char* what;
        ProcessDlgVariant variant;
        bool closedAtOnce;
    };
    // The Sender dialog handles the close request inside the click, so it is already hidden
    // afterwards. The ringtone preset posts the request, so its dialog stays visible until
    // qWaitFor runs the event loop.
    for (const Case& c : { Case { "sender: the close request is sent", Sender(), true },
             Case { "ringtone composer: the close request is posted", Ringtone(), false } }) {
        SCOPED_TRACE(c.what);
        Callback callback;
        CProcessDlg dlg(c.variant);
        dlg.SetCallback(&callback);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.CloseButton()->click();
        EXPECT_EQ(callback.calls, 1);
        EXPECT_EQ(dlg.isVisible(), !c.closedAtOnce);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.isVisible(); }));
        // The callback is cleared before the dialog is destroyed, since the next test shows that
        // destroying a Sender dialog otherwise calls OnCancel again.
        dlg.SetCallback(nullptr);
    }
}

TEST_F(ProcessDlgTest, DestructionCancelsAgainUnlessTheCallbackClearedItself)
{
    struct Case {
        const char* what;
        ProcessDlgVariant variant;
        bool clearsItself;
        int calls;
    };
    // Clicking close reports cancel once. Destruction reports it a second time for a kept Sender
    // callback, but not after the Launcher callback has cleared itself, and not at all for the
    // ringtone preset.
    const Case cases[] = {
        { "sender, callback kept", Sender(), false, 2 },
        { "launcher, callback clears itself", Launcher(), true, 1 },
        { "ringtone composer: no cancel on destruction", Ringtone(), false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Callback callback;
        callback.clearsItself = c.clearsItself;
        {
            CProcessDlg dlg(c.variant);
            callback.dlg = &dlg;
            dlg.SetCallback(&callback);
            dlg.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
            // The click goes through the window system, and processEvents then delivers any posted
            // close request before the dialog's scope ends.
            Click(dlg.CloseButton());
            QCoreApplication::processEvents();
        }
        EXPECT_EQ(callback.calls, c.calls);
    }
}

TEST_F(ProcessDlgTest, LauncherModalRunEndsOnAPostedCloseRequest)
{
    Callback callback;
    // Here clearsItself matters only at destruction, because no cancel is reported during the run.
    callback.clearsItself = true;
    {
        CProcessDlg dlg(Launcher());
        callback.dlg = &dlg;
        dlg.SetMessage(QStringLiteral("开始下载"));
        dlg.SetCallback(&callback);
        // This runs once exec() has started. A progress of 150 is clamped to the maximum 100, and
        // the posted close request ends the modal run with kIdCancel without calling the callback.
        QTimer::singleShot(0, &dlg, [&] {
            dlg.SetProgress(150);
            dlg.SetMessage(QStringLiteral("下载结束"));
            dlg.PostCloseRequest();
        });
        EXPECT_EQ(dlg.exec(), kIdCancel);
        EXPECT_EQ(dlg.Bar()->Position(), 100);
        EXPECT_EQ(callback.calls, 0);
    }
    EXPECT_EQ(callback.calls, 1) << "told once, on destruction";
}

TEST_F(ProcessDlgTest, WorkerThreadUpdatesArriveOnTheWindowsThread)
{
    CProcessDlg dlg(Sender());
    // The setters are called from another thread. The test expects the updates to reach the
    // dialog's own thread, so the position is read only after qWaitFor has run the event loop.
    std::thread worker([&] {
        dlg.SetMessage(QStringLiteral("上传结束"));
        dlg.SetProgress(42);
    });
    worker.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.Bar()->Position() == 42; }));
    // By the time the later progress update has arrived, the message set before it is in place
    // too.
    EXPECT_EQ(dlg.Message(), QStringLiteral("上传结束"));
}

TEST_F(ProcessDlgTest, TextLineIsDrawnAtItsPlaceOnlyOverTheBackground)
{
    CProcessDlg dlg(Sender());
    dlg.SetMessage(QStringLiteral("验证输入资料"));
    const QImage shot = dlg.grab().toImage();
    // The top 24 rows stop above the bar at y 24; text is expected at or below y 10 and from x 8
    // on.
    const Ink ink = InkOf(dlg, shot, QRect(0, 0, 300, 24));
    ASSERT_GT(ink.count, 0);
    EXPECT_GE(ink.top, 10);
    EXPECT_GE(ink.left, 8);

    FixtureModule noBackground;
    // Only the bar background is given, so the dialog has no background: it keeps the template
    // size and its full rectangle as its shape.
    noBackground.Add(kBarBack, FramedImage(300, 9, QColor(200, 200, 200)));
    ProcessDlgVariant bare = FixtureProcessVariant(noBackground, ProcessDlgVariant::ForCorvane());
    CProcessDlg unskinned(bare);
    unskinned.SetMessage(QStringLiteral("验证输入资料"));
    EXPECT_EQ(unskinned.size(), CProcessDlg::kTemplateSize);
    EXPECT_TRUE(VisibleRegion(&unskinned).xored(QRegion(unskinned.rect())).isEmpty());
    const QImage bareShot = unskinned.grab().toImage();
    // The area where the text line sat has no ink, so without a background the message is not
    // drawn.
    EXPECT_EQ(InkOf(unskinned, bareShot, QRect(0, 0, 279, 24)).count, 0)
        << "no text line without the background";
    EXPECT_EQ(PixelAt(bareShot, 100, 100), unskinned.palette().color(QPalette::Window).rgb()) << "erased";
}

namespace {

// Presses at `from` (window coordinates), moves the pointer by `by` and releases, through the
// window system. Like a real pointer it moves on the screen: each event's window position is
// taken against where the window is by then.
void DragWindow(QWidget* window, QPoint from, QPoint by)
{
    QWindow* handle = window->windowHandle();
    const QPoint start = window->mapToGlobal(from);
    // Each event's position is recomputed from the window's current geometry. Once the drag has
    // moved the window, the same screen point maps to a new local point, as with a real pointer.
    const auto local = [&](QPoint global) { return global - window->geometry().topLeft(); };
    QTest::mousePress(handle, Qt::LeftButton, {}, local(start));
    // The halfway move gives the drag an intermediate step before the final position.
    QTest::mouseMove(handle, local(start + by / 2));
    QTest::mouseMove(handle, local(start + by));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, local(start + by));
}

} // namespace

TEST_F(ProcessDlgTest, DialogsAreDraggedByTheirBody)
{
    FixtureModule messageSkin;
    messageSkin.Add(172, RoundedFace(216, 90));
    // Only the background and the OK hover bitmap are given; (60,15) lies above the button row, on
    // the body.
    messageSkin.Add(169, FramedImage(46, 21, Qt::green));
    CMessageDlg message(FixtureMessageVariant(messageSkin));
    CProcessDlg progress(Ringtone());
    // Both dialog kinds get the same drag, and each window is expected to follow the pointer by
    // exactly (37,21).
    for (QWidget* dlg : std::initializer_list<QWidget*> { &message, &progress }) {
        SCOPED_TRACE(dlg->metaObject()->className());
        dlg->move(100, 100);
        dlg->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg));
        const QPoint before = dlg->pos();
        DragWindow(dlg, QPoint(60, 15), QPoint(37, 21));
        EXPECT_EQ(dlg->pos(), before + QPoint(37, 21));
        dlg->hide();
    }
}

TEST_F(ProcessDlgTest, PressOnTheCloseButtonDoesNotDrag)
{
    CProcessDlg dlg(Ringtone());
    dlg.move(50, 50);
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    const QPoint before = dlg.pos();
    // (315,8) is inside the close button, which spans x 308 to 327 and y 0 to 15, so the press
    // goes to the button and the window stays put.
    DragWindow(&dlg, QPoint(315, 8), QPoint(30, 30));
    EXPECT_EQ(dlg.pos(), before);
}

TEST(BodyDrag, OnlyPointsTheWindowCallsBodyStartADrag)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.resize(200, 100);
    // The right half stands for a canvas that handles the pointer itself.
    new BodyDrag(&window, [](const QPoint& p) { return p.x() < 100; });
    window.move(40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The predicate receives points in window coordinates, and only where it returns true does a
    // press start a drag. A press at x 150 falls in the right half and moves nothing; a press at x
    // 50 drags the window from (40,40) by (25,5) to (65,45).
    DragWindow(&window, QPoint(150, 50), QPoint(25, 5));
    EXPECT_EQ(window.pos(), QPoint(40, 40));
    DragWindow(&window, QPoint(50, 50), QPoint(25, 5));
    EXPECT_EQ(window.pos(), QPoint(65, 45));
}
