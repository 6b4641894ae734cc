/*
 * Tests Registry, the file-backed store, on a fresh temporary store file per test. Writes made
 * through one object are read back through another, through RegKey or through the raw text. RegKey
 * reads follow fixed buffer-size and error rules, and refused or failing writes leave the file
 * byte for byte as it was. Separate Registry objects, even in separate processes, see each other's
 * writes. The last test checks how the default location follows environment variables.
 */
#include "platform/registry/registry.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace zelvora::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

class RegistryFile : public testing::Test {
protected:
    std::filesystem::path m_dir { test::MakeTempDir("registry") };
    std::filesystem::path m_file { m_dir / "store" / "registry.reg" };
    // Declared after m_file, so m_file is initialized before the registry is built from it. The
    // "store" folder does not exist yet, so the first successful write shows it is created on
    // demand.
    Registry m_registry { m_file };
};

TEST_F(RegistryFile, ValuesWrittenByOneObjectAreReadByAnother)
{
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "software\\zelvora", "path", "/opt/zelvora/"),
        RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "software\\zelvora", "ini", "Zelvora.ini"),
        RegResult::Success);
    // Writing "path" again replaces its value rather than adding a second entry.
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "software\\zelvora", "path", "/srv/zelvora/"),
        RegResult::Success);

    RegKey key;
    // A second object on the same file sees the writes, and key and value names match regardless
    // of case.
    ASSERT_EQ(Registry(m_file).OpenKey(RegRoot::LocalMachine, "Software\\Zelvora", key), RegResult::Success);
    EXPECT_EQ(key.GetString("PATH"), "/srv/zelvora/");
    EXPECT_EQ(key.GetString("ini"), "Zelvora.ini");
    // An absent value reads as nullopt, not as an empty string.
    EXPECT_EQ(key.GetString("shell"), std::nullopt);
    // Readable by a person: one line per value under the key's full name.
    const auto text = ReadFile(m_file);
    // The key line and the value name keep the spelling of the first write.
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\software\\zelvora]\n\"path\"=\"/srv/zelvora/\"\n"), std::string::npos)
        << text;
}

TEST_F(RegistryFile, QueryStringFollowsTheBufferRulesOfTheCallers)
{
    const std::string long259(259, 'p');
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "k", "abc", "abc"), RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "k", "fits", long259), RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "k", "over", long259 + "p"), RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "k", "empty", ""), RegResult::Success);
    RegKey key;
    ASSERT_EQ(m_registry.OpenKey(RegRoot::LocalMachine, "k", key), RegResult::Success);

    // Sizes are in bytes and count the terminating NUL, so "abc" needs 4 and the 259-byte value
    // exactly fills 260. A too-small buffer gets MoreData with the needed size and stays
    // untouched, so an empty value in 0 bytes asks for 1. A missing value gets FileNotFound and
    // leaves size as it was.
    const struct {
        const char* name;
        uint32_t bufferSize;
        RegResult result;
        uint32_t sizeAfter;
        std::string read; // what the buffer holds afterwards ("#" = untouched)
    } cases[] = {
        { "abc", 3, RegResult::MoreData, 4, "#" },
        { "abc", 4, RegResult::Success, 4, "abc" },
        { "abc", 5, RegResult::Success, 4, "abc" },
        { "ABC", 260, RegResult::Success, 4, "abc" },
        { "fits", 260, RegResult::Success, 260, long259 },
        { "over", 260, RegResult::MoreData, 261, "#" },
        { "empty", 1, RegResult::Success, 1, "" },
        { "empty", 0, RegResult::MoreData, 1, "#" },
        { "missing", 260, RegResult::FileNotFound, 260, "#" },
    };
    for (const auto& c : cases) {
        // Pre-filled with '#' so an untouched buffer can be told from a written one.
        std::string buffer(1024, '#');
        uint32_t size = c.bufferSize;
        EXPECT_EQ(key.QueryString(c.name, buffer.data(), size), c.result) << c.name << " in " << c.bufferSize;
        EXPECT_EQ(size, c.sizeAfter) << c.name << " in " << c.bufferSize;
        if (c.read == "#")
            EXPECT_EQ(buffer, std::string(1024, '#')) << c.name << " in " << c.bufferSize;
        else
            EXPECT_STREQ(buffer.c_str(), c.read.c_str()) << c.name << " in " << c.bufferSize;
    }
    uint32_t size = 0;
    // With a null buffer the call only measures: it succeeds and reports the 261 bytes needed,
    // whatever size held before.
    EXPECT_EQ(key.QueryString("over", nullptr, size), RegResult::Success);
    EXPECT_EQ(size, 261u);
}

