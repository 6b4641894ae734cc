#include "platform/system/system.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <dlfcn.h>
#include <sys/stat.h>

namespace zelvora::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

TEST(TempDirectory, EndsWithTheSeparator)
{
    const std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    const auto dir = test::MakeTempDir("tmp").string();
    WriteFile(dir + "/file", "x");
    const struct {
        std::string tmpdir;
        std::string expected;
    } cases[] = {
        { dir, dir + "/" },
        { dir + "/", dir + "/" },
        { "", "/tmp/" },
        { dir + "/missing", "/tmp/" },
        { dir + "/file", "/tmp/" },
        { ".", std::filesystem::current_path().string() + "/" },
    };
    for (const auto& c : cases) {
        setenv("TMPDIR", c.tmpdir.c_str(), 1);
        EXPECT_EQ(TempDirectory(), c.expected) << c.tmpdir;
    }
    unsetenv("TMPDIR");
    EXPECT_EQ(TempDirectory(), "/tmp/");
    setenv("TMPDIR", saved.c_str(), 1);
}

TEST(TickCount, FollowsTheMonotonicClockInMilliseconds)
{
    const auto ms = [] {
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    };
    const uint32_t before = ms();
    const auto tick = static_cast<uint32_t>(TickCount());
    const uint32_t after = ms();
    // Compared modulo 2^32, so a wrap in between does not matter.
    EXPECT_LE(tick - before, after - before);
}

TEST(OwnDirectory, IsTheFolderOfTheRunningProgram)
{
    const auto own = OwnDirectory();
    ASSERT_EQ(own.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(own + "platform_system_test")) << own;
    EXPECT_EQ(ModuleDirectory(reinterpret_cast<const void*>(&OwnDirectory)), own);
    EXPECT_EQ(ModuleDirectory(nullptr), own);
}

TEST(OwnDirectory, ModuleDirectoryIsTheFolderOfTheSharedModule)
{
    const auto folder = test::MakeTempDir("module dir");
    const auto module = folder / "Module.so";
    std::filesystem::copy_file(ZELVORA_TEST_MODULE, module);
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    const void* function = dlsym(handle, "ZelvoraTestModuleFunction");
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(ModuleDirectory(function), std::filesystem::canonical(folder).string() + "/");
    dlclose(handle);
}

class FileCopy : public testing::Test {
protected:
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path m_dir { test::MakeTempDir("copy") };
};

TEST_F(FileCopy, FailsWhenTheTargetExistsUnlessAskedToOverwrite)
{
    std::string picture(300000, '\0');
    for (size_t i = 0; i < picture.size(); ++i)
        picture[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(m_dir / "source.png", picture);
    WriteFile(m_dir / "existing.jpg", "old");

    EXPECT_FALSE(CopyFile(m_dir / "source.png", m_dir / "existing.jpg", IfExists::Fail));
    EXPECT_EQ(ReadFile(m_dir / "existing.jpg"), "old");
    EXPECT_TRUE(CopyFile(m_dir / "source.png", m_dir / "picture.jpg", IfExists::Fail));
    EXPECT_EQ(ReadFile(m_dir / "picture.jpg"), picture);
    EXPECT_TRUE(CopyFile(m_dir / "source.png", m_dir / "existing.jpg", IfExists::Overwrite));
    EXPECT_EQ(ReadFile(m_dir / "existing.jpg"), picture);
    EXPECT_TRUE(CopyFile(m_dir / "source.png", m_dir / "source.png", IfExists::Overwrite));
    EXPECT_EQ(ReadFile(m_dir / "source.png"), picture);
    EXPECT_EQ(Names(), (std::vector<std::string> { "existing.jpg", "picture.jpg", "source.png" }));
}

TEST_F(FileCopy, FailuresLeaveNothingBehind)
{
    WriteFile(m_dir / "source", "data");
    std::filesystem::create_directories(m_dir / "folder");
    const struct {
        const char* what;
        std::filesystem::path from;
        std::filesystem::path to;
    } cases[] = {
        { "missing source", m_dir / "missing", m_dir / "target" },
        { "source is a folder", m_dir / "folder", m_dir / "target" },
        { "target folder missing", m_dir / "source", m_dir / "missing" / "target" },
        { "target is a folder", m_dir / "source", m_dir / "folder" },
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(CopyFile(c.from, c.to, IfExists::Fail)) << c.what;
        EXPECT_FALSE(CopyFile(c.from, c.to, IfExists::Overwrite)) << c.what;
    }
    EXPECT_EQ(Names(), (std::vector<std::string> { "folder", "source" }));
    EXPECT_TRUE(std::filesystem::is_empty(m_dir / "folder"));
}

TEST_F(FileCopy, KeepsThePermissionsOfTheSource)
{
    // The update manager copies a new updater program over the old one; it must stay runnable.
    WriteFile(m_dir / "Update.new", "#!/bin/sh\n");
    chmod((m_dir / "Update.new").c_str(), 0750);
    WriteFile(m_dir / "Update", "old");
    chmod((m_dir / "Update").c_str(), 0600);
    ASSERT_TRUE(CopyFile(m_dir / "Update.new", m_dir / "Update", IfExists::Overwrite));
    struct stat st;
    ASSERT_EQ(stat((m_dir / "Update").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0750u);
}

TEST(PathHelpers, ExtensionIsFromTheLastDotAndFileNameAfterTheLastSlash)
{
    const struct {
        const char* path;
        const char* extension;
        const char* fileName;
    } cases[] = {
        { "/tmp/zelvora.jpg", ".jpg", "zelvora.jpg" },
        { "/tmp/a.tar.gz", ".gz", "a.tar.gz" },
        { "/tmp/picture", "", "picture" },
        { "/tmp/a.b/c", ".b/c", "c" }, // the whole text counts, as the callers expect
        { "http://host/a.jpg?x=1", ".jpg?x=1", "a.jpg?x=1" },
        { "/tmp/dir/", "", "" },
        { "name.", ".", "name." },
        { "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtensionOf(c.path), c.extension) << c.path;
        EXPECT_EQ(FileNameOf(c.path), c.fileName) << c.path;
    }
}

} // namespace
} // namespace zelvora::platform
