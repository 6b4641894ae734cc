// The send workflow in the confirmation-code mode, with a fake window and the real provider
// simulator on loopback.

#include "sender/logic/send_texts.h"
#include "sender/logic/send_workflow.h"
#include "sender/logic/tests/fakes.h"
#include "sender/logic/tests/sim_fixture.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <thread>

namespace zelvora::sender {
namespace {

using test::FakeSendView;
using zelvora::test::MakeTempDir;
using zelvora::test::ProviderSimProcess;
using zelvora::test::WriteFile;

// A valid sender number, and also the expected receiver whenever the receiver field is left empty.
constexpr const char* kSender = "13800000000";

// Drives SendWorkflow against the shared provider simulator through a FakeSendView that records
// fields, messages, events and queued private messages. Each test gets a fresh temporary directory
// holding a picture file.
class SendWorkflowTest : public test::SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        m_dir = MakeTempDir("workflow");
        m_file = (m_dir / "zelvora.jpg").string();
        // The file is 2500 bytes so that a piece size of 1000 splits it into three pieces (1000,
        // 1000, 500).
        WriteFile(m_file, std::string(2500, 'p'));
    }

    // Points the service at the simulator; every other field keeps its SendSettings default.
    SendSettings Settings() const
    {
        SendSettings settings;
        settings.serviceUrl = s_sim->EndpointUrl();
        return settings;
    }

    // The uploader is rooted at the test directory. Setting the file and applying the controls
    // before returning leaves the view in state 0.
    std::unique_ptr<SendWorkflow> Make(SendSettings settings, SendMode mode = SendMode::ConfirmCode)
    {
        SendWorkflowParts parts;
        parts.uploader = std::make_unique<Uploader>(UploaderOptions { {}, m_dir });
        auto workflow = std::make_unique<SendWorkflow>(mode, std::move(settings), m_view, std::move(parts));
        workflow->SetFileReference(m_file);
        workflow->ApplyControls();
        return workflow;
    }
    std::unique_ptr<SendWorkflow> Make() { return Make(Settings()); }

    // Code request and code check with the code the service sent: state 4, upload posted.
    void RequestAndCheckCode(SendWorkflow& workflow)
    {
        // The helper passes the code the simulator sent to the sender, as a user would type it. An
        // ASSERT failure here only leaves the helper, so callers keep running after it.
        m_view.fields.sender = kSender;
        workflow.OnCodeRequest();
        ASSERT_EQ(workflow.State(), 1) << ::testing::PrintToString(m_view.messages);
        const auto code = s_sim->SmsCode(kSender);
        ASSERT_TRUE(code);
        m_view.fields.code = *code;
        workflow.OnSend();
        ASSERT_EQ(workflow.State(), 4) << ::testing::PrintToString(m_view.messages);
    }

    // Feeds queued messages to the workflow until the view closes or shows a message, and returns
    // Pump's result, which the callers assert is true.
    bool RunToTheEnd(SendWorkflow& workflow)
    {
        return m_view.Pump(workflow, [&] { return m_view.closed || !m_view.messages.empty(); });
    }

    std::filesystem::path m_dir;
    std::string m_file;
    FakeSendView m_view;
};

