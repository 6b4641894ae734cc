// The send window's widget side: layout on the skin, the controls of each state, the progress
// panel that follows the window, the drag by the body and the answer to message 0x0400.

#include "controls/bitmap_region.h"
#include "controls/process_dlg.h"
#include "controls/resource_module.h"
#include "controls/transfer_button.h"
#include "sender/logic/send_states.h"
#include "sender/tests/sender_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <set>

namespace {

using namespace zelvora::sender;
using zelvora::sender::test::MakeRecordedWindow;
using zelvora::sender::test::Shown;

// The resource module the skin comes from; the tests compare the window with its bitmaps by id.
const zelvora::controls::ResourceModule kModule(QStringLiteral("Corvane"));

// A window that talks to nobody: no service URL.
zelvora::sender::test::RecordedWindow QuietWindow(SendMode mode = SendMode::ConfirmCode)
{
    // Default-built settings; the message hook still records any message the window shows.
    return MakeRecordedWindow(mode, SendSettings {});
}

TEST(SendWindow, TakesTheBackgroundsSizeAndShapeAndItsTitle)
{
    auto [window, messages] = QuietWindow();
    const QImage background = kModule.LoadBitmap(CSendWindow::kBackgroundId);
    ASSERT_FALSE(background.isNull());
    EXPECT_EQ(window->size(), background.size());
    // The mask and the bitmap's region are equal when their symmetric difference is empty.
    EXPECT_TRUE(window->mask().xored(zelvora::controls::BitmapRegion(background)).isEmpty());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("发送彩信"));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);

    // Painting is the background, 1:1 from the origin, where no control covers it.
    window->show();
    // Both sides are converted to RGB32 so that format does not affect the comparison. The points
    // lie on the body, where no control is placed.
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (QPoint p : { QPoint(125, 20), QPoint(200, 140), QPoint(5, 60) })
        EXPECT_EQ(shot.pixel(p), background.convertToFormat(QImage::Format_RGB32).pixel(p)) << p.x() << "," << p.y();
}

TEST(SendWindow, PlacesEveryControlOfTheTemplate)
{
    auto [window, messages] = QuietWindow();
    struct Place {
        int id;
        QPoint at;
        int bitmap; // the skinned buttons take the size of their normal picture; 0: none
    };
    // The expected position of each control by id; the skinned buttons must also match the size of
    // their normal bitmap.
    const Place places[] = {
        { 16000, { 162, 35 }, 16018 }, { 16004, { 225, 2 }, 16021 }, { 16007, { 172, 35 }, 16045 },
        { 16012, { 172, 35 }, 16043 }, { 16011, { 172, 29 }, 16037 }, { 16003, { 70, 35 }, 0 },
        { 16002, { 60, 45 }, 0 }, { 16001, { 69, 55 }, 0 }, { 3002, { 14, 45 }, 0 }, { 3001, { 14, 37 }, 0 },
        { 3004, { 14, 55 }, 0 }, { 3000, { 14, 75 }, 0 },
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.id);
        QWidget* control = window->Control(place.id);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->pos(), place.at);
        if (place.bitmap) {
            EXPECT_EQ(control->size(), kModule.LoadBitmap(place.bitmap).size());
        }
    }
    // The notice label 3000 has a fixed size instead of a bitmap's.
    EXPECT_EQ(window->Control(3000)->size(), QSize(220, 62));
    auto* send = static_cast<CTransferButton*>(window->Control(16000));
    // The normal, hover and pressed pictures are bitmaps 16018, 16019 and 16020.
    EXPECT_EQ(send->Image(CTransferButton::Picture::Normal), kModule.LoadBitmap(16018));
    EXPECT_EQ(send->Image(CTransferButton::Picture::Hover), kModule.LoadBitmap(16019));
    EXPECT_EQ(send->Image(CTransferButton::Picture::Pressed), kModule.LoadBitmap(16020));
    EXPECT_EQ(send->toolTip(), QStringLiteral("发送到手机"));
    EXPECT_EQ(window->Control(16004)->toolTip(), QStringLiteral("关闭"));
}

TEST(SendWindow, EachStateEnablesAndShowsItsControls)
{
    auto [window, messages] = QuietWindow();
    window->show();
    struct Expected {
        std::set<int> enabled; // among the buttons and edits
        std::set<int> shown;
        std::set<int> hidden;
    };
    // States 1 to 5 share one set of shown and hidden controls and differ only in which inputs are
    // enabled.
    const std::set<int> laterShown { 16004, 16000, 16002, 3002 };
    const std::set<int> laterHidden { 16007, 16003, 16012, 3001, 3004, 16001 };
    // Indexed by state. In state 2 no input is enabled, not even close; in states 4 and 5 only
    // close is.
    const Expected expected[6] = {
        { { 16004, 16007, 16003 }, { 16004, 16007, 16003, 3001 }, { 16000, 16002, 16012, 3002 } },
        { { 16004, 16000, 16002 }, laterShown, laterHidden },
        { {}, laterShown, laterHidden },
        { { 16004, 16000, 16002, 16012 }, laterShown, laterHidden },
        { { 16004 }, laterShown, laterHidden },
        { { 16004 }, laterShown, laterHidden },
    };
    const int inputs[] = { 16000, 16002, 16003, 16004, 16007, 16012 };
    // Also back from later states to state 0.
    for (int state : { 0, 1, 2, 3, 4, 5, 0 }) {
        SCOPED_TRACE(state);
        // The layout must come out the same however the window reached the state, including on the
        // return to state 0.
        const auto controls = ControlsForState(state);
        window->ApplyState(state, controls);
        const Expected& e = expected[state];
        for (int id : inputs)
            EXPECT_EQ(window->Control(id)->isEnabled(), e.enabled.count(id) == 1) << id;
        for (int id : e.shown)
            EXPECT_TRUE(Shown(*window, id)) << id;
        for (int id : e.hidden)
            EXPECT_FALSE(Shown(*window, id)) << id;
        // Never shown in any state; the labels stay readable (never greyed).
        for (int id : { 16001, 16005, 16006, 16011, 3004 })
            EXPECT_FALSE(Shown(*window, id)) << id;
        // The notice label 3000 is shown in every state.
        EXPECT_TRUE(Shown(*window, 3000));
        for (int id : { 3000, 3001, 3002 })
            EXPECT_TRUE(window->Control(id)->isEnabled()) << id;
    }
}

