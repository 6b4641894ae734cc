// The send window end to end against the provider simulator on loopback: number, code request,
// code, send, upload in pieces, order, and the ways each step can fail. The messages the user
// would see are recorded by the window's message hook.

#include "controls/transfer_button.h"
#include "sender/tests/sender_test_support.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

using namespace zelvora::sender;
using zelvora::sender::test::MakeRecordedWindow;
using zelvora::sender::test::MakeSendFile;
using zelvora::sender::test::RecordedWindow;
using zelvora::sender::test::Shown;
using zelvora::sender::test::SimulatorSettings;
using zelvora::sender::test::WaitUntil;
using zelvora::test::ProviderSimProcess;

constexpr const char* kNumber = "13812345678";

QString Q(const std::string& text) { return QString::fromStdString(text); }

class SendFlow : public testing::Test {
protected:
    // One simulator process serves the whole suite. Each test starts from a Reset, and tests that
    // need faults or delays set them with Control afterwards.
    static void SetUpTestSuite() { s_sim = new ProviderSimProcess(); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(Sim().Reset()); }

    static ProviderSimProcess& Sim() { return *s_sim; }

    // Builds a window aimed at the simulator with 1024-byte upload pieces unless told otherwise,
    // so a file of n bytes goes up in ceil(n/1024) pieces. Moving and showing it also creates the
    // progress panel that later checks read.
    RecordedWindow Window(SendMode mode, const std::string& file, int32_t pieceSize = 1024)
    {
        RecordedWindow recorded = MakeRecordedWindow(mode, SimulatorSettings(Sim().EndpointUrl(), Sim().BaseUrl(), pieceSize));
        recorded.window->SetFileReference(file);
        recorded.window->move(40, 40);
        recorded.window->show();
        return recorded;
    }

    // Sets the text directly, without key events or focus changes; the cast assumes that the id
    // names a QLineEdit.
    static void Type(CSendWindow& window, int edit, const std::string& text)
    {
        static_cast<QLineEdit*>(window.Control(edit))->setText(Q(text));
    }
    static void Click(CSendWindow& window, int button) { static_cast<QAbstractButton*>(window.Control(button))->click(); }

    // Number, code request and the code the service or the portal sent: the window is then in
    // state 1 with the code typed.
    static void EnterNumberAndCode(CSendWindow& window, SendMode mode)
    {
        // 16003 takes the number and 16007 requests the code. The window must reach state 1 before
        // any code exists to read.
        Type(window, 16003, kNumber);
        Click(window, 16007);
        ASSERT_EQ(window.Workflow().State(), 1);
        // In ConfirmCode the code comes by SMS; the portal modes use the portal password the
        // simulator issued for the number.
        auto code = mode == SendMode::ConfirmCode ? Sim().SmsCode(kNumber) : Sim().PortalPassword(kNumber);
        ASSERT_TRUE(code.has_value());
        Type(window, 16002, *code);
    }

    // Presses Send and waits for the first message of the window.
    static void SendAndWaitForMessage(RecordedWindow& recorded)
    {
        // Success and every failure each end in a message, so the first message marks the end of
        // the flow.
        Click(*recorded.window, 16000);
        ASSERT_TRUE(WaitUntil([&] { return !recorded.messages->isEmpty(); }));
    }

    // True when 16000, 16002, 16003, 16007 and 16012 are all disabled and the close button 16004
    // is enabled. This is the enabled set that the window test expects in states 4 and 5.
    static bool OnlyCloseEnabled(const CSendWindow& window)
    {
        for (int id : { 16000, 16002, 16003, 16007, 16012 }) {
            if (window.Control(id)->isEnabled())
                return false;
        }
        return window.Control(16004)->isEnabled();
    }

    static inline ProviderSimProcess* s_sim = nullptr;
};

