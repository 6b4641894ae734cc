/*
 * Starts the argv recorder through PosixProcessLauncher and reads the record it leaves, checking
 * which file ran, the argv it received and which descriptors it inherited. The fixture puts
 * m_onPath first on PATH and points ZELVORA_ARGV_FILE at a temporary file, and TearDown restores
 * both. The started program is not the test's child, which the tests confirm through waitpid.
 * WaitForExit therefore waits on a pidfd.
 */
#include "platform/process/process.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvora::platform {
namespace {

// A pid of -1 means no complete record was read.
struct Recorded {
    int pid { -1 };
    std::string program;
    std::vector<int> descriptors;
    std::vector<std::string> argv;
};

// Waits for a process that is not our child to end (a pidfd becomes readable on exit).
void WaitForExit(int pid)
{
    const int fd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
        return; // already gone
    pollfd entry { fd, POLLIN, 0 };
    // Waits up to 60000 ms; the result is ignored, so a timeout falls through to reading whatever
    // record exists.
    poll(&entry, 1, 60000);
    close(fd);
}

// Parses three newline-ended lines (pid, program path, space-separated descriptors), then
// zero-terminated arguments. With fewer than three line feeds it returns the default record, whose
// pid of -1 fails the check in WaitForRecord.
Recorded ReadRecord(const std::filesystem::path& file)
{
    Recorded record;
    const auto text = test::ReadFile(file);
    const auto first = text.find('\n');
    const auto second = text.find('\n', first + 1);
    const auto third = text.find('\n', second + 1);
    if (third == std::string::npos)
        return record;
    record.pid = std::stoi(text.substr(0, first));
    record.program = text.substr(first + 1, second - first - 1);
    std::istringstream fds(text.substr(second + 1, third - second - 1));
    for (int fd; fds >> fd;)
        record.descriptors.push_back(fd);
    // Sorted so the comparison does not depend on the order /proc lists descriptors in.
    std::sort(record.descriptors.begin(), record.descriptors.end());
    std::string_view args = std::string_view(text).substr(third + 1);
    while (!args.empty()) {
        const auto end = args.find('\0');
        record.argv.emplace_back(args.substr(0, end));
        // Drops the argument and its zero; a last piece without a zero is taken whole and ends the
        // loop.
        args.remove_prefix(end == std::string_view::npos ? args.size() : end + 1);
    }
    return record;
}

class ProcessStart : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // Prepended, so a program in m_onPath (such as the xdg-open copy) wins over the system's,
        // while the rest of PATH stays usable.
        setenv("PATH", (m_onPath.string() + ":" + m_savedPath).c_str(), 1);
        // Without this variable the recorder exits with 2 and writes nothing.
        setenv("ZELVORA_ARGV_FILE", m_record.c_str(), 1);
    }
    void TearDown() override
    {
        setenv("PATH", m_savedPath.c_str(), 1);
        unsetenv("ZELVORA_ARGV_FILE");
    }

    // Overwrites, so the same name can be installed again.
    static void InstallRecorder(const std::filesystem::path& as)
    {
        std::filesystem::copy_file(ZELVORA_ARGV_RECORDER, as, std::filesystem::copy_options::overwrite_existing);
    }

    // The recorder renames its file into place only when complete, so once the process has exited
    // the record is whole or absent.
    Recorded WaitForRecord(int pid)
    {
        WaitForExit(pid);
        auto record = ReadRecord(m_record);
        EXPECT_EQ(record.pid, pid);
        return record;
    }

    // The directory names contain spaces, so every path handed to the launcher must survive
    // quoting.
    std::filesystem::path m_own { test::MakeTempDir("own dir") };
    std::filesystem::path m_onPath { test::MakeTempDir("on path") };
    std::filesystem::path m_record { test::MakeTempDir("record") / "argv" };
    std::string m_savedPath;
};

