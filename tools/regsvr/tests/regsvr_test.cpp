// regsvr and comcall end to end: register the sample server, call it by ProgID the way a web
// page's script does, unregister it.

#include "platform/com/tests/sample_interfaces.h"
#include "platform/registry/registry.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

// Passed to posix_spawn, so each child sees this test's environment, including the private
// registry it points to.
extern char** environ;

namespace {

namespace com = zelvora::platform::com;
using zelvora::platform::RegKey;
using zelvora::platform::Registry;
using zelvora::platform::RegResult;
using zelvora::platform::RegRoot;

// status stays -1 when the spawn or the wait fails, or when the child did not exit normally.
struct ProgramRun {
    // Only standard output is collected; the child's standard error goes to the test's own.
    int status { -1 };
    std::string output; // standard output
};

// Runs a program to its end (it inherits this test's private registry) and collects its output.
ProgramRun RunProgram(std::vector<std::string> args)
{
    ProgramRun run;
    // The child's standard output goes into this pipe.
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    // The child closes its copy of the read end so it holds only the write side.
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] must be a path, because posix_spawn does not search PATH.
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see end of file
    // and would block after the child exits. This also holds when the spawn failed, so read then
    // returns at once.
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t got = 0;
    // The output is drained before waitpid, so a child that writes more than the pipe holds cannot
    // block forever.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    if (spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.status = WEXITSTATUS(status);
    return run;
}

// The class counts as registered exactly when its CLSID key has an InprocServer32 subkey in the
// classes root.
bool ClassRegistered()
{
    RegKey key;
    return Registry::Default().OpenKey(RegRoot::ClassesRoot,
               "CLSID\\" + com::FormatGuid(zelvora::com_sample::kCounterClsid) + "\\InprocServer32", key)
        == RegResult::Success;
}

class RegsvrTools : public testing::Test {
protected:
    // Each test registers its own copy in a fresh directory. Because the module writes its own
    // path into the registry, m_module also appears in regsvr's output.
    void SetUp() override
    {
        // A private installation: the type library file is written next to the module.
        m_module = (zelvora::test::MakeTempDir("install") / "ComSample.so").string();
        std::filesystem::copy_file(ZELVORA_COM_SAMPLE_SERVER, m_module);
    }
    // Unregistering runs whatever the test's outcome, so a failed test leaves no registration
    // behind for the next one.
    void TearDown() override { RunProgram({ ZELVORA_REGSVR, "-u", m_module }); }

    std::string m_module;
};

TEST_F(RegsvrTools, RegisterCallByProgIdAndUnregister)
{
    ProgramRun registered = RunProgram({ ZELVORA_REGSVR, m_module });
    EXPECT_EQ(registered.status, 0);
    // The output must match regsvr's printf line exactly: entry name, absolute module path and the
    // described HRESULT.
    EXPECT_EQ(registered.output, "DllRegisterServer " + m_module + ": 0x00000000 S_OK\n");
    EXPECT_TRUE(ClassRegistered());

    auto note = (zelvora::test::MakeTempDir("out") / "note.txt").string();
    // "42" is decimal, so comcall passes it as an integer. The note file then shows the value the
    // component received.
    ProgramRun called = RunProgram({ ZELVORA_COMCALL, "ComSample.Counter", "Note", note, "42" });
    EXPECT_EQ(called.status, 0);
    EXPECT_EQ(called.output, "Note: 0x00000000 S_OK\n");
    EXPECT_EQ(zelvora::test::ReadFile(note), "counter:42");

    // By class id, and numbers given as text where the method wants text.
    ProgramRun byClassId = RunProgram({ ZELVORA_COMCALL, com::FormatGuid(zelvora::com_sample::kCounterClsid), "note", note, "7" });
    EXPECT_EQ(byClassId.status, 0) << byClassId.output;
    EXPECT_EQ(zelvora::test::ReadFile(note), "counter:7");

    ProgramRun unregistered = RunProgram({ ZELVORA_REGSVR, "-u", m_module });
    EXPECT_EQ(unregistered.status, 0);
    EXPECT_EQ(unregistered.output, "DllUnregisterServer " + m_module + ": 0x00000000 S_OK\n");
    EXPECT_FALSE(ClassRegistered());
    // Once unregistered, the ProgID no longer resolves, so comcall stops at its first step with
    // status 1.
    ProgramRun gone = RunProgram({ ZELVORA_COMCALL, "ComSample.Counter", "Note", note, "1" });
    EXPECT_EQ(gone.status, 1);
    EXPECT_EQ(gone.output, "CLSIDFromString: 0x800401F3 CO_E_CLASSSTRING\n");
}

