/*
 * Tests the settings scrambler at three levels: the key byte derived from a key string and a seed,
 * the in-memory Scramble and Unscramble pair, and the file operations LockFile, UnlockFile,
 * ReadScrambledFile and WithUnlockedFile. The stored form is the text under a body mask, followed
 * by a fixed-size trailer whose last byte is the key, and Unscramble accepts input only when that
 * trailer matches. File tests write bytes into a temporary directory, call the operation, then
 * read the file back to check both the result and that a refused file is left unchanged. The last
 * test runs readers and rewriters as separate child processes at the same time.
 */
#include "settings/scramble.h"

#include "settings/tests/child_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace zelvora::settings;
using zelvora::test::MakeTempDir;
using zelvora::test::ReadFile;
using zelvora::test::WriteFile;
using zelvora::settings::test::SpawnChild;
using zelvora::settings::test::WaitExitCode;

namespace {

// Worked out by hand: the seven letters of "zelvora", each with the high bit set, XOR to 0xF9.
constexpr uint8_t kSuiteKey = 0x5A ^ 0xF9;

// Each byte is i * 7 + 3 truncated to a byte, so the sequence runs 3, 10, 17, and i = 37 gives
// 262, stored as 6. Because 7 is odd, any 256 consecutive positions hold each byte value exactly
// once, so lengths of 256 and more cover every value, zero included.
std::string AllByteValues(size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

} // namespace

TEST(KeyByte, StartsFromTheSeedAndFoldsInEachByteWithItsHighBitSet)
{
    EXPECT_EQ(KeyByte("zelvora"), kSuiteKey);
    EXPECT_EQ(KeyByte("", 0x5A), 0x5A);
    // 'a' is 0x61, and with its high bit set it becomes 0xE1; XOR with a zero seed leaves that
    // unchanged.
    EXPECT_EQ(KeyByte("a", 0x00), 0xE1);
    EXPECT_EQ(KeyByte("\xE1", 0x00), 0xE1); // a byte that already has its high bit keeps it
    EXPECT_EQ(KeyByte("ab", 0x10), 0x10 ^ 0xE1 ^ 0xE2);
}

TEST(Scramble, MatchesAHandWorkedFile)
{
    // "ab": L = 2, body mask 0xA3 ^ 2 = 0xA1; trailer "love\0" XOR 0xA3.
    EXPECT_EQ(Scramble("ab", kSuiteKey), std::string("\xC0\xC3\xCF\xCC\xD5\xC6\xA3", 7));
}

TEST(Scramble, EmptyTextBecomesTheTrailerAlone)
{
    // With no text the output is the trailer alone, five bytes. Unscramble must also clear the
    // prefilled "x" in its output.
    const std::string stored = Scramble("", kSuiteKey);
    EXPECT_EQ(stored, std::string("\xCF\xCC\xD5\xC6\xA3", 5));
    std::string plain = "x";
    ASSERT_TRUE(Unscramble(stored, kSuiteKey, plain));
    EXPECT_EQ(plain, "");
}

TEST(Scramble, RoundTripsEveryLengthAroundTheKeyAndByteBoundaries)
{
    // kSuiteKey comes to 0xA3, or 163. So 163 and 419 (256 + 163) are the lengths where the body
    // mask is zero, and 162 and 164 sit on either side of them. 255, 256 and 257 cross the point
    // where L mod 256 wraps.
    for (const size_t length : { 1u, 162u, 163u, 164u, 255u, 256u, 257u, 419u, 4096u }) {
        SCOPED_TRACE(length);
        const std::string plain = AllByteValues(length);
        const std::string stored = Scramble(plain, kSuiteKey);
        ASSERT_EQ(stored.size(), length + kTrailerSize);
        // The last stored byte is the key itself, at every length.
        EXPECT_EQ(static_cast<uint8_t>(stored.back()), kSuiteKey);
        std::string back;
        ASSERT_TRUE(Unscramble(stored, kSuiteKey, back));
        EXPECT_EQ(back, plain);
        // When L mod 256 equals the key the body mask is zero and the text lies open: the
        // format's own weakness, kept because every stored file depends on it.
        EXPECT_EQ(stored.substr(0, length) == plain, length % 256 == kSuiteKey);
    }
}

TEST(Unscramble, RefusesWhatIsNotAFileOfThisKey)
{
    const std::string stored = Scramble("[WebService]\r\nURL=http://h/\r\n", kSuiteKey);
    std::string flipped = stored;
    // Flipping one bit of the third byte from the end lands inside the five-byte trailer, so only
    // the trailer check can reject the result.
    flipped[flipped.size() - 3] ^= 1;
    // A different seed (0x5B instead of 0x5A) or a different last letter ('b' gives 0xE2 instead
    // of 0xE1) yields a different key byte. The trailer then no longer matches the key.
    const struct {
        const char* name;
        std::string bytes;
        uint8_t key;
    } cases[] = {
        { "empty", "", kSuiteKey },
        { "shorter than the trailer", stored.substr(stored.size() - 4), kSuiteKey },
        { "plain ini", "[WebService]\r\nURL=http://h/\r\n", kSuiteKey },
        { "damaged trailer", flipped, kSuiteKey },
        { "another seed", stored, KeyByte(kKeyString, 0x5B) },
        { "another key string", stored, KeyByte("zelvorb") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string plain = "untouched";
        EXPECT_FALSE(Unscramble(c.bytes, c.key, plain));
        // A refused input must leave the output string exactly as it was.
        EXPECT_EQ(plain, "untouched");
    }
}

TEST(ScrambledFile, LockThenUnlockGivesBackTheExactBytes)
{
    const auto dir = MakeTempDir();
    // Covers empty text, a length of 163 where the body mask is zero, and ordinary ini text.
    for (const std::string& plain : { std::string(), AllByteValues(163), std::string("[a]\r\nb=c\r\n") }) {
        const auto file = dir / "zelvora.ini";
        WriteFile(file, plain);
        ASSERT_EQ(LockFile(file, kKeyString), ScrambleStatus::Ok);
        // LockFile takes only kKeyString, yet its output must equal Scramble with kSuiteKey. This
        // pins KeyByte(kKeyString) to kSuiteKey.
        EXPECT_EQ(ReadFile(file), Scramble(plain, kSuiteKey));
        ASSERT_EQ(UnlockFile(file, kKeyString), ScrambleStatus::Ok);
        EXPECT_EQ(ReadFile(file), plain);
    }
}

TEST(ScrambledFile, ReadingUnscramblesACopyAndLeavesTheFileAsItWas)
{
    const auto file = MakeTempDir() / "zelvora.ini";
    const std::string stored = Scramble("[Cooperation]\r\nID=7\r\n", kSuiteKey);
    WriteFile(file, stored);
    std::string plain;
    ASSERT_EQ(ReadScrambledFile(file, kKeyString, plain), ScrambleStatus::Ok);
    EXPECT_EQ(plain, "[Cooperation]\r\nID=7\r\n");
    // Reading works on a copy, so the stored bytes stay on disk as they were.
    EXPECT_EQ(ReadFile(file), stored);
}

TEST(ScrambledFile, BadFilesAreReportedAndNeverChanged)
{
    const auto dir = MakeTempDir();
    // TooShort covers fewer bytes than the trailer, zero or four here. Any longer input that fails
    // the trailer check is NoTrailer, including text scrambled under another key.
    const struct {
        const char* name;
        std::string bytes;
        ScrambleStatus status;
    } cases[] = {
        { "empty", "", ScrambleStatus::TooShort },
        { "four bytes", "\xCF\xCC\xD5\xC6", ScrambleStatus::TooShort },
        { "plain ini", "[WebService]\nURL=http://h/\n", ScrambleStatus::NoTrailer },
        { "garbage", AllByteValues(300), ScrambleStatus::NoTrailer },
        { "another key", Scramble("[a]\nb=1\n", KeyByte("other")), ScrambleStatus::NoTrailer },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dir / "settings.ini";
        WriteFile(file, c.bytes);
        std::string plain = "untouched";
        EXPECT_EQ(ReadScrambledFile(file, kKeyString, plain), c.status);
        EXPECT_EQ(plain, "untouched");
        // UnlockFile reports the same status as the read and leaves the file byte for byte as
        // written.
        EXPECT_EQ(UnlockFile(file, kKeyString), c.status);
        EXPECT_EQ(ReadFile(file), c.bytes);
    }
}

TEST(ScrambledFile, MissingDirectoryAndOversizedFilesAreRefused)
{
    const auto dir = MakeTempDir();
    std::string plain;
    EXPECT_EQ(ReadScrambledFile(dir / "missing.ini", kKeyString, plain), ScrambleStatus::CannotOpen);
    EXPECT_EQ(ReadScrambledFile(dir / "no" / "such.ini", kKeyString, plain), ScrambleStatus::CannotOpen);
    // Passing the directory itself as the file to unlock also gives CannotOpen.
    EXPECT_EQ(UnlockFile(dir, kKeyString), ScrambleStatus::CannotOpen);
    // Locking a missing file must not create it.
    EXPECT_EQ(LockFile(dir / "missing.ini", kKeyString), ScrambleStatus::CannotOpen);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing.ini"));

    const auto big = dir / "big.ini";
    WriteFile(big, "");
    std::filesystem::resize_file(big, kMaxScrambledFileSize + 1); // sparse, costs no disk
    // One byte over kMaxScrambledFileSize is already TooLarge for both reading and locking. The
    // file keeps its size afterwards.
    EXPECT_EQ(ReadScrambledFile(big, kKeyString, plain), ScrambleStatus::TooLarge);
    EXPECT_EQ(LockFile(big, kKeyString), ScrambleStatus::TooLarge);
    EXPECT_EQ(std::filesystem::file_size(big), kMaxScrambledFileSize + 1);
}

TEST(WithUnlockedFile, EditsThePlainTextAndLocksAgain)
{
    const auto file = MakeTempDir() / "update.ini";
    WriteFile(file, Scramble("[FileList]\n", kSuiteKey));
    std::string seen;
    // The callback receives a path, not an open handle. The result shows that relocking reads
    // whatever file is at that path after the callback, so replacing the file by rename is picked
    // up.
    const auto status = WithUnlockedFile(file, kKeyString, [&](const std::filesystem::path& plainFile) {
        seen = ReadFile(plainFile);
        // Replace the file, as an atomic ini writer does.
        WriteFile(plainFile.string() + ".new", seen + "Update.exe=2;x\n");
        std::filesystem::rename(plainFile.string() + ".new", plainFile);
        return true;
    });
    ASSERT_EQ(status, ScrambleStatus::Ok);
    EXPECT_EQ(seen, "[FileList]\n");
    EXPECT_EQ(ReadFile(file), Scramble("[FileList]\nUpdate.exe=2;x\n", kSuiteKey));
}

TEST(WithUnlockedFile, AFailedEditStillLeavesTheFileScrambled)
{
    const auto file = MakeTempDir() / "update.ini";
    const std::string stored = Scramble("[FileList]\n", kSuiteKey);
    WriteFile(file, stored);
    // A callback that returns false gives IoError, and the file must still hold the original
    // scrambled bytes.
    EXPECT_EQ(WithUnlockedFile(file, kKeyString, [](const auto&) { return false; }), ScrambleStatus::IoError);
    EXPECT_EQ(ReadFile(file), stored);
}

TEST(WithUnlockedFile, APlainFileIsNeitherEditedNorScrambled)
{
    const auto file = MakeTempDir() / "update.ini";
    WriteFile(file, "[FileList]\n");
    bool ran = false;
    // A file without the trailer is refused before the callback runs, so ran stays false and
    // nothing is written.
    EXPECT_EQ(WithUnlockedFile(file, kKeyString, [&](const auto&) { return ran = true; }), ScrambleStatus::NoTrailer);
    EXPECT_FALSE(ran);
    EXPECT_EQ(ReadFile(file), "[FileList]\n");
}

// Readers in memory and in-place rewriters running in separate processes at once: every read
// sees the whole text, and the file ends exactly as it began.
TEST(ScrambledFile, ConcurrentReadersAndRewritersNeverSeeOrLeaveATornFile)
{
    const auto dir = MakeTempDir();
    const auto file = dir / "zelvora.ini";
    const auto done = dir / "rewriters-done";
    const std::string plain = "[WebService]\r\nURL=http://127.0.0.1:8080/MMSService.asmx\r\n[UpFile]\r\nSendLen=2048\r\n";
    const std::string stored = Scramble(plain, kSuiteKey);
    WriteFile(file, stored);

    std::vector<pid_t> rewriters;
    for (int i = 0; i < 2; ++i) {
        // Each of the two rewriters unlocks and relocks the file 150 times. Each one checks that
        // the plain text it sees is whole, and exits with 1 on the first mismatch or non-Ok
        // status.
        rewriters.push_back(SpawnChild([&] {
            for (int round = 0; round < 150; ++round) {
                const auto status = WithUnlockedFile(file, kKeyString, [&](const std::filesystem::path& p) {
                    return ReadFile(p) == plain;
                });
                if (status != ScrambleStatus::Ok)
                    return 1;
            }
            return 0;
        }));
    }
    std::vector<pid_t> readers;
    for (int i = 0; i < 3; ++i) {
        readers.push_back(SpawnChild([&] {
            int reads = 0;
            // Each reader makes at least 20 reads and keeps going until the marker file exists.
            // The marker is written only after both rewriters have exited, so reading spans the
            // whole rewriting period.
            while (reads < 20 || !std::filesystem::exists(done)) {
                std::string seen;
                if (ReadScrambledFile(file, kKeyString, seen) != ScrambleStatus::Ok || seen != plain)
                    return 1;
                ++reads;
            }
            return 0;
        }));
    }
    for (const pid_t pid : rewriters)
        EXPECT_EQ(WaitExitCode(pid), 0) << "a rewriter found the file torn";
    WriteFile(done, "");
    for (const pid_t pid : readers)
        EXPECT_EQ(WaitExitCode(pid), 0) << "a reader saw a torn or plain file";
    // After every rewrite the file must be byte for byte the scrambled text it started as.
    EXPECT_EQ(ReadFile(file), stored);
}
