/*
 * Checks SplitCommandLine against a table of command lines, then FindProgram's search order with
 * shell-script stubs in two temporary directories. The ProgramSearch fixture rewrites PATH before
 * each test and puts the saved value back after it, so no test depends on the machine's PATH.
 */
#include "platform/process/process.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelvora::platform {
namespace {

using Args = std::vector<std::string>;

// Each case gives a line and the argv it must split into. In arguments, backslashes before a quote
// halve and a quote inside quotes doubled as "" gives a literal quote while quoting goes on. For
// example, `a\\\\"b c"` has four backslashes before the quote, which give two, and the quote then
// opens `b c`.
TEST(CommandLine, SplitsByTheWindowsRules)
{
    const struct {
        std::string line;
        Args argv;
    } cases[] = {
        { "Courivo.exe -f \"/tmp/zelvora temp/zelvora.jpg\" -c 1234",
            { "Courivo.exe", "-f", "/tmp/zelvora temp/zelvora.jpg", "-c", "1234" } },
        { "\"/opt/my apps/Tavolin.exe\" -f \"/tmp/a b.jpg\"", { "/opt/my apps/Tavolin.exe", "-f", "/tmp/a b.jpg" } },
        // Arguments: backslashes are literal unless they come before a quote.
        { R"(p "abc" d e)", { "p", "abc", "d", "e" } },
        { R"(p a\\b d"e f"g h)", { "p", R"(a\\b)", "de fg", "h" } },
        { R"(p a\\\"b c d)", { "p", R"(a\"b)", "c", "d" } },
        { R"(p a\\\\"b c" d e)", { "p", R"(a\\b c)", "d", "e" } },
        { R"(p a"b"" c d)", { "p", R"(ab" c d)" } },
        { R"(p "C:\dir\\" next)", { "p", R"(C:\dir\)", "next" } },
        { R"(p "" x "")", { "p", "", "x", "" } },
        { "p \"unbalanced quote  runs on", { "p", "unbalanced quote  runs on" } },
        // The program token: quotes only group, backslashes always literal.
        { R"("C:\dir\" x)", { R"(C:\dir\)", "x" } },
        { R"(a\"b c" d)", { R"(a\b c)", "d" } },
        { "\"unbalanced program -f x", { "unbalanced program -f x" } },
        { "\"\" x", { "", "x" } },
        // Blanks: spaces, tabs and the toolbar's trailing line feed.
        { "  \tp\t\ta  b  ", { "p", "a", "b" } },
        { "\"/opt/zelvora/Courivo\" http://example.com/a.jpg\n", { "/opt/zelvora/Courivo", "http://example.com/a.jpg" } },
        { "p \"a\nb\"", { "p", "a\nb" } },
        // A NUL ends the text, as it ends a C string.
        { std::string("p a\0b c", 7), { "p", "a" } },
        { "", {} },
        { " \t\n", {} },
    };
    // The line goes into the failure message so a failing case can be found in the table.
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.line), c.argv) << c.line;
}

// Gives each test an own directory and a directory on PATH, plus a helper that writes executable
// or plain stubs into them.
class ProgramSearch : public testing::Test {
protected:
    void SetUp() override
    {
        // An unset PATH is saved as an empty string, so TearDown leaves PATH set but empty rather
        // than unset.
        m_savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        // The leading colon adds an empty PATH entry and /nonexistent adds a missing directory;
        // the tests still expect programs found in m_onPath.
        setenv("PATH", (":" + m_onPath.string() + ":/nonexistent").c_str(), 1);
    }
    void TearDown() override { setenv("PATH", m_savedPath.c_str(), 1); }

    // Writes a "#!/bin/sh" stub and applies `mode`; the default 0755 makes it executable, 0644
    // does not. It returns the path so a test can compare it with FindProgram's result.
    static std::filesystem::path Program(const std::filesystem::path& file, mode_t mode = 0755)
    {
        test::WriteFile(file, "#!/bin/sh\n");
        chmod(file.c_str(), mode);
        return file;
    }

    std::filesystem::path m_own { test::MakeTempDir("own") };
    std::filesystem::path m_onPath { test::MakeTempDir("path") };
    std::string m_savedPath;
};

// Only the PATH copy exists at first, so it is found; once the own directory has one, that one
// wins for "Courivo.exe", "Courivo.EXE" and "Courivo". An empty own directory falls back to PATH.
TEST_F(ProgramSearch, OwnDirectoryComesBeforePath)
{
    Program(m_onPath / "Courivo");
    EXPECT_EQ(FindProgram("Courivo.exe", m_own), m_onPath / "Courivo");
    Program(m_own / "Courivo");
    EXPECT_EQ(FindProgram("Courivo.exe", m_own), m_own / "Courivo");
    EXPECT_EQ(FindProgram("Courivo.EXE", m_own), m_own / "Courivo");
    EXPECT_EQ(FindProgram("Courivo", m_own), m_own / "Courivo");
    EXPECT_EQ(FindProgram("Courivo.exe", {}), m_onPath / "Courivo");
}

// With both "Update" and "Update.exe" present, the name as given is preferred to the one with
// ".exe" dropped.
TEST_F(ProgramSearch, AnExactNameWinsOverTheNativeOne)
{
    Program(m_own / "Update");
    Program(m_own / "Update.exe");
    EXPECT_EQ(FindProgram("Update.exe", m_own), m_own / "Update.exe");
}

// A name with a directory part is not searched: it resolves in that directory, with ".exe" dropped
// if needed, and a missing one gives nullopt even though m_onPath is given.
TEST_F(ProgramSearch, PathsAreTakenAsTheyAre)
{
    Program(m_own / "Tavolin");
    Program(m_onPath / "Tavolin");
    EXPECT_EQ(FindProgram((m_own / "Tavolin.exe").string(), {}), m_own / "Tavolin");
    EXPECT_EQ(FindProgram((m_own / "Tavolin").string(), {}), m_own / "Tavolin");
    EXPECT_EQ(FindProgram((m_own / "Melodra.exe").string(), m_onPath), std::nullopt);
}

// A non-executable file, directories (one named like a program), missing names, an empty name and
// a bare ".exe" all give nullopt.
TEST_F(ProgramSearch, OnlyExecutableFilesCount)
{
    Program(m_own / "plain", 0644);
    std::filesystem::create_directories(m_own / "folder");
    std::filesystem::create_directories(m_own / "dir.exe");
    const char* names[] = { "plain", "folder", "dir.exe", "missing", "missing.exe", "", ".exe" };
    for (const char* name : names)
        EXPECT_EQ(FindProgram(name, m_own), std::nullopt) << name;
    // The four-byte name with an embedded zero gives nullopt instead of being looked up as "sh".
    EXPECT_EQ(FindProgram(std::string("sh\0x", 4), m_own), std::nullopt);
}

} // namespace
} // namespace zelvora::platform
