// The sending shell hands files to the real Send component (Corvane.so, registered with regsvr
// into this test's registry), which runs its send window against the provider simulator; a
// timer plays the user on that window.

#include "outside/sending_shell/shell_run.h"
#include "outside/sending_shell/tests/loopback_http.h"
#include "sender/tests/sender_test_support.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

// Declared for posix_spawn, which takes the environment to hand the child; the child gets this
// process's own.
extern char** environ;

namespace {

using namespace zelvora::sending_shell;
using zelvora::test::ProviderSimProcess;

constexpr const char* kNumber = "13712345678";

// Records messages instead of showing them, and downloads with no progress callback and a stop
// flag that is never set.
class RecordingUi final : public IShellUi {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    DownloadResult Download(const std::string& url, const std::string& file) override
    {
        std::atomic<bool> stop { false };
        return DownloadFile(url, file, {}, stop);
    }
    std::vector<std::string> messages;
};

class ShellSend : public testing::Test {
protected:
    void SetUp() override
    {
        // ZELVORA_REGSVR and ZELVORA_CORVANE_MODULE are paths fixed at build time; without regsvr
        // these tests are skipped.
        if (!std::filesystem::exists(ZELVORA_REGSVR))
            GTEST_SKIP() << "regsvr is not part of this build";
        // The module is copied into a fresh temporary install folder and registered from there, so
        // CallSendComponent can resolve Corvane.Send.
        const auto module = zelvora::test::MakeTempDir("install") / "Corvane.so";
        std::filesystem::copy_file(ZELVORA_CORVANE_MODULE, module);
        std::string regsvr = ZELVORA_REGSVR;
        std::string path = module.string();
        char* argv[] = { regsvr.data(), path.data(), nullptr };
        pid_t pid = -1;
        int status = -1;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environ), 0);
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Points the sender at the simulator's endpoint and configures cooperation id 7, which the
        // web-address test expects when no -c is given.
        zelvora::sender::test::InstallSettings(
            "[WebService]\nURL=" + m_sim.EndpointUrl() + "\n[Cooperation]\nID=7\n");
    }

    ProviderSimProcess m_sim;
};

TEST_F(ShellSend, AFileAndAnIdGoThroughTheSendWindowToTheOrder)
{
    const std::string file = zelvora::sender::test::MakeSendFile("zelvora.jpg", 5000);
    zelvora::sender::test::SendWindowUser user(m_sim, kNumber, false);
    RecordingUi ui;
    EXPECT_EQ(RunShell({ "-f", file, "-c", "12" }, ui), kShellDone);
    EXPECT_TRUE(ui.messages.empty());

    const auto orders = m_sim.Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
    // The 12 given after -c reaches the order, not the configured 7.
    EXPECT_EQ(orders[0].cooperationId, 12);
    EXPECT_EQ(orders[0].password, m_sim.SmsCode(kNumber));
    ASSERT_TRUE(orders[0].serial.has_value());
    EXPECT_EQ(m_sim.UploadedFile(*orders[0].serial), zelvora::test::ReadFile(file));
    // Exactly one message, whose text embeds the order's download code and the cooperation id 12.
    EXPECT_EQ(user.messages,
        QStringList { QString::fromStdString(
            "提交Fulgo图铃成功，请回复确认消息或发短信DGY" + orders[0].downloadCode + "#12上行确认下载。") });
}

TEST_F(ShellSend, AWebAddressIsDownloadedFirstAndSentWithTheConfiguredId)
{
    zelvora::sending_shell::test::LoopbackHttp server;
    // 2222 bytes counting down from 255 and wrapping, so every byte value occurs and a text-mode
    // or truncated copy would differ.
    std::string bytes(2222, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(255 - i % 256);
    server.Serve("/pics/ring.amr", { 200, bytes, 0, false });
    // Sets the simulator's modes before the send; the test then expects the upload style "ARM" for
    // this .amr file.
    ASSERT_TRUE(m_sim.Control(R"({"audio_mode":"1","graph_mode":"5"})"));
    zelvora::sender::test::SendWindowUser user(m_sim, kNumber, false);
    RecordingUi ui;
    // The toolbar form: the address with a trailing line feed as one argument.
    EXPECT_EQ(RunShell({ server.Url("/pics/ring.amr") + "\n" }, ui), kShellDone);

    const auto orders = m_sim.Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cooperationId, 7);
    ASSERT_TRUE(orders[0].serial.has_value());
    EXPECT_EQ(m_sim.UploadedFile(*orders[0].serial), bytes);
    const auto uploads = m_sim.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].style, "ARM");
    EXPECT_EQ(user.messages.size(), 1);
}

} // namespace