TEST_F(SendWorkflowTest, SendsAFileFromCodeRequestToOrder)
{
    auto workflow = Make();
    EXPECT_EQ(m_view.state, 0);
    // The answer to a user message differs between state 0 and the later states.
    EXPECT_EQ(workflow->AnswerUserMessage(), kUserMessageAnswerInState0);
    RequestAndCheckCode(*workflow);
    EXPECT_EQ(m_view.fields.receiver, kSender) << "the empty receiver becomes the sender";
    EXPECT_EQ(workflow->AnswerUserMessage(), kUserMessageAnswerOtherwise);
    EXPECT_TRUE(m_view.panelShown);
    ASSERT_TRUE(RunToTheEnd(*workflow));

    // Expects exactly one upload and one order. The order names the upload by its id, carries the
    // SMS code as its password and has cooperation id 0 by default.
    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    const auto uploads = s_sim->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(orders[0].operation, "SendColorPic");
    EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
    EXPECT_EQ(orders[0].sender, kSender);
    EXPECT_EQ(orders[0].receiver, kSender);
    EXPECT_EQ(orders[0].password, s_sim->SmsCode(kSender));
    EXPECT_EQ(orders[0].serial, uploads[0].id);
    EXPECT_EQ(orders[0].serialNo, "") << "mode 1 sends an empty sequence number, not a null one";
    EXPECT_EQ(orders[0].cooperationId, 0);
    EXPECT_EQ(uploads[0].size, 2500u);
    EXPECT_EQ(workflow->UploadId(), uploads[0].id);

    // The success message embeds the download code the simulator assigned to the order.
    EXPECT_EQ(m_view.messages,
        std::vector<std::string> {
            "提交Fulgo图铃成功，请回复确认消息或发短信DGY" + orders[0].downloadCode + "上行确认下载。" });
    EXPECT_TRUE(m_view.closed);
    EXPECT_FALSE(m_view.panelShown);
    EXPECT_EQ(m_view.progressTexts,
        (std::vector<std::string> { "验证输入资料", "开始上传", "上传结束", "发送彩信" }));
    EXPECT_EQ(m_view.status, "发送消息结束 1");
    // The window hides before the message and closes after it.
    const auto& events = m_view.events;
    // Gives the position of the first matching event. An absent event maps to events.size(), so it
    // sorts after every event that is present.
    const auto at = [&](const std::string& event) {
        return std::find(events.begin(), events.end(), event) - events.begin();
    };
    // Progress reaches 100 before the upload-ended text appears.
    EXPECT_LT(at("progress:100"), at("text:上传结束"));
    EXPECT_LT(at("hide window"), at("message:" + m_view.messages[0]));
    EXPECT_LT(at("message:" + m_view.messages[0]), at("close"));
}

TEST_F(SendWorkflowTest, TheCooperationIdFollowsTheCodeFromTwoOn)
{
    // Ids 0 and 1 add nothing to the message, while from 2 on "#" and the id follow the download
    // code. The order carries the id in every case.
    const std::pair<int32_t, std::string> cases[] = { { 0, "" }, { 1, "" }, { 2, "#2" }, { 7, "#7" } };
    for (const auto& [id, suffix] : cases) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(s_sim->Reset());
        // The view keeps its state across loop rounds, so it is reset along with the simulator.
        m_view.Reset();
        auto workflow = Make();
        workflow->SetCooperationId(id);
        RequestAndCheckCode(*workflow);
        ASSERT_TRUE(RunToTheEnd(*workflow));
        const auto orders = s_sim->Orders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].cooperationId, id);
        EXPECT_EQ(m_view.messages,
            std::vector<std::string> { "提交Fulgo图铃成功，请回复确认消息或发短信DGY" + orders[0].downloadCode
                + suffix + "上行确认下载。" });
    }
}

TEST_F(SendWorkflowTest, TheConfiguredCooperationIdAndPieceSizeApply)
{
    SendSettings settings = Settings();
    settings.cooperationId = 12;
    // 1000-byte pieces on the 2500-byte file should give three pieces, and the configured id 12
    // shows up in the order and in the message.
    settings.pieceSize = 1000;
    auto workflow = Make(settings);
    RequestAndCheckCode(*workflow);
    ASSERT_TRUE(RunToTheEnd(*workflow));
    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cooperationId, 12);
    EXPECT_EQ(s_sim->Uploads()[0].pieces, 3);
    EXPECT_NE(m_view.messages.at(0).find("#12上行"), std::string::npos);
}

