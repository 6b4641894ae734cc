// The send workflow in the portal modes "2" to "4": against the provider simulator's portal
// pages on loopback, and with recorded pages for content no honest portal sends.

#include "sender/logic/send_texts.h"
#include "sender/logic/send_workflow.h"
#include "sender/logic/tests/fakes.h"
#include "sender/logic/tests/sim_fixture.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace zelvora::sender {
namespace {

using platform::InternetOutcome;
using platform::InternetPage;
using test::FakeSendView;
using test::PageOf;
using test::RecordedInternetSession;
using zelvora::test::MakeTempDir;
using zelvora::test::WriteFile;

// This number is also spelled out literally in the expected sign-on URLs and in the "unserved"
// control below.
constexpr const char* kSender = "13800000000";
constexpr const char* kFriend = "13900000000";

// One row of the simulator's pre-order records.
struct PreOrder {
    std::string msisdn;
    std::string seq;
    bool imageFetched { false };
    bool signedOn { false };
    // Sign-on tries against this pre-order; a refused try followed by an accepted one counts 2.
    int attempts { 0 };
    std::string friendNumber;
};

// Each test drives a workflow against the shared simulator s_sim through a FakeSendView, with a
// fresh file in its own temporary directory as the file reference.
class PortalFlowTest : public test::SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        m_dir = MakeTempDir("portal");
        m_file = (m_dir / "ring.amr").string();
        // 3000 bytes is larger than the default pieceSize of 1024 that Settings leaves in place.
        WriteFile(m_file, std::string(3000, 'r'));
    }

    SendSettings Settings() const
    {
        SendSettings settings;
        // Both the web service and the portal's sign-on host point at the simulator, so the host
        // lookup and every portal page stay on loopback.
        settings.serviceUrl = s_sim->EndpointUrl();
        settings.portal.signOnHost = s_sim->BaseUrl();
        return settings;
    }

    std::unique_ptr<SendWorkflow> Make(
        SendMode mode, std::unique_ptr<platform::IInternetSession> session = {})
    {
        SendWorkflowParts parts;
        // An empty session leaves the workflow to create its real session, which then talks to the
        // simulator.
        parts.session = std::move(session);
        parts.uploader = std::make_unique<Uploader>(UploaderOptions { {}, m_dir });
        auto workflow = std::make_unique<SendWorkflow>(mode, Settings(), m_view, std::move(parts));
        workflow->SetFileReference(m_file);
        // Puts the view in state 0, as the window does once its widgets exist.
        workflow->ApplyControls();
        return workflow;
    }

    std::vector<PreOrder> PreOrders() const
    {
        std::vector<PreOrder> rows;
        // Each tab-separated row is read by column: 1 number, 2 sequence, 5 image fetched, 6
        // signed on, 7 attempts, 8 friend number.
        std::istringstream lines(s_sim->Get("/_sim/portal").body);
        std::string line;
        while (std::getline(lines, line)) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');)
                f.push_back(field);
            // For example, a row whose friend column is empty gives only 8 fields; padding to 9
            // keeps the read of f[8] in range, and it reads as empty.
            f.resize(std::max<size_t>(f.size(), 9)); // getline drops an empty last field
            rows.push_back({ f[1], f[2], f[5] == "1", f[6] == "1", std::atoi(f[7].c_str()), f[8] });
        }
        return rows;
    }

    // Targets of the portal pages the simulator saw, in order.
    std::vector<std::string> PortalTargets() const
    {
        std::vector<std::string> targets;
        for (const auto& call : s_sim->Calls()) {
            // Only calls the simulator tagged "portal" are kept; web service calls are skipped.
            if (call.kind == "portal")
                targets.push_back(call.target);
        }
        return targets;
    }

    void RequestCode(SendWorkflow& workflow, const std::string& receiver = "")
    {
        m_view.fields.sender = kSender;
        m_view.fields.receiver = receiver;
        workflow.OnCodeRequest();
    }

    std::filesystem::path m_dir;
    std::string m_file;
    FakeSendView m_view;
};