TEST_F(RegistryFile, MissingKeysAndUnopenedKeysAreReported)
{
    RegKey key;
    EXPECT_EQ(m_registry.OpenKey(RegRoot::LocalMachine, "software\\zelvora", key), RegResult::FileNotFound);
    // A failed OpenKey leaves the key closed, and reading through a closed key gives InvalidHandle
    // rather than FileNotFound.
    EXPECT_FALSE(key.IsOpen());
    char buffer[8];
    uint32_t size = sizeof buffer;
    EXPECT_EQ(key.QueryString("path", buffer, size), RegResult::InvalidHandle);

    ASSERT_EQ(m_registry.SetString(RegRoot::ClassesRoot, "software\\zelvora", "path", "x"), RegResult::Success);
    // Roots are separate trees: the same path under ClassesRoot does not make it exist under
    // LocalMachine.
    EXPECT_EQ(m_registry.OpenKey(RegRoot::LocalMachine, "software\\zelvora", key), RegResult::FileNotFound);
    // The same RegKey can be opened after a failed open.
    EXPECT_EQ(m_registry.OpenKey(RegRoot::ClassesRoot, "software\\zelvora", key), RegResult::Success);
    EXPECT_TRUE(key.IsOpen());
}

TEST_F(RegistryFile, RegistrationEditsKeysValuesAndSubtrees)
{
    const auto clsid = std::string("CLSID\\{6ABB6C58-FEB7-43AE-946A-AF05D074F493}");
    // SetString creates every missing key along the path, and the empty value name sets the key's
    // default value.
    ASSERT_EQ(m_registry.SetString(RegRoot::ClassesRoot, clsid, "", "Send Class"), RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::ClassesRoot, clsid + "\\InprocServer32", "", "/opt/zelvora/Quillet.so"),
        RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::ClassesRoot, clsid + "\\InprocServer32", "ThreadingModel", "Apartment"),
        RegResult::Success);
    ASSERT_EQ(m_registry.CreateKey(RegRoot::ClassesRoot, clsid + "\\Programmable"), RegResult::Success);

    std::vector<std::string> names;
    ASSERT_EQ(m_registry.EnumSubKeys(RegRoot::ClassesRoot, clsid, names), RegResult::Success);
    EXPECT_EQ(names, (std::vector<std::string> { "InprocServer32", "Programmable" }));
    std::vector<std::pair<std::string, std::string>> values;
    // The path matches in another case, and the default value is listed with its empty name, first
    // as it was set first.
    ASSERT_EQ(m_registry.EnumValues(RegRoot::ClassesRoot, clsid + "\\inprocserver32", values), RegResult::Success);
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>> {
                          { "", "/opt/zelvora/Quillet.so" }, { "ThreadingModel", "Apartment" } }));
    EXPECT_EQ(m_registry.EnumSubKeys(RegRoot::ClassesRoot, "CLSID\\missing", names), RegResult::FileNotFound);
    // A failed enumeration empties the vector rather than leaving the two names from before.
    EXPECT_TRUE(names.empty());

    // Value names match regardless of case, so this removes "ThreadingModel" and the next delete
    // finds nothing.
    EXPECT_EQ(m_registry.DeleteValue(RegRoot::ClassesRoot, clsid + "\\InprocServer32", "threadingmodel"),
        RegResult::Success);
    EXPECT_EQ(m_registry.DeleteValue(RegRoot::ClassesRoot, clsid + "\\InprocServer32", "ThreadingModel"),
        RegResult::FileNotFound);
    EXPECT_EQ(m_registry.DeleteValue(RegRoot::ClassesRoot, "CLSID\\missing", "x"), RegResult::FileNotFound);
    // DeleteKey removes the key with all its subkeys while "CLSID" stays. The empty path names the
    // root and is refused as InvalidParameter.
    EXPECT_EQ(m_registry.DeleteKey(RegRoot::ClassesRoot, clsid), RegResult::Success);
    EXPECT_EQ(m_registry.DeleteKey(RegRoot::ClassesRoot, clsid), RegResult::FileNotFound);
    EXPECT_EQ(m_registry.DeleteKey(RegRoot::ClassesRoot, ""), RegResult::InvalidParameter);
    RegKey key;
    EXPECT_EQ(m_registry.OpenKey(RegRoot::ClassesRoot, clsid + "\\InprocServer32", key), RegResult::FileNotFound);
    EXPECT_EQ(m_registry.OpenKey(RegRoot::ClassesRoot, "CLSID", key), RegResult::Success);
}

