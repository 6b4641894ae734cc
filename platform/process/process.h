#pragma once

// Starting programs from a Windows-style command-line text.
//
// The text is split into argv by the Windows rules: blanks separate arguments; double quotes
// group (and are removed); 2n backslashes before a quote give n backslashes and the quote
// acts; 2n+1 backslashes before a quote give n backslashes and a literal quote; backslashes
// elsewhere are literal; "" inside a quoted run is a literal quote; an unbalanced quote runs
// to the end of the text. The program token is looked up in the caller's own directory first,
// then on PATH; a trailing ".exe" finds the native program without it. The child inherits no
// descriptors beyond 0 to 2, and the caller never waits for it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::platform {

std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The executable a program token names: a path with a '/' is taken as it is (".exe" dropped
// when only the native program exists); a bare name is searched in ownDirectory (unless it is
// empty), then PATH. Only executable regular files count.
std::optional<std::filesystem::path> FindProgram(std::string_view program,
    const std::filesystem::path& ownDirectory);

// The seam window and component code start programs through; tests substitute a recorder.
class IProcessLauncher {
public:
    virtual ~IProcessLauncher() = default;
    // Starts the program of a command line without waiting. False when it cannot be started.
    virtual bool Start(std::string_view commandLine) = 0;
    // The shell's "open" verb for a web address (xdg-open). False when it cannot be started.
    virtual bool OpenUrl(std::string_view url) = 0;
};

class PosixProcessLauncher final : public IProcessLauncher {
public:
    // ownDirectory defaults to the running program's own directory.
    explicit PosixProcessLauncher(std::filesystem::path ownDirectory = {});
    bool Start(std::string_view commandLine) override;
    bool OpenUrl(std::string_view url) override;

    // The process id of the last program started (for tests that wait for the child).
    int LastPid() const { return m_lastPid; }

private:
    std::filesystem::path m_ownDirectory;
    int m_lastPid { -1 };
};

} // namespace zelvora::platform
