// The sending shell: its command lines, the download of a web address and the hand-over to
// the Send component, with the shell's windows replaced by a recorder where they would wait
// for a user.

#include "controls/transfer_button.h"
#include "outside/sending_shell/qt_shell_ui.h"
#include "outside/sending_shell/shell_arguments.h"
#include "outside/sending_shell/shell_run.h"
#include "outside/sending_shell/tests/loopback_http.h"
#include "platform/system/system.h"
#include "tests/support/test_env.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using namespace zelvora::sending_shell;
using zelvora::sending_shell::test::LoopbackAnswer;
using zelvora::sending_shell::test::LoopbackHttp;

// Each case pairs an argv with its expected parse, nullopt for refused lines; kind, source and
// cooperationId are compared separately.
TEST(ShellArguments, TakesTheThreeFormsOfItsCallers)
{
    struct Case {
        std::vector<std::string> args;
        std::optional<ShellArguments> expected;
    };
    const auto file = [](std::string path, std::optional<std::string> id = std::nullopt) {
        return ShellArguments { SourceKind::File, std::move(path), std::move(id) };
    };
    const auto web = [](std::string url) { return ShellArguments { SourceKind::WebAddress, std::move(url), {} }; };
    // Accepted: an empty id after -c is kept as an empty string, a blank argument after an address
    // is skipped, and -f with an address yields a web address. Refused: a lone line feed, -c
    // without a source, an unknown option, two sources, a repeated -c and an empty name after -f.
    const Case cases[] = {
        { { "-f", "/tmp/zelvora.jpg", "-c", "12" }, file("/tmp/zelvora.jpg", "12") },
        { { "-f", "/tmp/zelvora.jpg" }, file("/tmp/zelvora.jpg") },
        { { "-f", "/tmp/a b.amr", "-c", "" }, file("/tmp/a b.amr", "") },
        // The toolbar's form: the address and a line feed in one argument, or split off.
        { { "http://pics.example/a/cat.jpg\n" }, web("http://pics.example/a/cat.jpg") },
        { { "HTTPS://pics.example/ring.mp3", "\n" }, web("HTTPS://pics.example/ring.mp3") },
        { { "-f", "http://pics.example/x.gif", "-c", "3" },
            ShellArguments { SourceKind::WebAddress, "http://pics.example/x.gif", "3" } },
        { { "/tmp/lone.png" }, file("/tmp/lone.png") },
        { {}, std::nullopt },
        { { "\n" }, std::nullopt },
        { { "-f" }, std::nullopt },
        { { "-f", "/tmp/a.jpg", "-c" }, std::nullopt },
        { { "-c", "12" }, std::nullopt },
        { { "-x", "/tmp/a.jpg" }, std::nullopt },
        { { "-f", "/tmp/a.jpg", "/tmp/b.jpg" }, std::nullopt },
        { { "-f", "/tmp/a.jpg", "-c", "1", "-c", "2" }, std::nullopt },
        { { "-f", "" }, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        auto parsed = ParseShellArguments(c.args);
        ASSERT_EQ(parsed.has_value(), c.expected.has_value());
        if (parsed) {
            EXPECT_EQ(parsed->kind, c.expected->kind);
            EXPECT_EQ(parsed->source, c.expected->source);
            EXPECT_EQ(parsed->cooperationId, c.expected->cooperationId);
        }
    }
}

TEST(WebDownload, NamesTheLocalFileAfterTheAddressesLastSegment)
{
    // The name is the last path segment without query or fragment, e.g. "%E7%8C%AB photo.png"
    // becomes "_E7_8C_AB_photo.png" with each '%' and the space turned into '_'; dot segments, an
    // empty path or a path only inside the query fall back to "download".
    const std::pair<const char*, const char*> cases[] = {
        { "http://pics.example/a/cat.jpg", "/t/cat.jpg" },
        { "http://pics.example/a/cat.jpg?size=2#top", "/t/cat.jpg" },
        { "http://pics.example/a/%E7%8C%AB photo.png", "/t/_E7_8C_AB_photo.png" },
        { "http://pics.example/a/../..", "/t/download" },
        { "http://pics.example/", "/t/download" },
        { "http://pics.example", "/t/download" },
        { "http://pics.example?x=/y.jpg", "/t/download" },
    };
    for (const auto& [url, file] : cases)
        EXPECT_EQ(LocalFileFor(url, "/t/"), file) << url;
}

// Each test gets its own server and a fresh temporary folder for its targets.
class WebDownloadTest : public testing::Test {
protected:
    std::string Target(const std::string& name) { return (m_folder / name).string(); }

    LoopbackHttp m_server;
    std::filesystem::path m_folder = zelvora::test::MakeTempDir("downloads");
};

TEST_F(WebDownloadTest, FetchesTheWholeFileAndReportsProgress)
{
    // Each byte is i*13 truncated to a char, so the contents vary and a misplaced chunk would show
    // in the comparison.
    std::string bytes(300000, 'x');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 13);
    m_server.Serve("/big.jpg", { 200, bytes, 0, false });
    std::vector<int> reported;
    std::atomic<bool> stop { false };
    auto got = DownloadFile(m_server.Url("/big.jpg"), Target("big.jpg"), [&](int p) { reported.push_back(p); }, stop);
    ASSERT_EQ(got.outcome, DownloadOutcome::Done) << got.error;
    EXPECT_EQ(zelvora::test::ReadFile(Target("big.jpg")), bytes);
    // No "big.jpg.part" may be left beside the finished file.
    EXPECT_FALSE(std::filesystem::exists(Target("big.jpg.part")));
    ASSERT_FALSE(reported.empty());
    // Progress ends at 100 and never goes backwards.
    EXPECT_EQ(reported.back(), 100);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST_F(WebDownloadTest, FailuresAndStopsLeaveNoFileBehind)
{
    // /cut.jpg claims 90000 bytes but sends 5000 and closes; /stalled.jpg sends its headers and no
    // body.
    m_server.Serve("/cut.jpg", { 200, std::string(5000, 'c'), 90000, false });
    m_server.Serve("/denied.jpg", { 403, "no", 0, false });
    m_server.Serve("/stalled.jpg", { 200, "", 0, true });
    struct Case {
        std::string url;
        DownloadOutcome outcome;
        bool stopAtOnce;
    };
    // Failures cover a 404, a 403, a cut transfer, a refused port and an unsupported scheme; the
    // stalled case starts with stop already set, so it must end as Stopped rather than wait on the
    // server.
    const Case cases[] = {
        { m_server.Url("/missing.jpg"), DownloadOutcome::Failed, false },
        { m_server.Url("/denied.jpg"), DownloadOutcome::Failed, false },
        { m_server.Url("/cut.jpg"), DownloadOutcome::Failed, false },
        { "http://127.0.0.1:1/refused.jpg", DownloadOutcome::Failed, false },
        { "gopher://pics.example/a.jpg", DownloadOutcome::Failed, false },
        { m_server.Url("/stalled.jpg"), DownloadOutcome::Stopped, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::atomic<bool> stop { c.stopAtOnce };
        auto got = DownloadFile(c.url, Target("file.jpg"), {}, stop);
        EXPECT_EQ(got.outcome, c.outcome);
        // An error text comes with Failed and only with it.
        EXPECT_EQ(got.error.empty(), c.outcome != DownloadOutcome::Failed) << got.error;
        // The same target is reused in every case, so each one must leave neither the file nor its
        // .part.
        EXPECT_FALSE(std::filesystem::exists(Target("file.jpg")));
        EXPECT_FALSE(std::filesystem::exists(Target("file.jpg.part")));
    }
}

TEST_F(WebDownloadTest, TheProgressWindowsCloseButtonStopsADownload)
{
    m_server.Serve("/stalled.jpg", { 200, "", 0, true });
    QtShellUi ui;
    bool clicked = false;
    // Every 20 ms the timer looks for the visible progress window among the top-level widgets and
    // clicks its close button once; that reaches OnCancel, which sets the stop flag the stalled
    // download checks.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* panel = qobject_cast<CProcessDlg*>(top); panel && panel->isVisible() && !clicked) {
                EXPECT_EQ(panel->Message(), QStringLiteral("正在下载文件"));
                clicked = true;
                panel->CloseButton()->click();
            }
        }
    });
    timer.start(20);
    // Download blocks in the dialog's exec, so the timer fires inside that event loop.
    auto got = ui.Download(m_server.Url("/stalled.jpg"), Target("stalled.jpg"));
    EXPECT_TRUE(clicked);
    EXPECT_EQ(got.outcome, DownloadOutcome::Stopped);
    EXPECT_FALSE(std::filesystem::exists(Target("stalled.jpg")));
}