TEST_F(SendFlow, ConfirmCodeModeUploadsTheFileOrdersAndTellsTheDownloadCommand)
{
    const std::string file = MakeSendFile("photo.jpg", 2500);
    auto recorded = Window(SendMode::ConfirmCode, file);
    CSendWindow& window = *recorded.window;
    // Id 12 has to reach the order, as it does when SendMMS2 passes it in this mode.
    window.SetCooperationId(12);
    EnterNumberAndCode(window, SendMode::ConfirmCode);
    // The window's answer to message 0x0400 in this mode; in PortalHX the window test expects a
    // different value.
    EXPECT_EQ(window.SendUserMessage(0x0400), 0x534B3E80u);
    // Once the code is entered, the window is in the later layout: Send is shown and the number
    // edit is hidden.
    EXPECT_TRUE(Shown(window, 16000));
    EXPECT_FALSE(Shown(window, 16003));

    SendAndWaitForMessage(recorded);

    const auto orders = Sim().Orders();
    ASSERT_EQ(orders.size(), 1u);
    const auto& order = orders[0];
    EXPECT_EQ(order.operation, "SendColorPic");
    EXPECT_TRUE(order.accepted) << order.reason;
    EXPECT_EQ(order.cooperationId, 12);
    EXPECT_EQ(order.sender, kNumber);
    EXPECT_EQ(order.receiver, kNumber);
    EXPECT_EQ(order.password, Sim().SmsCode(kNumber));
    ASSERT_TRUE(order.serial.has_value());
    EXPECT_EQ(Sim().UploadedFile(*order.serial), zelvora::test::ReadFile(file));
    const auto uploads = Sim().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // 2500 bytes at 1024 per piece make 1024 + 1024 + 452, which is three pieces. The .jpg file is
    // reported with style JPEG.
    EXPECT_EQ(uploads[0].pieces, 3);
    EXPECT_EQ(uploads[0].style, "JPEG");

    EXPECT_EQ(*recorded.messages,
        QStringList { Q("提交Fulgo图铃成功，请回复确认消息或发短信DGY" + order.downloadCode + "#12上行确认下载。") });
    // On success the window closes accepted and the progress panel is hidden again.
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_FALSE(window.ProgressPanel()->isVisible());
}

TEST_F(SendFlow, PortalModesSignOnUploadAndPlaceTheirOrder)
{
    struct Case {
        SendMode mode;
        const char* operation;
        int32_t cooperationId; // what the order carries
    };
    // Only PortalSSO gets id 12, which is set below; the other portal orders carry 0.
    const Case cases[] = {
        { SendMode::PortalSSO, "SendColorPicSSO", 12 },
        { SendMode::PortalHX, "SendColorPicHX", 0 },
        { SendMode::PortalMMS, "SendColorPicMMS", 0 },
    };
    const std::string file = MakeSendFile("ring.amr", 1500);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        ASSERT_TRUE(Sim().Reset());
        auto recorded = Window(c.mode, file);
        // As the component does: the id of SendMMS2 reaches modes "1" and "2" only.
        if (c.mode == SendMode::PortalSSO)
            recorded.window->SetCooperationId(12);
        EnterNumberAndCode(*recorded.window, c.mode);
        SendAndWaitForMessage(recorded);

        EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("提交Fulgo图铃成功，请注意接收消息") });
        const auto orders = Sim().Orders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].operation, c.operation);
        EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
        EXPECT_EQ(orders[0].cooperationId, c.cooperationId);
        // Each portal order follows a single pre-order made after sign-on, and the order's serial
        // number must equal that pre-order's sequence number.
        const auto preOrders = Sim().PreOrders();
        ASSERT_EQ(preOrders.size(), 1u);
        EXPECT_TRUE(preOrders[0].signedOn);
        EXPECT_EQ(orders[0].serialNo, preOrders[0].seqNo);
        ASSERT_TRUE(orders[0].serial.has_value());
        EXPECT_EQ(Sim().UploadedFile(*orders[0].serial), zelvora::test::ReadFile(file));
        EXPECT_FALSE(recorded.window->isVisible());
    }
}

