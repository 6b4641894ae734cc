#pragma once

// The scrambled form in which the installation settings file (and the update manager's update
// list) lie on disk.
//
// Let B be the plain text and L its length. The stored file is L + 5 bytes: every byte of B
// XORed with (K XOR (L mod 256)), then the trailer "love" and a zero byte, each XORed with K.
// The key byte K comes from a key string ("zelvora" everywhere in the suite) and a fixed seed,
// so the last trailer byte holds K itself.
//
// Readers unscramble a copy in memory and never write the file. The in-place unlock and lock
// remain for the tools that rewrite a file (the admin tool, the update manager). All file
// operations here are serialised across processes by a lock on the file's directory: readers
// share it, in-place rewrites hold it alone, so a reader never sees a half-transformed file
// and two rewrites never transform the same bytes twice. The lock sits on the directory rather
// than on the file because a rewrite may replace the file (a new inode) while it holds the lock.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zelvora::settings {

inline constexpr std::string_view kKeyString = "zelvora";
// Every deliverable uses the same seed; changing it makes every existing file unreadable.
inline constexpr uint8_t kKeySeed = 0x5A;
inline constexpr size_t kTrailerSize = 5;
// Larger files are refused unread: the settings file and the update list are a few kilobytes.
inline constexpr uint64_t kMaxScrambledFileSize = 16u << 20;

// Start from the seed, then XOR in (c OR 0x80) for each byte c of the key string.
uint8_t KeyByte(std::string_view keyString, uint8_t seed = kKeySeed);

// The stored form of `plain`, trailer included.
std::string Scramble(std::string_view plain, uint8_t key);
// True when the last five bytes are the trailer of `key`.
bool HasValidTrailer(std::string_view stored, uint8_t key);
// Turns `stored` back into plain text; false (and `plain` untouched) without a valid trailer.
bool Unscramble(std::string_view stored, uint8_t key, std::string& plain);

enum class ScrambleStatus {
    Ok,
    CannotOpen, // missing, not accessible or not a regular file
    TooShort, // shorter than the trailer
    NoTrailer, // plain text, garbage, or scrambled with another key
    TooLarge,
    IoError, // a read or write failed part way
};
std::string_view Describe(ScrambleStatus status);

// Reads the file and unscrambles a copy in memory; the file is never written.
ScrambleStatus ReadScrambledFile(const std::filesystem::path& file, std::string_view keyString, std::string& plain);

// Unlock: turns a scrambled file back into plain text on disk. Without a valid trailer the
// file is left untouched.
ScrambleStatus UnlockFile(const std::filesystem::path& file, std::string_view keyString);
// Lock: scrambles the file's bytes, whatever they are, and appends the trailer. Locking a file
// that is already scrambled scrambles it twice; callers that cannot rule that out check
// ReadScrambledFile first.
ScrambleStatus LockFile(const std::filesystem::path& file, std::string_view keyString);

// Unlock, run `edit` on the plain file, lock again, all under one hold of the lock so that no
// reader sees the plain file. `edit` may rewrite or replace the file. When the unlock fails,
// `edit` is not run and the file is untouched. The result is the first failure: the unlock's,
// then IoError when `edit` returns false, then the lock's.
ScrambleStatus WithUnlockedFile(const std::filesystem::path& file, std::string_view keyString,
    const std::function<bool(const std::filesystem::path& plainFile)>& edit);

} // namespace zelvora::settings
