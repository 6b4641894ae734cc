/*
 * Tests the zelvora-settings tool end to end by running the staged binary through the shell and
 * capturing its exit code, standard output and standard error. Registry values are read back
 * through Registry, and scrambled files are checked by an independent Python script. One test
 * compares the raw store file before and after a batch of refused commands. The last test confirms
 * that the settings readers find an installation set up by the tool.
 */
#include "platform/registry/registry.h"
#include "settings/installation_settings.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <vector>

using zelvora::platform::RegKey;
using zelvora::platform::Registry;
using zelvora::platform::RegResult;
using zelvora::platform::RegRoot;
using zelvora::test::MakeTempDir;
using zelvora::test::ReadFile;
using zelvora::test::WriteFile;

namespace {

// exitCode stays -1 when the command was ended by a signal or otherwise did not exit normally.
struct Outcome {
    int exitCode { -1 };
    std::string out;
    std::string err;
};

// Wraps text in single quotes for /bin/sh, writing each embedded quote as '\''. For example, it's
// becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// std::system runs the words through the shell. Both streams are redirected into files in a fresh
// directory and read back after the command exits.
Outcome RunCommand(const std::vector<std::string>& words)
{
    const auto dir = MakeTempDir("run");
    std::string command;
    for (const auto& word : words)
        command += Quote(word) + " ";
    command += ">" + Quote((dir / "out").string()) + " 2>" + Quote((dir / "err").string());
    const int status = std::system(command.c_str());
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(dir / "out"), ReadFile(dir / "err") };
}

Outcome Tool(std::vector<std::string> args)
{
    // The tool is always run from the staging directory, never looked up on PATH.
    args.insert(args.begin(), (zelvora::test::StageDir() / "zelvora-settings").string());
    return RunCommand(args);
}

// The independent check of the stored form, in Python.
Outcome CheckScrambled(const std::filesystem::path& stored, const std::string& plain)
{
    // The expected plain text goes to a file so the script can compare it with what it recovers
    // from the stored file.
    const auto plainFile = MakeTempDir("expected") / "plain";
    WriteFile(plainFile, plain);
    const auto script = zelvora::test::SourceDir() / "tools/settings_admin/tests/check_scrambled.py";
    return RunCommand({ zelvora::test::PythonExecutable(), script.string(), stored.string(), plainFile.string() });
}

// The two distinct placeholders tell a missing key from a missing value in a failing expectation.
std::string RegistryValue(const std::string& name)
{
    RegKey key;
    if (Registry::Default().OpenKey(RegRoot::LocalMachine, "software\\zelvora", key) != RegResult::Success)
        return "<no key>";
    return key.GetString(name).value_or("<missing>");
}

// A placeholder stands in for an absent store, so the before and after comparison still works when
// no store file exists.
std::string StoreContent()
{
    const auto file = Registry::DefaultPath();
    return std::filesystem::exists(file) ? ReadFile(file) : "<no store>";
}

// The readers take 259 bytes and a zero.
const std::string kLongest = "/" + std::string(257, 'd') + "/";

} // namespace

TEST(SettingsAdminRegistry, WritesTheInstallationValues)
{
    const auto run = Tool({ "registry", "--path", "/opt/zelvora/", "--ini", "zelvora.ini", "--shell", "Courivo" });
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(RegistryValue("path"), "/opt/zelvora/");
    EXPECT_EQ(RegistryValue("ini"), "zelvora.ini");
    EXPECT_EQ(RegistryValue("shell"), "Courivo");

    // Written again without --shell: path and ini change, the shell stays.
    ASSERT_EQ(Tool({ "registry", "--ini", "other.ini", "--path", kLongest }).exitCode, 0);
    EXPECT_EQ(RegistryValue("path"), kLongest);
    EXPECT_EQ(RegistryValue("ini"), "other.ini");
    EXPECT_EQ(RegistryValue("shell"), "Courivo");
}