TEST(SendWindow, StartsInStateZeroWithTheNoticeAndAnswersTheUserMessage)
{
    // PortalHX answers 0x0400 with a different value than ConfirmCode does in the flow test; any
    // other message gets 0.
    auto [window, messages] = QuietWindow(SendMode::PortalHX);
    EXPECT_EQ(window->Workflow().State(), 0);
    EXPECT_TRUE(Shown(*window, 16003));
    EXPECT_FALSE(Shown(*window, 16000));
    EXPECT_EQ(static_cast<QLabel*>(window->Control(3000))->text(), QString::fromUtf8(CSendWindow::kNotice));
    EXPECT_EQ(window->SendUserMessage(0x0400), 0x534B3E87u);
    EXPECT_EQ(window->SendUserMessage(0x0401), 0u);
}

TEST(SendWindow, AnEmptyReceiverBecomesTheSenderWhenTheSenderEditLosesFocus)
{
    auto [window, messages] = QuietWindow();
    window->show();
    // Focus changes only take effect in an active window, so the test waits for activation first.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* sender = static_cast<QLineEdit*>(window->Control(16003));
    sender->setFocus();
    // Real key clicks go into the number edit; moving focus to 16004 then makes it lose focus.
    QTest::keyClicks(sender, QStringLiteral("13812345678"));
    window->Control(16004)->setFocus();
    // The empty receiver edit 16001 takes the sender's number, and no message is shown.
    EXPECT_EQ(static_cast<QLineEdit*>(window->Control(16001))->text(), QStringLiteral("13812345678"));
    EXPECT_TRUE(messages->isEmpty());
}

TEST(SendWindow, ProgressPanelIsMadeOnTheFirstMoveAndFollowsFiveBelow)
{
    auto [window, messages] = QuietWindow();
    // No panel exists until the window has been moved and shown.
    EXPECT_EQ(window->ProgressPanel(), nullptr);
    window->move(100, 80);
    window->show();
    CProcessDlg* panel = window->ProgressPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->size(), kModule.LoadBitmap(16016).size());
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(panel->Minimum(), 1);
    EXPECT_EQ(panel->Maximum(), 100);
    // The panel is centred under the window, kPanelGap below its bottom. For a window at (100,80),
    // w wide and h high, and a panel p wide, the panel goes to (100 + (w - p)/2, 80 + h +
    // kPanelGap).
    for (QPoint to : { QPoint(100, 80), QPoint(300, 40), QPoint(7, 9) }) {
        window->move(to);
        EXPECT_EQ(panel->pos(),
            QPoint(to.x() + (window->width() - panel->width()) / 2, to.y() + window->height() + CSendWindow::kPanelGap));
    }
    // The panel is the same object throughout: it is made once, not on each move.
    EXPECT_EQ(window->ProgressPanel(), panel);
}

TEST(SendWindow, IsDraggedByItsBody)
{
    auto [window, messages] = QuietWindow();
    window->move(60, 60);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Like a real pointer, each event's position is taken against where the window is by then.
    QWindow* handle = window->windowHandle();
    // A point on the body with no control over it, so the press reaches the window itself.
    const QPoint start = window->mapToGlobal(QPoint(125, 20)); // body, no control there
    // clang before 16 cannot capture a structured binding, so the lambda takes a plain pointer.
    const QWidget* moved = window.get();
    // QTest takes positions relative to the QWindow. Converting each global point against the
    // window's current geometry keeps the pointer's screen path fixed while the window moves under
    // it.
    const auto local = [moved](QPoint global) { return global - moved->geometry().topLeft(); };
    QTest::mousePress(handle, Qt::LeftButton, {}, local(start));
    QTest::mouseMove(handle, local(start + QPoint(15, 6)));
    QTest::mouseMove(handle, local(start + QPoint(30, 12)));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, local(start + QPoint(30, 12)));
    // Starting at (60,60) and moved by (30,12), the window ends at (90,72), and the panel follows
    // it down to y = 72 + height + gap.
    EXPECT_EQ(window->pos(), QPoint(90, 72));
    EXPECT_EQ(window->ProgressPanel()->pos().y(), 72 + window->height() + CSendWindow::kPanelGap);
}

TEST(SendWindow, CloseButtonEndsTheWindowsRun)
{
    auto [window, messages] = QuietWindow();
    window->show();
    static_cast<QAbstractButton*>(window->Control(16004))->click();
    EXPECT_FALSE(window->isVisible());
    // Closing by button rejects, while a successful send accepts.
    EXPECT_EQ(window->result(), QDialog::Rejected);
}

} // namespace
