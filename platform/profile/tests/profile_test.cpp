/*
 * Tests Profile reads, the buffer forms and their truncation, the file functions and
 * WriteProfileText edits, each against fixed texts. Written results are read back through
 * FromText, so a write must place keys where a read finds them.
 */
#include "platform/profile/profile.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace zelvora::platform {
namespace {

using test::ReadFile;
using test::WriteFile;

// CRLF text with trailing blanks, a quoted value, a line without '=', non-numeric, empty and
// overflowing numbers, and a second "[webservice]" that must lose to the first.
const char* const kSettings = "; installation settings\r\n"
                              "[WebService]\r\n"
                              "URL = http://127.0.0.1:8080/MMSService.asmx  \r\n"
                              "\r\n"
                              "[Cooperation]\r\n"
                              "URL=\"zelvora.example\"\r\n"
                              "ID=37\r\n"
                              "a line without equals\r\n"
                              "[DownLoad]\r\n"
                              "Readlen=12abc\r\n"
                              "RetrySum=-3\r\n"
                              "SaveLen=not a number\r\n"
                              "ThreadSum=\r\n"
                              "RetryInterval=4294967297\r\n"
                              "[webservice]\r\n"
                              "URL=second section of that name\r\n";

TEST(ProfileRead, StringsFollowTheWindowsRules)
{
    // "top=level" comes before any section header, so it belongs to the section named "".
    const auto profile = Profile::FromText(std::string("top=level\n") + kSettings);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        { "WebService", "URL", "http://127.0.0.1:8080/MMSService.asmx" },
        { "WEBSERVICE", "url", "http://127.0.0.1:8080/MMSService.asmx" },
        { " WebService ", " URL ", "http://127.0.0.1:8080/MMSService.asmx" },
        { "Cooperation", "URL", "zelvora.example" },
        { "Cooperation", "Missing", "dflt" },
        { "Missing", "URL", "dflt" },
        { "Cooperation", "a line without equals", "dflt" },
        { "DownLoad", "ThreadSum", "" },
        { "", "top", "level" },
    };
    // The default carries trailing blanks, and the expected "dflt" shows they are dropped; "
    // WebService " and " URL " are trimmed before matching. ThreadSum's empty value gives "" here,
    // not the default.
    for (const auto& c : cases)
        EXPECT_EQ(profile.GetString(c.section, c.key, "dflt  "), c.expected) << c.section << "/" << c.key;
    EXPECT_TRUE(profile.HasSection("cooperation"));
    EXPECT_FALSE(profile.HasSection("UpFile"));
}