TEST(SettingsAdminRegistry, RefusesBadArgumentsAndWritesNothing)
{
    const struct {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        { { "registry", "--path", "/opt/zelvora/" }, 2, "needs --path and --ini" },
        { { "registry", "--path", "/opt/zelvora", "--ini", "z.ini" }, 1, "trailing '/'" },
        { { "registry", "--path", "/opt/zelvora/", "--ini", "" }, 1, "--ini must not be empty" },
        { { "registry", "--path", kLongest + "x/", "--ini", "z.ini" }, 1, "at most 259" },
        { { "registry", "--path", "/a/", "--ini", "z.ini", "--ini", "y.ini" }, 2, "given twice" },
        { { "registry", "--path", "/a/", "--ini", "z.ini", "--shel", "C" }, 2, "unknown option --shel" },
        { { "registry", "--path", "/a/", "--ini" }, 2, "--ini needs a value" },
        { { "regedit" }, 2, "unknown command regedit" },
        { {}, 2, "no command" },
    };
    // Refused commands must leave the store file byte for byte as it was, whether they failed in
    // argument parsing or in validation.
    const auto storeBefore = StoreContent();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto run = Tool(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    EXPECT_EQ(StoreContent(), storeBefore);
}

TEST(SettingsAdminLock, WritesFilesThatAnIndependentCheckerAccepts)
{
    const auto dir = MakeTempDir();
    // The texts are: empty; CRLF line ends; a length chosen to test the zero XOR case; and one
    // with multibyte UTF-8 and over 300 bytes.
    const std::string texts[] = {
        "",
        "[WebService]\r\nURL=http://127.0.0.1:8080/Brisvane/MMSService.asmx\r\n",
        // 163 bytes, the length at which the text is XORed with zero.
        "[Cooperation]\nURL=" + std::string(163 - 19 - 1, 'x') + "\n",
        "[Cooperation]\nURL=合作伙伴\nID=1234\n" + std::string(300, ';'),
    };
    for (const auto& plain : texts) {
        SCOPED_TRACE(plain.size());
        const auto file = dir / "zelvora.ini";
        WriteFile(file, plain);
        // Each text goes through the full cycle: lock, an independent check, show, check, and
        // unlock back to the exact original bytes.
        const auto run = Tool({ "lock", file.string() });
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const auto check = CheckScrambled(file, plain);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

        const auto shown = Tool({ "show", file.string() });
        EXPECT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_EQ(shown.out, plain);
        // Show only reads, so the stored file must still pass the same check afterwards.
        EXPECT_EQ(CheckScrambled(file, plain).exitCode, 0) << "show changed the file";

        const auto checked = Tool({ "check", file.string() });
        EXPECT_EQ(checked.exitCode, 0) << checked.err;
        EXPECT_NE(checked.out.find("valid scrambled settings file"), std::string::npos);

        ASSERT_EQ(Tool({ "unlock", file.string() }).exitCode, 0);
        EXPECT_EQ(ReadFile(file), plain);
    }
}

TEST(SettingsAdminLock, NeverScramblesAFileTwice)
{
    const auto file = MakeTempDir() / "zelvora.ini";
    WriteFile(file, "[UpFile]\nSendLen=2048\n");
    ASSERT_EQ(Tool({ "lock", file.string() }).exitCode, 0);
    const std::string once = ReadFile(file);
    // The second lock must fail with status 1 and leave the once-scrambled bytes untouched.
    const auto again = Tool({ "lock", file.string() });
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_NE(again.err.find("already scrambled"), std::string::npos) << again.err;
    EXPECT_EQ(ReadFile(file), once);
}

TEST(SettingsAdminFiles, BadFilesFailWithAReasonAndStayUnchanged)
{
    const auto dir = MakeTempDir();
    // Scrambled with the seed's neighbour: the trailer test must refuse it.
    std::string otherKey = "[a]\nb=1\n";
    const uint8_t key = 0x5B ^ 0xF9;
    for (char& c : otherKey)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ key ^ 8);
    for (const char c : std::string("love", 5))
        otherKey.push_back(static_cast<char>(static_cast<uint8_t>(c) ^ key));
    const struct {
        const char* name;
        std::optional<std::string> bytes;
        const char* reason;
    } cases[] = {
        { "missing", std::nullopt, "cannot be opened" },
        { "short", std::string("\xCF\xCC\xD5", 3), "too short" },
        { "plain", std::string("[WebService]\nURL=x\n"), "no valid trailer" },
        { "other key", otherKey, "no valid trailer" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / c.name;
        if (c.bytes)
            WriteFile(file, *c.bytes);
        for (const char* command : { "check", "show", "unlock" }) {
            SCOPED_TRACE(command);
            const auto run = Tool({ command, file.string() });
            // Every read command must fail with status 1, print nothing on standard output and
            // name the file with its reason.
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_NE(run.err.find(file.string() + ": " + c.reason), std::string::npos) << run.err;
        }
        // None of the commands may change a bad file, and unlock must not create a missing one.
        if (c.bytes)
            EXPECT_EQ(ReadFile(file), *c.bytes);
        else
            EXPECT_FALSE(std::filesystem::exists(file));
    }
    // Lock on a missing file fails at its first read with the open error.
    const auto missing = Tool({ "lock", (dir / "missing").string() });
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("cannot be opened"), std::string::npos) << missing.err;
    // A file command with no FILE, or with two, is a command-line error with status 2.
    EXPECT_EQ(Tool({ "check" }).exitCode, 2);
    EXPECT_EQ(Tool({ "show", "a", "b" }).exitCode, 2);
}

TEST(SettingsAdmin, SetsUpAnInstallationThatTheReadersFind)
{
    const auto dir = MakeTempDir("install");
    // The installation directory is passed with its trailing '/', as the registry command demands.
    const std::string installDir = dir.string() + "/";
    WriteFile(dir / "zelvora.ini", "[WebService]\r\nURL=http://127.0.0.1:1/MMSService.asmx\r\n[Cooperation]\r\nID=42\r\n");
    ASSERT_EQ(Tool({ "registry", "--path", installDir, "--ini", "zelvora.ini", "--shell", "Courivo" }).exitCode, 0);
    ASSERT_EQ(Tool({ "lock", (dir / "zelvora.ini").string() }).exitCode, 0);

    // The readers go from the registry values to the locked file and must recover the plain
    // settings written above.
    const auto corvane = zelvora::settings::ReadCorvaneSettings(Registry::Default());
    EXPECT_EQ(corvane.webServiceUrl, "http://127.0.0.1:1/MMSService.asmx");
    EXPECT_EQ(corvane.cooperationId, 42);
    const auto perchway = zelvora::settings::ReadPerchwaySettings(Registry::Default());
    EXPECT_EQ(perchway.cooperationId, 42);
    EXPECT_EQ(perchway.shellPath, installDir + "/Courivo");
}