TEST_F(PortalFlowTest, EachPortalModeSignsOnUploadsAndOrders)
{
    const struct {
        SendMode mode;
        PortalParameterSet set;
        std::string operation;
    } cases[] = {
        { SendMode::PortalSSO, PortalParameterSet::B, "SendColorPicSSO" },
        { SendMode::PortalHX, PortalParameterSet::A, "SendColorPicHX" },
        { SendMode::PortalMMS, PortalParameterSet::A, "SendColorPicMMS" },
    };
    // Each case resets the simulator and the view and builds a new workflow, so the call, order
    // and pre-order counts start at zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        ASSERT_TRUE(s_sim->Reset());
        m_view.Reset();
        auto workflow = Make(c.mode);
        RequestCode(*workflow);
        // Printing the messages shows the reason if the code request did not reach state 1.
        ASSERT_EQ(workflow->State(), 1) << ::testing::PrintToString(m_view.messages);
        EXPECT_EQ(m_view.events.back(), "focus:Code");
        EXPECT_EQ(workflow->PortalBase(), s_sim->BaseUrl());
        ASSERT_FALSE(workflow->SequenceNo().empty());
        const std::string preOrder
            = BuildPreOrderUrl(c.set, Settings().portal, "", kSender, workflow->SequenceNo());
        const auto targets = PortalTargets();
        // A code request reads exactly two portal pages: the pre-order page, then the verification
        // image.
        ASSERT_EQ(targets.size(), 2u);
        EXPECT_EQ(targets[0], preOrder);
        EXPECT_EQ(targets[1].rfind("/generateVerifyImg?.pa=", 0), 0u);
        EXPECT_EQ(workflow->SignOnUrl().rfind(s_sim->BaseUrl() + "/sso/login?", 0), 0u)
            << workflow->SignOnUrl();
        // With an empty receiver, the sign-on form asks for the message to go to the sender.
        EXPECT_TRUE(workflow->SignOnUrl().ends_with("&MSISDN=13800000000&needSend2Self=true"));

        const auto password = s_sim->PortalPassword(kSender);
        ASSERT_TRUE(password);
        m_view.fields.code = *password;
        workflow->OnSend();
        ASSERT_EQ(workflow->State(), 4) << ::testing::PrintToString(m_view.messages);
        // Pump plays the window's thread, handling the messages the upload posts until the window
        // closes or a message box appears.
        ASSERT_TRUE(m_view.Pump(*workflow, [&] { return m_view.closed || !m_view.messages.empty(); }));
        EXPECT_EQ(m_view.messages, std::vector<std::string> { "提交Fulgo图铃成功，请注意接收消息" });
        const auto orders = s_sim->Orders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].operation, c.operation);
        EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
        // The order carries the sequence number the workflow obtained while finding the portal.
        EXPECT_EQ(orders[0].serialNo, workflow->SequenceNo());
        EXPECT_EQ(orders[0].password, *password);
        const auto preOrders = PreOrders();
        ASSERT_EQ(preOrders.size(), 1u);
        EXPECT_TRUE(preOrders[0].imageFetched);
        EXPECT_TRUE(preOrders[0].signedOn);
    }
}