TEST_F(ProcessStart, ChildReceivesQuotedPathsWithSpacesAsSingleArguments)
{
    InstallRecorder(m_own / "Courivo");
    InstallRecorder(m_onPath / "Courivo");
    // A descriptor the caller forgot to mark close-on-exec must not reach the child.
    const int leaked = open("/dev/null", O_RDONLY);
    // Opened without O_CLOEXEC and numbered above stdio, so it would be inherited unless the
    // launcher closes it.
    ASSERT_GE(leaked, 3);

    PosixProcessLauncher launcher(m_own);
    const auto jpeg = (m_own / "zelvora temp" / "zelvora.jpg").string();
    ASSERT_TRUE(launcher.Start("Courivo.exe -f \"" + jpeg + "\" -c 1234"));
    // Closed only after Start, so it was open while the child was being started.
    close(leaked);
    const auto record = WaitForRecord(launcher.LastPid());

    EXPECT_EQ(record.program, (m_own / "Courivo").string()); // own directory before PATH
    EXPECT_EQ(record.argv, (std::vector<std::string> { "Courivo.exe", "-f", jpeg, "-c", "1234" }));
    // Only stdio arrives; the recorder leaves out the descriptor of its own /proc listing.
    EXPECT_EQ(record.descriptors, (std::vector<int> { 0, 1, 2 }));
    // The caller has no child left behind to reap.
    errno = 0;
    // waitpid(-1, WNOHANG) gives -1 with ECHILD only when the caller has no children at all, not
    // even exited ones.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(ProcessStart, QuotedProgramPathWithSpaces)
{
    InstallRecorder(m_own / "Tavolin");
    // The own directory is m_onPath here, but the quoted program has a directory part, so no
    // search happens.
    PosixProcessLauncher launcher(m_onPath);
    const auto program = (m_own / "Tavolin.exe").string();
    // argv[0] keeps the text as written, ".exe" included, while the file run is Tavolin; `\"`
    // inside the quoted argument gives a literal quote.
    ASSERT_TRUE(launcher.Start("\"" + program + "\" -f \"/tmp/a \\\"b\\\".png\" -c 7"));
    const auto record = WaitForRecord(launcher.LastPid());
    EXPECT_EQ(record.program, (m_own / "Tavolin").string());
    EXPECT_EQ(record.argv, (std::vector<std::string> { program, "-f", "/tmp/a \"b\".png", "-c", "7" }));
}

TEST_F(ProcessStart, FailsWhenTheProgramCannotBeStarted)
{
    // Executable but not startable: its interpreter does not exist.
    test::WriteFile(m_own / "Broken", "#!/nonexistent/interpreter\n");
    // Owner may execute it, so only the exec itself fails.
    std::filesystem::permissions(m_own / "Broken", std::filesystem::perms::owner_all);
    PosixProcessLauncher launcher(m_own);
    // Empty and blank lines, a missing program, an empty program token, the broken interpreter and
    // an unbalanced quote naming no file must each fail and leave LastPid at -1.
    const char* lines[] = { "", "   ", "Missing.exe -f x", "\"\" -f x", "Broken", "\"unbalanced" };
    for (const char* line : lines) {
        EXPECT_FALSE(launcher.Start(line)) << line;
        EXPECT_EQ(launcher.LastPid(), -1) << line;
    }
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

TEST_F(ProcessStart, OpenUrlHandsTheAddressToTheDesktopOpener)
{
    InstallRecorder(m_onPath / "xdg-open");
    PosixProcessLauncher launcher(m_own);
    // Quotes, spaces and '&' must reach the opener as one unchanged argument.
    const std::string url = "http://zelvora.example/?f=37&x=\"a b\"";
    ASSERT_TRUE(launcher.OpenUrl(url));
    const auto record = WaitForRecord(launcher.LastPid());
    EXPECT_EQ(record.argv, (std::vector<std::string> { "xdg-open", url }));

    EXPECT_FALSE(launcher.OpenUrl(""));
    // An address starting with '-' is refused, like an empty one.
    EXPECT_FALSE(launcher.OpenUrl("--manual"));
    // PATH now holds only m_own, which has no xdg-open, so the opener cannot be found.
    setenv("PATH", m_own.c_str(), 1);
    EXPECT_FALSE(launcher.OpenUrl(url));
}

} // namespace
} // namespace zelvora::platform