TEST_F(SendWorkflowTest, CodeRequestRefusesBadNumbersAndServiceFailures)
{
    // Each case names the field that should get focus. The first three fail local checks before
    // any call; the last two reach the service and fail there.
    const struct {
        const char* what;
        std::string sender;
        std::string receiver;
        std::string control; // simulator switches
        std::string message;
        std::string focus;
        bool reachesService;
    } cases[] = {
        { "sender too short", "1381234567", "", "", "输入的手机号错误", "Sender", false },
        { "sender with letters", "138abc45678", "", "", "输入的手机号错误", "Sender", false },
        { "receiver not a number", kSender, "15812345678", "", "不支持的手机号", "Receiver", false },
        { "code refused", kSender, "", R"({"refuse":["SendConfirmCode"]})", "发送确认码错误", "Sender",
            true },
        { "service fault", kSender, "", R"({"fault":"soap"})", "发送确认码错误", "Sender", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s_sim->Reset());
        if (!c.control.empty())
            ASSERT_TRUE(s_sim->Control(c.control));
        m_view.Reset();
        auto workflow = Make();
        m_view.fields.sender = c.sender;
        m_view.fields.receiver = c.receiver;
        workflow->OnCodeRequest();
        EXPECT_EQ(m_view.messages, std::vector<std::string> { c.message });
        // Focus moving to the field at fault is the last view event.
        EXPECT_EQ(m_view.events.back(), "focus:" + c.focus);
        EXPECT_EQ(workflow->State(), 0);
        EXPECT_EQ(s_sim->Calls().empty(), !c.reachesService);
    }
}

TEST_F(SendWorkflowTest, AnUnreachableServiceReadsAsARefusal)
{
    SendSettings settings = Settings();
    // An empty service URL makes the code request fail, and the user sees the same message as for
    // a refusal.
    settings.serviceUrl = "";
    auto workflow = Make(settings);
    m_view.fields.sender = kSender;
    workflow->OnCodeRequest();
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "发送确认码错误" });
}

TEST_F(SendWorkflowTest, SendChecksTheNumberTheFileAndTheCode)
{
    // Starting from state 1, each case breaks one input. A bad sender drops back to state 0, while
    // a relative file or a wrong code stays in state 1. In every case nothing is queued and no
    // upload starts.
    const struct {
        const char* what;
        std::string sender;
        std::string code;
        std::string file;
        std::string message;
        std::string focus;
        int state;
    } cases[] = {
        { "sender changed to a bad number", "1380000000", "x", "", "输入的手机号错误", "Sender", 0 },
        { "relative file", kSender, "x", "zelvora.jpg", "要发送的文件路径不对", "Sender", 1 },
        { "wrong code", kSender, "000000x", "", "输入的短信确认码不正确，请重新输入", "Code", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s_sim->Reset());
        m_view.Reset();
        auto workflow = Make();
        m_view.fields.sender = kSender;
        workflow->OnCodeRequest();
        ASSERT_EQ(workflow->State(), 1);
        // An empty file field keeps the valid file that Make set.
        if (!c.file.empty())
            workflow->SetFileReference(c.file);
        m_view.fields.sender = c.sender;
        m_view.fields.code = c.code;
        workflow->OnSend();
        EXPECT_EQ(m_view.messages, std::vector<std::string> { c.message });
        EXPECT_EQ(m_view.events.back(), "focus:" + c.focus);
        EXPECT_EQ(workflow->State(), c.state);
        EXPECT_EQ(m_view.state, c.state);
        EXPECT_TRUE(m_view.Queued().empty());
        EXPECT_TRUE(s_sim->Uploads().empty());
    }
}

TEST_F(SendWorkflowTest, AFailedUploadTellsTheUserAndLeavesOnlyClose)
{
    auto workflow = Make();
    // An absolute path that does not exist passes the send checks, so the upload itself fails. The
    // window stays open in state 5 with only Close enabled.
    workflow->SetFileReference((m_dir / "gone.jpg").string());
    RequestAndCheckCode(*workflow);
    ASSERT_TRUE(RunToTheEnd(*workflow));
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "上传失败" });
    EXPECT_FALSE(m_view.panelShown);
    EXPECT_FALSE(m_view.closed);
    EXPECT_EQ(workflow->State(), 5);
    EXPECT_EQ(m_view.status, "上传结束");
    EXPECT_TRUE(s_sim->Orders().empty());
    for (const auto& control : m_view.controls)
        EXPECT_EQ(control.enabled, control.id == ControlId::Close);
}