TEST_F(PortalFlowTest, ARefusedSignOnRebuildsTheFormForTheFriend)
{
    auto workflow = Make(SendMode::PortalHX);
    RequestCode(*workflow, kFriend);
    ASSERT_EQ(workflow->State(), 1);
    EXPECT_TRUE(workflow->SignOnUrl().ends_with("&needSend2Self=true"))
        << "the first form asks for the sender alone";

    // The portal refuses this code, so the workflow rebuilds the sign-on form with the receiver
    // from the edit.
    m_view.fields.code = "wrong";
    workflow->OnSend();
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "输入的短信确认码不正确，请重新输入" });
    EXPECT_EQ(m_view.events.back(), "focus:Code");
    EXPECT_EQ(workflow->State(), 1);
    EXPECT_EQ(workflow->SignOnUrl().rfind(s_sim->BaseUrl() + "/sso/login?", 0), 0u) << workflow->SignOnUrl();
    EXPECT_TRUE(workflow->SignOnUrl().ends_with(
        "&MSISDN=13800000000&needSend2Friend=true&strFriendMSISDN=13900000000"));
    const auto targets = PortalTargets();
    // The refused attempt itself still went out with the first, send-to-self form.
    EXPECT_NE(targets.back().find("&needSend2Self=true&password=wrong&imgCode="), std::string::npos)
        << targets.back();

    m_view.fields.code = *s_sim->PortalPassword(kSender);
    workflow->OnSend();
    ASSERT_EQ(workflow->State(), 4) << ::testing::PrintToString(m_view.messages);
    ASSERT_TRUE(m_view.Pump(*workflow, [&] { return m_view.closed; }));
    const auto preOrders = PreOrders();
    ASSERT_EQ(preOrders.size(), 1u);
    // Both attempts ran against the same pre-order record.
    EXPECT_EQ(preOrders[0].attempts, 2);
    EXPECT_EQ(preOrders[0].friendNumber, kFriend);
    EXPECT_EQ(s_sim->Orders().at(0).receiver, kFriend);
}

TEST_F(PortalFlowTest, SignOnAnswersThatAreNeitherRefusedNorAcceptedEndTheSession)
{
    for (const std::string verdict : { "title_first", "unknown" }) {
        SCOPED_TRACE(verdict);
        ASSERT_TRUE(s_sim->Reset());
        m_view.Reset();
        auto workflow = Make(SendMode::PortalMMS);
        RequestCode(*workflow);
        ASSERT_EQ(workflow->State(), 1);
        // Switched on after the code request, so only the sign-on answer is affected.
        ASSERT_TRUE(s_sim->Control(R"({"portal_signon":")" + verdict + R"("})"));
        m_view.fields.code = "123456";
        workflow->OnSend();
        EXPECT_EQ(m_view.messages, std::vector<std::string> { "未知的问题" });
        EXPECT_EQ(workflow->State(), 1);
        // The session stays closed: a second try fails without reaching the portal.
        const size_t before = PortalTargets().size();
        workflow->OnSend();
        EXPECT_EQ(PortalTargets().size(), before);
        ASSERT_EQ(m_view.messages.size(), 2u);
        // The second attempt's failure names the address it could not read.
        EXPECT_NE(m_view.messages[1].find(" 读取地址出错URI= " + s_sim->BaseUrl() + "/myhttputils"),
            std::string::npos)
            << m_view.messages[1];
    }
}