TEST(ProfileRead, BufferFormTruncatesAndAlwaysTerminates)
{
    const auto profile = Profile::FromText("[s]\nk=abcdef\n");
    const struct {
        uint32_t size;
        uint32_t copied;
        const char* content;
    } cases[] = { { 1, 0, "" }, { 2, 1, "a" }, { 6, 5, "abcde" }, { 7, 6, "abcdef" }, { 260, 6, "abcdef" } };
    for (const auto& c : cases) {
        // The '#' filler past the buffer's end shows any write beyond it.
        std::string buffer(300, '#');
        EXPECT_EQ(profile.GetString("s", "k", "", buffer.data(), c.size), c.copied) << c.size;
        EXPECT_STREQ(buffer.c_str(), c.content) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past a buffer of " << c.size;
    }
    char untouched = '#';
    // Size 0 writes nothing, not even a zero.
    EXPECT_EQ(profile.GetString("s", "k", "", &untouched, 0), 0u);
    EXPECT_EQ(untouched, '#');
    char buffer[4];
    // The default is cut like a value: "default" in four bytes gives "def" and returns 3.
    EXPECT_EQ(profile.GetString("s", "missing", "default", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "def");
}

TEST(ProfileRead, IntegersFromLeadingDigits)
{
    // The extra section adds a plus sign, a quoted number whose quotes the reader strips, and a
    // hex value that stops at 'x' after reading "0".
    const auto profile = Profile::FromText(std::string(kSettings) + "[more]\nplus=+5\nquoted=\"7\"\nhex=0x10\n");
    const struct {
        const char* section;
        const char* key;
        int expected;
    } cases[] = {
        { "Cooperation", "ID", 37 },
        { "DownLoad", "Readlen", 12 },
        { "DownLoad", "RetrySum", -3 },
        { "DownLoad", "SaveLen", 0 }, // not a number
        { "DownLoad", "ThreadSum", 999 }, // empty: the default
        { "DownLoad", "Missing", 999 },
        { "DownLoad", "RetryInterval", 1 }, // 32-bit wrap
        { "Cooperation", "URL", 0 },
        { "more", "plus", 5 },
        { "more", "quoted", 7 },
        { "more", "hex", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(profile.GetInt(c.section, c.key, 999), c.expected) << c.section << "/" << c.key;
}

TEST(ProfileRead, KeyNamesAreZeroSeparatedAndCutToTheBuffer)
{
    // ";c=2" is a comment and "noequals" has no '=', so only "ab" and "cd" are keys; "[Empty]" has
    // none.
    const auto profile = Profile::FromText("[FileList]\nab=1\n;c=2\ncd=3\nnoequals\n[Empty]\n");
    EXPECT_EQ(profile.KeyNames("filelist"), (std::vector<std::string> { "ab", "cd" }));
    const struct {
        uint32_t size;
        uint32_t returned;
        std::string content; // up to the returned count plus the zeros that end the list
    } cases[] = {
        { 100, 6, std::string("ab\0cd\0\0", 7) },
        { 7, 6, std::string("ab\0cd\0\0", 7) }, // exactly enough
        { 6, 4, std::string("ab\0c\0\0", 6) }, // one short: the last name is cut
        { 4, 2, std::string("ab\0\0", 4) },
        { 3, 1, std::string("a\0\0", 3) },
        { 2, 0, std::string("\0\0", 2) },
        { 1, 0, std::string("\0", 1) },
    };
    for (const auto& c : cases) {
        std::string buffer(120, '#');
        EXPECT_EQ(profile.GetKeyNames("FileList", buffer.data(), c.size), c.returned) << c.size;
        EXPECT_EQ(buffer.substr(0, c.content.size()), c.content) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << "wrote past a buffer of " << c.size;
    }
    char buffer[8] = "#######";
    EXPECT_EQ(profile.GetKeyNames("Empty", buffer, sizeof buffer), 0u);
    // An empty list still ends in two zeros.
    EXPECT_EQ(std::string(buffer, 2), std::string("\0\0", 2));
    // A missing section reads like an empty one.
    EXPECT_EQ(profile.GetKeyNames("Missing", buffer, sizeof buffer), 0u);
}

// About 20000 bytes of names go into 16384 bytes: 16382 bytes of list, zeros at 16382 and 16383,
// and the sentinel at 16384 untouched.
TEST(ProfileRead, SixteenKilobytesOfKeyNamesAsTheUpdateManagerReadsThem)
{
    std::string text = "[FileList]\n";
    std::string expected;
    for (int i = 0; expected.size() < 20000; ++i) {
        const auto name = "folder/file" + std::to_string(i) + ".bin";
        text += name + "=1.0;\n";
        expected += name + '\0';
    }
    std::vector<char> buffer(16384 + 1, '#');
    const auto copied = Profile::FromText(text).GetKeyNames("FileList", buffer.data(), 16384);
    EXPECT_EQ(copied, 16382u);
    EXPECT_EQ(std::string(buffer.data(), 16382), expected.substr(0, 16382));
    EXPECT_EQ(buffer[16382], '\0');
    EXPECT_EQ(buffer[16383], '\0');
    EXPECT_EQ(buffer[16384], '#');
}

TEST(ProfileFile, MissingFileGivesTheDefaults)
{
    // The file is never created.
    const auto file = test::MakeTempDir("profile") / "missing.ini";
    char buffer[16];
    EXPECT_EQ(GetPrivateProfileString("WebService", "URL", "none", buffer, sizeof buffer, file), 4u);
    EXPECT_STREQ(buffer, "none");
    EXPECT_EQ(GetPrivateProfileInt("UpFile", "SendLen", 1024, file), 1024);
    // A missing file makes FromFile give nullopt, while the file functions above fall back to
    // defaults.
    EXPECT_FALSE(Profile::FromFile(file));
}

TEST(ProfileFile, ReadsWhatIsOnDisk)
{
    const auto file = test::MakeTempDir("profile") / "Zelvora.ini";
    WriteFile(file, kSettings);
    char buffer[260];
    // 37 is the length of the URL after its trailing blanks and CR are trimmed.
    EXPECT_EQ(GetPrivateProfileString("WebService", "URL", "", buffer, sizeof buffer, file), 37u);
    EXPECT_EQ(GetPrivateProfileInt("Cooperation", "ID", 0, file), 37);
}

TEST(ProfileWrite, ChangesOnlyTheLineOfTheKey)
{
    const struct {
        const char* what;
        std::string before;
        const char* section;
        const char* key;
        const char* value;
        std::string after;
    } cases[] = {
        { "replace keeps spelling and CR", "[A]\r\nKey = old \r\nz=1\r\n", "a", "KEY", "new",
            "[A]\r\nKey=new\r\nz=1\r\n" },
        { "add after the section's last line", "[A]\nx=1\n\n[B]\ny=2\n", "A", "k", "v", "[A]\nx=1\nk=v\n\n[B]\ny=2\n" },
        { "add to a section ending the file without line break", "[A]\nx=1", "A", "k", "v", "[A]\nx=1\nk=v" },
        { "add to a CRLF file", "[A]\r\nx=1\r\n", "A", "k", "v", "[A]\r\nx=1\r\nk=v\r\n" },
        { "new section at the end", "[A]\nx=1", "FileList", "Update.exe", "2;", "[A]\nx=1\n\n[FileList]\nUpdate.exe=2;\n" },
        { "new section in empty text", "", "FileList", "Update.exe", "2;", "[FileList]\nUpdate.exe=2;\n" },
        { "only the first section of a name", "[A]\nk=1\n[a]\nk=2\n", "A", "k", "3", "[A]\nk=3\n[a]\nk=2\n" },
        { "comments and other lines kept", ";c\n[A]\n;k=1\nk\nk=2\n", "A", "k", "3", ";c\n[A]\n;k=1\nk\nk=3\n" },
        { "empty value", "[A]\nk=1\n", "A", "k", "", "[A]\nk=\n" },
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        EXPECT_TRUE(WriteProfileText(text, c.section, c.key, c.value)) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
        // Each edit must read back through FromText under the section and key as given.
        EXPECT_EQ(Profile::FromText(text).GetString(c.section, c.key, "-"), c.value) << c.what;
    }
}

TEST(ProfileWrite, RefusesWhatCannotBeStoredOnOneLine)
{
    const struct {
        const char* section;
        const char* key;
        std::string value;
    } cases[] = {
        { "A", "k", "two\nlines" },
        { "A", "k", "cr\r" },
        { "A", "k", std::string("nul\0", 4) },
        { "A", "k=x", "v" },
        { "A", "", "v" },
        { "A", "[k", "v" },
        { "A", ";k", "v" },
        { "A]", "k", "v" },
        { "", "k", "v" },
        { "A\n", "k", "v" },
    };
    for (const auto& c : cases) {
        std::string text = "[A]\nk=1\n";
        EXPECT_FALSE(WriteProfileText(text, c.section, c.key, c.value)) << c.section << "/" << c.key;
        // Each refused write leaves the text byte for byte as it was.
        EXPECT_EQ(text, "[A]\nk=1\n");
    }
}

TEST(ProfileWrite, FileIsCreatedOrReplacedWhole)
{
    const auto dir = test::MakeTempDir("profile");
    const auto file = dir / "update.ini";
    // The first write creates the file; the second adds a section after a blank line; the third
    // matches "update.exe" case-insensitively and keeps the spelling "Update.exe".
    ASSERT_TRUE(WritePrivateProfileString("FileList", "Update.exe", "1.1;", file));
    ASSERT_TRUE(WritePrivateProfileString("UpdateServer", "URL", "http://127.0.0.1/", file));
    ASSERT_TRUE(WritePrivateProfileString("FileList", "update.exe", "1.2;", file));
    EXPECT_EQ(ReadFile(file), "[FileList]\nUpdate.exe=1.2;\n\n[UpdateServer]\nURL=http://127.0.0.1/\n");
    EXPECT_FALSE(WritePrivateProfileString("FileList", "Update.exe", "bad\nvalue", file));
    // A null buffer with size 0 returns 0 without writing.
    EXPECT_EQ(GetPrivateProfileString("FileList", "Update.exe", "", nullptr, 0, file), 0u);
    EXPECT_EQ(Profile::FromFile(file)->GetString("FileList", "Update.exe", ""), "1.2;");
    // One directory entry means the atomic replace left no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

    WriteFile(dir / "not-a-folder", "x");
    // The parent path is a file, so the write must fail.
    EXPECT_FALSE(WritePrivateProfileString("A", "k", "v", dir / "not-a-folder" / "x.ini"));
}

} // namespace
} // namespace zelvora::platform