TEST_F(SendWorkflowTest, ARefusedOrderLeavesTheWindowOpenInState5)
{
    // The simulator refuses the order, so the upload part of the flow runs but the final step
    // fails.
    ASSERT_TRUE(s_sim->Control(R"({"refuse":["SendColorPic"]})"));
    auto workflow = Make();
    RequestAndCheckCode(*workflow);
    ASSERT_TRUE(RunToTheEnd(*workflow));
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "发送彩信失败" });
    EXPECT_FALSE(m_view.closed);
    EXPECT_FALSE(m_view.panelShown);
    EXPECT_EQ(workflow->State(), 5);
    EXPECT_EQ(m_view.status, "发送消息结束 0");
    // A repeated order message places no second order.
    workflow->HandleMessage(PrivateMessage::PlaceOrder);
    // Counts SendColorPic calls across the whole run: there is still only one, and no second
    // message was shown.
    const auto calls = s_sim->Calls();
    EXPECT_EQ(std::count_if(
                  calls.begin(), calls.end(), [](const auto& call) { return call.name == "SendColorPic"; }),
        1);
    EXPECT_EQ(m_view.messages.size(), 1u);
}

TEST_F(SendWorkflowTest, CancellingTheProgressPanelStopsTheUpload)
{
    // Each AdvanceUpLoadFile call is delayed by one second, leaving time to cancel while a piece
    // is in flight.
    ASSERT_TRUE(s_sim->Control(R"({"delay_ms":1000,"delay_ops":["AdvanceUpLoadFile"]})"));
    auto workflow = Make();
    RequestAndCheckCode(*workflow);
    // Delivers the queued message that starts the upload thread.
    m_view.PumpPending(*workflow); // starts the upload
    const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
    // Polls until the simulator has seen a piece request, failing if test::kDeadline passes first.
    while (s_sim->Calls().back().name != "AdvanceUpLoadFile") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Cancelling disconnects at once, as the last event shows; the thread then reports a failed
    // upload.
    workflow->OnProgressCancel();
    EXPECT_EQ(m_view.events.back(), "disconnect");
    ASSERT_TRUE(RunToTheEnd(*workflow));
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "上传失败" });
    EXPECT_EQ(workflow->State(), 5);
    EXPECT_TRUE(s_sim->Orders().empty());
}

TEST_F(SendWorkflowTest, ClosingDuringTheUploadWaitsForTheThread)
{
    // The shorter delay keeps the upload running at the moment the workflow is destroyed.
    ASSERT_TRUE(s_sim->Control(R"({"delay_ms":200,"delay_ops":["AdvanceUpLoadFile"]})"));
    auto workflow = Make();
    RequestAndCheckCode(*workflow);
    m_view.PumpPending(*workflow);
    // Destroying the workflow mid-upload waits for the upload thread, so the thread's final
    // UploadEnded report ends up as the last entry in the view's queue.
    workflow.reset();
    // The thread's last report arrived before the workflow went away.
    const auto queued = m_view.Queued();
    ASSERT_FALSE(queued.empty());
    EXPECT_EQ(queued.back(), PrivateMessage::UploadEnded);
}

TEST_F(SendWorkflowTest, BackAndLeavingTheSenderEditNeedNoService)
{
    auto workflow = Make();
    m_view.fields.sender = kSender;
    // Leaving the sender field copies the sender into an empty receiver and leaves a filled one
    // untouched.
    workflow->OnSenderEditLeft();
    EXPECT_EQ(m_view.fields.receiver, kSender);
    m_view.fields.receiver = "13900000000";
    workflow->OnSenderEditLeft();
    EXPECT_EQ(m_view.fields.receiver, "13900000000");

    workflow->OnCodeRequest();
    ASSERT_EQ(workflow->State(), 1);
    const size_t calls = s_sim->Calls().size();
    // Back returns to state 0 and focuses the sender field, with no service call and no message.
    workflow->OnBack();
    EXPECT_EQ(workflow->State(), 0);
    EXPECT_EQ(m_view.state, 0);
    EXPECT_EQ(m_view.events.back(), "focus:Sender");
    EXPECT_EQ(s_sim->Calls().size(), calls);
    EXPECT_TRUE(m_view.messages.empty());
}

} // namespace
} // namespace zelvora::sender