TEST_F(PortalFlowTest, CodeRequestFailures)
{
    const struct {
        const char* what;
        std::string control;
        std::vector<std::string> messages; // a trailing "..." matches any rest
        int state;
    } cases[] = {
        { "number not served", R"({"unserved":["13800000000"]})", { "不支持的手机号" }, 0 },
        { "GetHostName fails", R"({"fault":"soap","fault_ops":["GetHostName"]})", { "不支持的手机号" }, 0 },
        { "no form action", R"({"portal_form_action":false})", {}, 0 },
        { "pre-order page unreachable", R"({"portal_fault":"close","portal_fault_pages":["pressoorder"]})",
            { "发送确认码错误..." }, 0 },
        { "verification image unreachable",
            R"({"portal_fault":"close","portal_fault_pages":["generateVerifyImg"]})", { "发送确认码错误..." },
            0 },
        { "pre-order page an error page",
            R"({"portal_fault":"html500","portal_fault_pages":["pressoorder"]})", {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(s_sim->Reset());
        ASSERT_TRUE(s_sim->Control(c.control));
        m_view.Reset();
        auto workflow = Make(SendMode::PortalSSO);
        RequestCode(*workflow);
        EXPECT_EQ(workflow->State(), c.state);
        ASSERT_EQ(m_view.messages.size(), c.messages.size()) << ::testing::PrintToString(m_view.messages);
        for (size_t i = 0; i < c.messages.size(); ++i) {
            const std::string& expected = c.messages[i];
            if (expected.ends_with("...")) {
                const std::string prefix = expected.substr(0, expected.size() - 3);
                // For "..." cases the message must start with the prefix and carry the failed
                // page's address on the simulator.
                EXPECT_EQ(m_view.messages[i].rfind(prefix, 0), 0u) << m_view.messages[i];
                EXPECT_NE(
                    m_view.messages[i].find(" 读取地址出错URI= " + s_sim->BaseUrl() + "/"), std::string::npos)
                    << m_view.messages[i];
            } else {
                EXPECT_EQ(m_view.messages[i], expected);
            }
        }
        if (!c.messages.empty())
            EXPECT_EQ(m_view.events.back(), "focus:Sender");
    }
}

TEST_F(PortalFlowTest, AMissingImageCodeIsSentEmpty)
{
    // The simulator's pre-order page then carries no image code, and its sign-on does not check
    // one.
    ASSERT_TRUE(s_sim->Control(R"({"portal_image_code":false,"portal_check_image_code":false})"));
    auto workflow = Make(SendMode::PortalSSO);
    RequestCode(*workflow);
    ASSERT_EQ(workflow->State(), 1);
    m_view.fields.code = *s_sim->PortalPassword(kSender);
    workflow->OnSend();
    EXPECT_EQ(workflow->State(), 4) << ::testing::PrintToString(m_view.messages);
    // The missing image code still appears in the sign-on request, as an empty parameter.
    EXPECT_TRUE(PortalTargets().back().ends_with("&imgCode=")) << PortalTargets().back();
    ASSERT_TRUE(m_view.Pump(*workflow, [&] { return m_view.closed; }));
}

TEST_F(PortalFlowTest, ASignOnPageThatCannotBeReadIsReportedWithItsAddress)
{
    auto workflow = Make(SendMode::PortalHX);
    RequestCode(*workflow);
    ASSERT_EQ(workflow->State(), 1);
    // The fault is switched on after the code request, so only the sign-on page fails.
    ASSERT_TRUE(s_sim->Control(R"({"portal_fault":"close","portal_fault_pages":["signon"]})"));
    m_view.fields.code = "123456";
    workflow->OnSend();
    ASSERT_EQ(m_view.messages.size(), 1u);
    const std::string& message = m_view.messages[0];
    EXPECT_NE(message.find(" 读取地址出错URI= " + workflow->SignOnUrl() + "&password=123456&imgCode="),
        std::string::npos)
        << message;
    // The address marker must not open the message, because the failure's own text comes first.
    EXPECT_NE(message.rfind(" 读取地址出错URI= "), 0u) << "the failure's own text comes first";
    EXPECT_EQ(m_view.events.back(), "focus:Code");
    EXPECT_EQ(workflow->State(), 1);
}

TEST_F(PortalFlowTest, SendRechecksTheNumberAndTheFileBeforeThePortal)
{
    auto workflow = Make(SendMode::PortalSSO);
    RequestCode(*workflow);
    ASSERT_EQ(workflow->State(), 1);
    const size_t before = PortalTargets().size();
    // A relative path fails the file check while the sender is still valid; the invalid sender
    // after it sends the workflow back to state 0.
    workflow->SetFileReference("relative.amr");
    workflow->OnSend();
    EXPECT_EQ(m_view.messages.back(), "要发送的文件路径不对");
    EXPECT_EQ(workflow->State(), 1);
    m_view.fields.sender = "12345";
    workflow->OnSend();
    EXPECT_EQ(m_view.messages.back(), "输入的手机号错误");
    EXPECT_EQ(workflow->State(), 0);
    // Neither rejected send reached the portal.
    EXPECT_EQ(PortalTargets().size(), before);
}

// Recorded pages: what a hostile or broken portal might send.
TEST_F(PortalFlowTest, HostilePreOrderPagesChangeNothing)
{
    const std::string pages[] = {
        R"(<form action="@evil.example/steal?">)", R"x(<form action="/sso/login?x=1" onsubmit="steal()">)x",
        "<form action=\"/" + std::string(5000, 'a') + "\">",
        R"(<form action="/sso">)", // no closing: the marker needs a quotation mark and '>'
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.substr(0, 60));
        m_view.Reset();
        auto session = std::make_unique<RecordedInternetSession>();
        // The fourth case is replaced by an action that has neither a closing quotation mark nor
        // '>'.
        session->Add("/pressoorder", PageOf(page == pages[3] ? R"(<form action="/sso)" : page));
        auto* recorded = session.get();
        auto workflow = Make(SendMode::PortalHX, std::move(session));
        RequestCode(*workflow);
        EXPECT_EQ(workflow->State(), 0);
        EXPECT_TRUE(m_view.messages.empty());
        EXPECT_TRUE(workflow->SignOnUrl().empty());
        // Only the pre-order page was requested: no image, no form, no message, and state 0.
        EXPECT_EQ(recorded->requests.size(), 1u);
    }
}

TEST_F(PortalFlowTest, AnUnsafeVerificationImageIsNotRequested)
{
    auto session = std::make_unique<RecordedInternetSession>();
    // The image source contains a space; the image is skipped, but the form is still built from
    // the action.
    session->Add(
        "/pressoorder", PageOf(R"(<form action="/sso/login?T=1"><img src="/generateVerifyImg?.pa=a b">)"));
    auto* recorded = session.get();
    auto workflow = Make(SendMode::PortalHX, std::move(session));
    RequestCode(*workflow);
    EXPECT_EQ(workflow->State(), 1);
    EXPECT_EQ(recorded->requests.size(), 1u);
    EXPECT_EQ(
        workflow->SignOnUrl(), s_sim->BaseUrl() + "/sso/login?T=1&MSISDN=13800000000&needSend2Self=true");
}

TEST_F(PortalFlowTest, APageThatCannotBeOpenedGivesTheBareMessages)
{
    auto session = std::make_unique<RecordedInternetSession>();
    session->Add("/pressoorder", { InternetOutcome::NotOpened, {}, "bad URL" });
    auto workflow = Make(SendMode::PortalMMS, std::move(session));
    RequestCode(*workflow);
    // An unopenable page gives the bare message, without the address suffix the "..." cases
    // expect.
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "发送确认码错误" });

    m_view.Reset();
    session = std::make_unique<RecordedInternetSession>();
    session->Add("/pressoorder", PageOf(R"(<form action="/sso/login?T=1">)"));
    session->Add("/myhttputils", { InternetOutcome::NotOpened, {}, "bad URL" });
    session->Add("/sso/login", { InternetOutcome::NotOpened, {}, "bad URL" });
    auto* recorded = session.get();
    // Reassigning destroys the first workflow before this one is used.
    workflow = Make(SendMode::PortalMMS, std::move(session));
    RequestCode(*workflow);
    ASSERT_EQ(workflow->State(), 1);
    m_view.fields.code = "123456";
    workflow->OnSend();
    EXPECT_EQ(m_view.messages, std::vector<std::string> { "要发送的文件路径不对" });
    EXPECT_EQ(m_view.events.back(), "focus:Sender");
    // The last request was still the sign-on attempt, carrying the entered code and an empty image
    // code.
    EXPECT_TRUE(recorded->requests.back().ends_with("&password=123456&imgCode="));
}

} // namespace
} // namespace zelvora::sender