// Records the shell's messages; downloads without a window.
class RecordingUi final : public IShellUi {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    DownloadResult Download(const std::string& url, const std::string& file) override
    {
        // Keeps each target path so a test can see where a download was put.
        downloads.push_back(file);
        std::atomic<bool> stop { false };
        return DownloadFile(url, file, {}, stop);
    }
    std::vector<std::string> messages;
    std::vector<std::string> downloads;
};

TEST(ShellRun, EndsInAMessageAndItsExitStatusWhenItCannotSend)
{
    // No component is registered in this test's registry.
    LoopbackHttp server;
    // The cat.jpg case downloads successfully and only then fails to send, so its file stays in
    // the temporary directory.
    server.Serve("/cat.jpg", { 200, "jpeg bytes", 0, false });
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string messageStart;
    };
    // messageStart is a prefix: the download failure message goes on after the address with the
    // error, and the not-registered one with the step and the HRESULT description.
    const Case cases[] = {
        { {}, kShellBadCommandLine, kBadCommandLineText },
        { { "-f" }, kShellBadCommandLine, kBadCommandLineText },
        { { server.Url("/gone.jpg") + "\n" }, kShellDownloadFailed, kDownloadFailedText + server.Url("/gone.jpg") },
        { { "-f", "/tmp/zelvora.jpg", "-c", "12" }, kShellNotRegistered, kNotRegisteredText },
        { { server.Url("/cat.jpg") + "\n" }, kShellNotRegistered, kNotRegisteredText },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RecordingUi ui;
        EXPECT_EQ(RunShell(c.args, ui), c.status);
        ASSERT_EQ(ui.messages.size(), 1u);
        // Compares only the leading part of the single message shown.
        EXPECT_EQ(ui.messages[0].substr(0, c.messageStart.size()), c.messageStart);
    }
    // A file downloaded before a failed send is kept; a failed download leaves nothing under its
    // name.
    EXPECT_EQ(zelvora::test::ReadFile(zelvora::platform::TempDirectory() + "cat.jpg"), "jpeg bytes");
    EXPECT_FALSE(std::filesystem::exists(zelvora::platform::TempDirectory() + "gone.jpg"));
}

} // namespace