TEST_F(RegistryFile, FirstSpellingOfANameIsKept)
{
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "Software\\Zelvora", "Path", "a"), RegResult::Success);
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "SOFTWARE\\zelvora", "PATH", "b"), RegResult::Success);
    std::vector<std::string> names;
    ASSERT_EQ(m_registry.EnumSubKeys(RegRoot::LocalMachine, "software", names), RegResult::Success);
    // A later write in another spelling updates the value but keeps the key and value names as
    // first written.
    EXPECT_EQ(names, std::vector<std::string> { "Zelvora" });
    std::vector<std::pair<std::string, std::string>> values;
    ASSERT_EQ(m_registry.EnumValues(RegRoot::LocalMachine, "software\\zelvora", values), RegResult::Success);
    EXPECT_EQ(values, (std::vector<std::pair<std::string, std::string>> { { "Path", "b" } }));
}

TEST_F(RegistryFile, MalformedStoreReadsAsEmptyAndIsNeverOverwritten)
{
    // The fixture's "store" folder does not exist yet.
    std::filesystem::create_directories(m_file.parent_path());
    // The last value lacks its closing quote, so this store cannot be parsed.
    const std::string broken = "[HKEY_LOCAL_MACHINE\\software\\zelvora]\n\"path\"=\"/opt/zelvora/\n";
    WriteFile(m_file, broken);

    RegKey key;
    // A store that cannot be parsed reads as empty, so lookups report FileNotFound and LastError
    // names the cause.
    EXPECT_EQ(m_registry.OpenKey(RegRoot::LocalMachine, "software\\zelvora", key), RegResult::FileNotFound);
    EXPECT_NE(m_registry.LastError().find("malformed"), std::string::npos);

    // Writes are refused with InvalidData instead of replacing the broken store with a new one
    // built from an empty tree.
    EXPECT_EQ(m_registry.SetString(RegRoot::LocalMachine, "x", "a", "b"), RegResult::InvalidData);
    EXPECT_NE(m_registry.LastError().find("left untouched"), std::string::npos) << m_registry.LastError();
    EXPECT_EQ(m_registry.CreateKey(RegRoot::ClassesRoot, "y"), RegResult::InvalidData);
    EXPECT_EQ(m_registry.DeleteKey(RegRoot::LocalMachine, "software"), RegResult::InvalidData);
    EXPECT_EQ(ReadFile(m_file), broken);
}

TEST_F(RegistryFile, RefusedEditsLeaveTheStoreAsItWas)
{
    ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "k", "v", "1"), RegResult::Success);
    const auto before = ReadFile(m_file);
    // Update runs the edit on the tree and keeps it only when the edit returns Success. Here the
    // change of v to "2" is dropped and the edit's own result is passed back.
    EXPECT_EQ(m_registry.Update([](RegTree& tree) {
        RegTree::SetValue(tree.Create(RegRoot::LocalMachine, "k"), "v", "2");
        return RegResult::AccessDenied;
    }),
        RegResult::AccessDenied);
    // Names with a line break or a NUL are refused as InvalidParameter, and nothing is written.
    EXPECT_EQ(m_registry.SetString(RegRoot::LocalMachine, "bad\nname", "v", "1"), RegResult::InvalidParameter);
    EXPECT_EQ(m_registry.CreateKey(RegRoot::LocalMachine, std::string("nul\0", 4)), RegResult::InvalidParameter);
    EXPECT_EQ(ReadFile(m_file), before);
    // Nothing but the store and its lock file is left beside it.
    std::vector<std::string> files;
    // The lock file stays after writes; listing the folder also reveals any temporary file left by
    // the refused edits or the earlier write.
    for (const auto& entry : std::filesystem::directory_iterator(m_file.parent_path()))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string> { "registry.reg", "registry.reg.lock" }));
}

