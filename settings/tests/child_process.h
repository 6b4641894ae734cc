#pragma once

// Child processes for the tests that run readers and rewriters side by side.

#include <functional>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvora::settings::test {

// Runs `body` in a forked child whose exit code is body's result. The child leaves with
// _exit, so it never runs the parent's exit handlers (which remove the test folder).
inline pid_t SpawnChild(const std::function<int()>& body)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(body());
    return pid;
}

// The child's exit code, or 128 when it did not exit normally.
inline int WaitExitCode(pid_t pid)
{
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return 128;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

} // namespace zelvora::settings::test
