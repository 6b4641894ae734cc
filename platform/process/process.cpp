#include "platform/process/process.h"

#include "platform/system/ascii.h"
#include "platform/system/system.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zelvora::platform {

namespace {

bool IsExecutableFile(const std::filesystem::path& file)
{
    struct stat st;
    return stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(file.c_str(), X_OK) == 0;
}

// The file itself, or, for "Name.exe", the native "Name" beside it.
std::optional<std::filesystem::path> ProgramAt(const std::filesystem::path& file)
{
    if (IsExecutableFile(file))
        return file;
    const auto name = file.filename().string();
    if (name.size() > 4 && ascii::EqualNoCase(std::string_view(name).substr(name.size() - 4), ".exe")) {
        auto native = file;
        native.replace_filename(name.substr(0, name.size() - 4));
        if (IsExecutableFile(native))
            return native;
    }
    return std::nullopt;
}

// What the two forked processes report through the pipe.
struct Report {
    int32_t kind;
    int32_t value;
};
constexpr int32_t kStarted = 1; // value: the program's process id
constexpr int32_t kFailed = 2; // value: errno of fork or exec

// Only async-signal-safe calls from here on: the caller may have threads.
[[noreturn]] void ExecInChild(const char* program, char* const* argv, int reportFd, int descriptorLimit)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // Ignored signals survive exec; the program should start with the defaults.
    struct sigaction defaults {};
    defaults.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP)
            sigaction(signal, &defaults, nullptr);
    }
    // Nothing but 0 to 2 reaches the program; the report pipe closes on exec by itself.
    if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        for (int fd = 3; fd < descriptorLimit; ++fd) {
            if (fd != reportFd)
                close(fd);
        }
    }
    execve(program, argv, environ);
    const Report failed { kFailed, errno };
    [[maybe_unused]] auto written = write(reportFd, &failed, sizeof failed);
    _exit(127);
}

// The pipe reaches end of file once the middle process has gone and the program has either
// been replaced by exec (close-on-exec) or reported its failure. Returns the program's process
// id, or -1 when it did not start.
int ReadReports(int fd)
{
    int pid = -1;
    bool failed = false;
    Report report {};
    for (;;) {
        const ssize_t got = read(fd, &report, sizeof report);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != static_cast<ssize_t>(sizeof report))
            break;
        if (report.kind == kStarted)
            pid = report.value;
        else
            failed = true;
    }
    return failed ? -1 : pid;
}

// Starts the program in a grandchild: the short-lived child in between is reaped here at
// once, so the program is adopted by init and never stays behind as a zombie of the caller,
// who does not wait for it. Returns its process id, or -1.
int SpawnDetached(const std::filesystem::path& program, const std::vector<std::string>& args)
{
    std::vector<char*> argv;
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    rlimit limit {};
    const int descriptorLimit
        = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < 65536 ? static_cast<int>(limit.rlim_cur) : 65536;

    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return -1;
    const pid_t middle = fork();
    if (middle < 0) {
        close(pipeFds[0]);
        close(pipeFds[1]);
        return -1;
    }
    if (middle == 0) {
        close(pipeFds[0]);
        const pid_t child = fork();
        if (child == 0)
            ExecInChild(program.c_str(), argv.data(), pipeFds[1], descriptorLimit);
        const Report report = child < 0 ? Report { kFailed, errno } : Report { kStarted, child };
        [[maybe_unused]] auto written = write(pipeFds[1], &report, sizeof report);
        _exit(0);
    }
    close(pipeFds[1]);
    const int pid = ReadReports(pipeFds[0]);
    close(pipeFds[0]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    return pid;
}

} // namespace

std::optional<std::filesystem::path> FindProgram(std::string_view program, const std::filesystem::path& ownDirectory)
{
    if (program.empty() || program.find('\0') != std::string_view::npos)
        return std::nullopt;
    if (program.find('/') != std::string_view::npos)
        return ProgramAt(std::filesystem::path(program));
    if (!ownDirectory.empty()) {
        if (auto found = ProgramAt(ownDirectory / program))
            return found;
    }
    const char* path = std::getenv("PATH");
    std::string_view folders = path ? path : "";
    while (!folders.empty()) {
        const auto end = folders.find(':');
        const auto folder = folders.substr(0, end);
        // An empty entry would mean the current directory; the caller's own directory has
        // already been searched, and the current one is not.
        if (!folder.empty()) {
            if (auto found = ProgramAt(std::filesystem::path(folder) / program))
                return found;
        }
        if (end == std::string_view::npos)
            break;
        folders.remove_prefix(end + 1);
    }
    return std::nullopt;
}

PosixProcessLauncher::PosixProcessLauncher(std::filesystem::path ownDirectory)
    : m_ownDirectory(ownDirectory.empty() ? std::filesystem::path(OwnDirectory()) : std::move(ownDirectory))
{
}

bool PosixProcessLauncher::Start(std::string_view commandLine)
{
    const auto argv = SplitCommandLine(commandLine);
    if (argv.empty())
        return false;
    const auto program = FindProgram(argv.front(), m_ownDirectory);
    if (!program)
        return false;
    m_lastPid = SpawnDetached(*program, argv);
    return m_lastPid > 0;
}

bool PosixProcessLauncher::OpenUrl(std::string_view url)
{
    // A leading '-' would be taken for an option of xdg-open.
    if (url.empty() || url.front() == '-' || url.find('\0') != std::string_view::npos)
        return false;
    const auto opener = FindProgram("xdg-open", {});
    if (!opener)
        return false;
    m_lastPid = SpawnDetached(*opener, { "xdg-open", std::string(url) });
    return m_lastPid > 0;
}

} // namespace zelvora::platform