TEST_F(RegistryFile, UnwritableLocationIsReportedAsAccessDenied)
{
    std::filesystem::create_directories(m_dir / "blocked");
    WriteFile(m_dir / "blocked" / "file", "not a folder");
    // A regular file sits where the store's folder would be, so the folder can never be created.
    Registry registry(m_dir / "blocked" / "file" / "registry.reg");
    EXPECT_EQ(registry.SetString(RegRoot::LocalMachine, "k", "v", "1"), RegResult::AccessDenied);
    EXPECT_FALSE(registry.LastError().empty());
    RegKey key;
    // Reading is not an error here: the missing store reads as empty and the key is just not
    // found.
    EXPECT_EQ(registry.OpenKey(RegRoot::LocalMachine, "k", key), RegResult::FileNotFound);
}

// Each child process writes its own keys through its own Registry object; the lock must make
// every read-modify-write see the others' keys.
TEST_F(RegistryFile, ConcurrentWritersInSeveralProcessesLoseNoKey)
{
    // Any lost read-modify-write shows as fewer than 40 subkeys under that writer's "w<n>" key.
    constexpr int kWriters = 3;
    constexpr int kKeysEach = 40;
    std::vector<pid_t> children;
    for (int writer = 0; writer < kWriters; ++writer) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Each child builds its own Registry on the same file instead of using the fixture's
            // object copied by fork.
            Registry own(m_file);
            int failures = 0;
            for (int i = 0; i < kKeysEach; ++i) {
                const auto name = "w" + std::to_string(writer) + "\\k" + std::to_string(i);
                if (own.SetString(RegRoot::ClassesRoot, name, "n", std::to_string(i)) != RegResult::Success)
                    ++failures;
            }
            // _exit skips atexit handlers and static destructors in the child; the status tells
            // the parent whether every write succeeded.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int writer = 0; writer < kWriters; ++writer) {
        std::vector<std::string> names;
        ASSERT_EQ(m_registry.EnumSubKeys(RegRoot::ClassesRoot, "w" + std::to_string(writer), names),
            RegResult::Success);
        EXPECT_EQ(names.size(), static_cast<size_t>(kKeysEach)) << "writer " << writer;
    }
}

TEST(RegistryLocation, ComesFromTheEnvironment)
{
    // Both variables are saved because the test changes the environment of the whole process.
    const std::string saved = std::getenv("ZELVORA_REGISTRY") ? std::getenv("ZELVORA_REGISTRY") : "";
    const std::string savedConfig = std::getenv("XDG_CONFIG_HOME") ? std::getenv("XDG_CONFIG_HOME") : "";
    setenv("ZELVORA_REGISTRY", "/somewhere/store.reg", 1);
    // ZELVORA_REGISTRY, when set, is used as it stands.
    EXPECT_EQ(Registry::DefaultPath(), "/somewhere/store.reg");
    EXPECT_EQ(Registry::Default().File(), "/somewhere/store.reg");
    unsetenv("ZELVORA_REGISTRY");
    setenv("XDG_CONFIG_HOME", "/config", 1);
    // Without it, an absolute XDG_CONFIG_HOME gets "zelvora/registry.reg" appended.
    EXPECT_EQ(Registry::DefaultPath(), "/config/zelvora/registry.reg");
    setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config.
    EXPECT_EQ(Registry::DefaultPath(), std::filesystem::path(std::getenv("HOME")) / ".config/zelvora/registry.reg");
    setenv("ZELVORA_REGISTRY", saved.c_str(), 1);
    setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1);
}

} // namespace
} // namespace zelvora::platform