TEST_F(RegsvrTools, ComcallReportsWrongCallsWithTheirStatus)
{
    ASSERT_EQ(RunProgram({ ZELVORA_REGSVR, m_module }).status, 0);
    auto note = (zelvora::test::MakeTempDir("out") / "note.txt").string();
    struct Case {
        std::vector<std::string> args;
        std::string output;
    };
    // Each case fails at a different step of comcall, and the printed line names that step and its
    // HRESULT. In the "many" case the text is not an integer, so it is passed as a string.
    const Case cases[] = {
        { { "ComSample.Counter", "Subtract", "1" }, "GetIDsOfNames: 0x80020006 DISP_E_UNKNOWNNAME\n" },
        { { "ComSample.Counter", "Note", note }, "Note: 0x8002000E DISP_E_BADPARAMCOUNT\n" },
        { { "ComSample.Counter", "Note", note, "many" }, "Note: 0x80020005 DISP_E_TYPEMISMATCH\n" },
        { { "ComSample.Counter", "Note", "", "1" }, "Note: 0x80070057 E_INVALIDARG\n" },
        { { "ComSample.Counter", "Configure", "x" }, "Configure: 0x80020008 DISP_E_BADVARTYPE\n" },
        { { "ComSample.Greedy", "Add", "1" }, "CoCreateInstance: 0x8007000E E_OUTOFMEMORY\n" },
        { { "{5B0C7E10-3F6A}", "Add", "1" }, "CLSIDFromString: 0x800401F3 CO_E_CLASSSTRING\n" },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { ZELVORA_COMCALL };
        args.insert(args.end(), c.args.begin(), c.args.end());
        ProgramRun run = RunProgram(args);
        EXPECT_EQ(run.status, 1) << c.output;
        EXPECT_EQ(run.output, c.output);
    }
    // Every case failed before the component wrote anything, so the note file was never created.
    EXPECT_FALSE(std::filesystem::exists(note));
    // A PROGID without a METHOD is a command-line error, status 2.
    EXPECT_EQ(RunProgram({ ZELVORA_COMCALL, "ComSample.Counter" }).status, 2);
}

TEST_F(RegsvrTools, RegsvrExitStatusTellsWhatWentWrong)
{
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    // From the top, the cases are: no module; "-u" with no module; an option other than -u; a
    // second module; a path that does not exist; a directory, which fails the regular-file test;
    // and a module lacking the entry point, for registering and unregistering alike.
    const Case cases[] = {
        { {}, 1 },
        { { "-u" }, 1 },
        { { "-x", "ComSample.so" }, 1 },
        { { m_module, m_module }, 1 },
        { { (zelvora::test::MakeTempDir("none") / "Missing.so").string() }, 3 },
        { { zelvora::test::MakeTempDir("folder").string() }, 3 },
        { { ZELVORA_COM_NO_EXPORTS }, 4 },
        { { "-u", ZELVORA_COM_NO_EXPORTS }, 4 },
    };
    for (const auto& c : cases) {
        std::vector<std::string> args { ZELVORA_REGSVR };
        args.insert(args.end(), c.args.begin(), c.args.end());
        // The failure message names the case by its last argument.
        EXPECT_EQ(RunProgram(args).status, c.status) << (c.args.empty() ? "" : c.args.back());
    }
    // No case reached a successful DllRegisterServer, so the class must still be absent.
    EXPECT_FALSE(ClassRegistered());
}

TEST_F(RegsvrTools, RegsvrReportsAFailingEntryPoint)
{
    // A store that is not a registry makes every writer refuse.
    const char* file = std::getenv("ZELVORA_REGISTRY");
    // The test relies on the environment naming the registry store file.
    ASSERT_NE(file, nullptr);
    std::string saved = std::filesystem::exists(file) ? zelvora::test::ReadFile(file) : std::string();
    zelvora::test::WriteFile(file, "this is not a registry file\n");
    ProgramRun run = RunProgram({ ZELVORA_REGSVR, m_module });
    // The store is restored before the expectations run, so a failing check cannot leave a broken
    // store for later tests.
    zelvora::test::WriteFile(file, saved);
    EXPECT_EQ(run.status, 5);
    // Status 5 means the module loaded and its entry point ran but returned a failure, whose
    // HRESULT is printed.
    EXPECT_NE(run.output.find(": 0x8007000D"), std::string::npos) << run.output;
}

} // namespace
