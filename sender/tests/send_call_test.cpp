// The Send component's call in-process, in a host without a Qt application object: the mode
// decides the window, the cooperation id reaches the window in modes "1" and "2" only, the
// file reference loses its quotation marks, and a QApplication exists for the call alone.

#include "sender/send_call.h"
#include "sender/send_window.h"
#include "sender/tests/sender_test_support.h"
#include "tests/support/provider_sim_process.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace zelvora::sender;
using zelvora::test::ProviderSimProcess;

struct Seen {
    bool hadApplication { false };
    std::string fileReference;
    int32_t cooperationId { -1 };
};

// Closes the window as soon as its modal run has started.
SendCallOptions Observe(Seen& seen)
{
    SendCallOptions options;
    options.beforeRun = [&seen](CSendWindow& window) {
        seen.hadApplication = qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
        seen.fileReference = window.Workflow().FileReference();
        seen.cooperationId = window.Workflow().CooperationId();
        QTimer::singleShot(0, &window, [&window] { window.reject(); });
    };
    return options;
}

class SendCall : public testing::Test {
protected:
    static void SetUpTestSuite() { s_sim = new ProviderSimProcess(); }
    static void TearDownTestSuite() { delete s_sim; }
    void SetUp() override
    {
        ASSERT_TRUE(s_sim->Reset());
        zelvora::sender::test::InstallSettings("[WebService]\nURL=" + s_sim->EndpointUrl() + "\n[Cooperation]\nID=7\n");
    }
    static inline ProviderSimProcess* s_sim = nullptr;
};

TEST_F(SendCall, RunsTheModesWindowWithTheIdOfModesOneAndTwo)
{
    struct Case {
        const char* mode;
        std::optional<std::string> cooperationId; // nullopt: SendMMS
        SendMode window;
        int32_t windowId;
    };
    const Case cases[] = {
        { "1", "12", SendMode::ConfirmCode, 12 },
        { "1", std::nullopt, SendMode::ConfirmCode, 7 },
        { "2", "12abc", SendMode::PortalSSO, 12 },
        { "2", "abc", SendMode::PortalSSO, 0 },
        { "3", "12", SendMode::PortalHX, 7 },
        { "4", "12", SendMode::PortalMMS, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.cooperationId.value_or("SendMMS"));
        ASSERT_TRUE(s_sim->Control(std::string(R"({"graph_mode":")") + c.mode + "\"}"));
        ASSERT_EQ(QCoreApplication::instance(), nullptr);
        Seen seen;
        EXPECT_EQ(RunSendCall("\"\"/tmp/zelvora.jpg\"", c.cooperationId, Observe(seen)), c.window);
        EXPECT_TRUE(seen.hadApplication);
        EXPECT_EQ(seen.fileReference, "/tmp/zelvora.jpg");
        EXPECT_EQ(seen.cooperationId, c.windowId);
        // The application made for the call is gone with it.
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
    }
}

TEST_F(SendCall, NoWindowRunsOffTheThreadOfTheHostsApplication)
{
    int argc = 1;
    char name[] = "host";
    char* argv[] = { name, nullptr };
    QApplication host(argc, argv);
    Seen seen;
    SendMode ran = SendMode::PortalMMS;
    std::thread other([&] { ran = RunSendCall("/tmp/zelvora.jpg", "12", Observe(seen)); });
    other.join();
    EXPECT_EQ(ran, SendMode::None);
    EXPECT_EQ(seen.cooperationId, -1);
    // The mode was asked all the same; only the window could not be run.
    int queries = 0;
    for (const auto& call : s_sim->Calls())
        queries += call.name == "GetGraphSendMode";
    EXPECT_EQ(queries, 1);
}

} // namespace