TEST_F(SendFlow, AFailedUploadEndsInItsMessageAndLeavesTheWindowUsable)
{
    struct Case {
        const char* name;
        const char* control; // simulator switches; empty: none
        bool missingFile;
    };
    // Four upload faults on a 4000-byte file, which is four pieces, plus a missing file. Going by
    // the case names, fault_after counts the pieces answered normally first, so 1 hits the second
    // piece and 2 the third.
    const Case cases[] = {
        { "first piece refused", R"({"refuse":["AdvanceUpLoadFile"]})", false },
        { "second piece faulted", R"({"fault":"soap","fault_ops":["AdvanceUpLoadFile"],"fault_after":1})", false },
        { "connection dropped mid-upload", R"({"fault":"close","fault_ops":["AdvanceUpLoadFile"],"fault_after":1})", false },
        { "answer cut mid-body", R"({"fault":"close_mid_body","fault_ops":["AdvanceUpLoadFile"],"fault_after":2})", false },
        { "file cannot be opened", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Sim().Reset());
        // An empty control string leaves the simulator without switches.
        if (*c.control) {
            ASSERT_TRUE(Sim().Control(c.control));
        }
        // The missing-file case names a file in a fresh folder that is never written.
        const std::string file = c.missingFile ? (zelvora::test::MakeTempDir("gone") / "none.jpg").string()
                                               : MakeSendFile("photo.jpg", 4000);
        auto recorded = Window(SendMode::ConfirmCode, file);
        EnterNumberAndCode(*recorded.window, SendMode::ConfirmCode);
        SendAndWaitForMessage(recorded);

        // Every cause ends the same way: one message, state 5, only close enabled, the window
        // still open, and no order.
        EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("上传失败") });
        EXPECT_EQ(recorded.window->Workflow().State(), 5);
        EXPECT_TRUE(OnlyCloseEnabled(*recorded.window));
        EXPECT_TRUE(recorded.window->isVisible());
        EXPECT_FALSE(recorded.window->ProgressPanel()->isVisible());
        EXPECT_TRUE(Sim().Orders().empty());
        // Still usable: the close button ends it.
        Click(*recorded.window, 16004);
        EXPECT_FALSE(recorded.window->isVisible());
    }
}

TEST_F(SendFlow, ARefusedOrderLeavesTheWindowOpenInStateFive)
{
    // Only the SendColorPic order operation is refused.
    ASSERT_TRUE(Sim().Control(R"({"refuse":["SendColorPic"]})"));
    auto recorded = Window(SendMode::ConfirmCode, MakeSendFile("photo.gif", 700));
    EnterNumberAndCode(*recorded.window, SendMode::ConfirmCode);
    SendAndWaitForMessage(recorded);
    EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("发送彩信失败") });
    EXPECT_EQ(recorded.window->Workflow().State(), 5);
    EXPECT_TRUE(OnlyCloseEnabled(*recorded.window));
    EXPECT_TRUE(recorded.window->isVisible());
    // The status edit 16005 keeps its final text, ending in 0.
    EXPECT_EQ(static_cast<QLineEdit*>(recorded.window->Control(16005))->text(), QStringLiteral("发送消息结束 0"));
}

TEST_F(SendFlow, WrongInputIsToldAndTheWindowStaysWhereItWas)
{
    const std::string file = MakeSendFile("photo.png", 100);
    {
        SCOPED_TRACE("numbers with spaces or letters");
        // Spaces, a letter and an empty number are each rejected at the code request. The state
        // stays 0, and the simulator issues no code for the number.
        for (const char* number : { "138 1234 5678", "13a12345678", "" }) {
            auto recorded = Window(SendMode::ConfirmCode, file);
            Type(*recorded.window, 16003, number);
            Click(*recorded.window, 16007);
            EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("输入的手机号错误") }) << number;
            EXPECT_EQ(recorded.window->Workflow().State(), 0);
        }
        EXPECT_FALSE(Sim().SmsCode("13812345678").has_value());
    }
    {
        SCOPED_TRACE("wrong code");
        auto recorded = Window(SendMode::ConfirmCode, file);
        EnterNumberAndCode(*recorded.window, SendMode::ConfirmCode);
        // Replaces the real code with one that cannot match. Send is refused and the window stays
        // in state 1 with Send enabled for another try.
        Type(*recorded.window, 16002, "000000x");
        Click(*recorded.window, 16000);
        EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("输入的短信确认码不正确，请重新输入") });
        EXPECT_EQ(recorded.window->Workflow().State(), 1);
        EXPECT_TRUE(recorded.window->Control(16000)->isEnabled());
    }
    {
        SCOPED_TRACE("relative file reference");
        // A relative path is rejected when Send is pressed, before any upload.
        auto recorded = Window(SendMode::ConfirmCode, "photo.png");
        EnterNumberAndCode(*recorded.window, SendMode::ConfirmCode);
        Click(*recorded.window, 16000);
        EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("要发送的文件路径不对") });
        EXPECT_EQ(recorded.window->Workflow().State(), 1);
    }
    // The simulator is reset only in SetUp, so this one check covers all three blocks: none of
    // them reached an upload.
    EXPECT_TRUE(Sim().Uploads().empty());
}

TEST_F(SendFlow, CancelThroughTheProgressPanelStopsTheUploadAfterThePieceInFlight)
{
    // Each piece's answer takes a while, so the cancel lands while one is in flight.
    ASSERT_TRUE(Sim().Control(R"({"delay_ms":300,"delay_ops":["AdvanceUpLoadFile"]})"));
    // 10 KiB at 1024 bytes per piece is ten pieces, each answered after 300 ms, so the cancel
    // lands well before the last piece.
    auto recorded = Window(SendMode::ConfirmCode, MakeSendFile("photo.jpg", 10 * 1024));
    CSendWindow& window = *recorded.window;
    EnterNumberAndCode(window, SendMode::ConfirmCode);
    Click(window, 16000);
    // Send goes straight to state 4, the upload, with the panel shown.
    ASSERT_EQ(window.Workflow().State(), 4);
    ASSERT_TRUE(window.ProgressPanel()->isVisible());
    auto* status = static_cast<QLineEdit*>(window.Control(16005));
    // Waits for the status edit to show the upload's text, so that a piece is under way before the
    // cancel.
    ASSERT_TRUE(WaitUntil([&] { return status->text().startsWith(QStringLiteral("上传 ")); }));

    // The panel's close button cancels the upload. The window then ends as after any failed
    // upload: one message, state 5 and a hidden panel.
    window.ProgressPanel()->CloseButton()->click();
    ASSERT_TRUE(WaitUntil([&] { return !recorded.messages->isEmpty(); }));
    EXPECT_EQ(*recorded.messages, QStringList { QStringLiteral("上传失败") });
    EXPECT_EQ(window.Workflow().State(), 5);
    EXPECT_FALSE(window.ProgressPanel()->isVisible());
    // The panel no longer holds a callback into the ended upload.
    EXPECT_EQ(window.ProgressPanel()->Callback(), nullptr);
    const auto uploads = Sim().Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Fewer than all ten pieces reached the simulator, and no order followed.
    EXPECT_LT(uploads[0].pieces, 10);
    EXPECT_TRUE(Sim().Orders().empty());
}

TEST_F(SendFlow, ClosingTheWindowDuringAnUploadStopsItWithoutAMessage)
{
    // 20 KiB is 20 pieces at 200 ms each, so the upload is still running when the window closes.
    ASSERT_TRUE(Sim().Control(R"({"delay_ms":200,"delay_ops":["AdvanceUpLoadFile"]})"));
    auto recorded = Window(SendMode::ConfirmCode, MakeSendFile("photo.jpg", 20 * 1024));
    EnterNumberAndCode(*recorded.window, SendMode::ConfirmCode);
    Click(*recorded.window, 16000);
    ASSERT_EQ(recorded.window->Workflow().State(), 4);
    // Close is the one control state 4 leaves enabled; the window then goes away.
    Click(*recorded.window, 16004);
    // Destroys the window with the upload in flight. The message list survives because the hook
    // holds its own shared pointer to it.
    recorded.window.reset();
    // Closing is not a failure, so no message is recorded and no order is placed.
    EXPECT_TRUE(recorded.messages->isEmpty());
    EXPECT_TRUE(Sim().Orders().empty());
}

} // namespace
