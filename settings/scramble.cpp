/*
 * Turns settings text into its stored form and back, and reads or rewrites such files on disk
 * while a lock is held on their directory. Scramble and Unscramble are pure transforms over a key
 * byte that KeyByte derives. The file entry points open the file through OpenRegular and ReadWhole
 * while a DirectoryLock is held. ReadScrambledFile shares that lock, while UnlockFile, LockFile
 * and WithUnlockedFile hold it exclusively. The in-place helpers rely on their caller already
 * holding the exclusive lock. Each step opens the file afresh by path, so a file replaced between
 * steps is the one acted on.
 */
#include "settings/scramble.h"

#include "platform/system/atomic_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::settings {

namespace {

// Five bytes, the last of them zero. HasValidTrailer compares all five, the zero included, after
// removing the key.
constexpr char kTrailerText[kTrailerSize] = { 'l', 'o', 'v', 'e', '\0' };

void XorBytes(std::string& bytes, uint8_t mask)
{
    for (char& c : bytes)
        c = static_cast<char>(static_cast<uint8_t>(c) ^ mask);
}

// The mask depends only on the key and the length modulo 256. With key K, a 300-byte text and a
// 44-byte text both get K XOR 44, and a 256-byte text gets K itself.
uint8_t BodyMask(uint8_t key, size_t plainLength) { return key ^ static_cast<uint8_t>(plainLength % 256); }

// A file descriptor closed on every path out.
class Fd {
public:
    explicit Fd(int fd)
        : m_fd(fd)
    {
    }
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // Closes any descriptor already held before taking the new one, so an Fd can be reused without
    // leaking. With copying deleted, only one object ever closes a given descriptor.
    void Reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }
    bool Valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

// flock on the directory that holds the file, held for the object's life. Locks belong to
// the open directory description, so two holders in one process exclude each other as two
// processes do. When the directory cannot be opened the file cannot be reached either, and
// the operation goes on unlocked to report that.
class DirectoryLock {
public:
    // flock is retried only when a signal interrupts it. Any other failure, like a directory that
    // will not open, leaves the operation running unlocked.
    DirectoryLock(const std::filesystem::path& file, int operation)
        : m_dir(::open(DirectoryOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (!m_dir.Valid())
            return;
        while (::flock(m_dir.Get(), operation) != 0 && errno == EINTR) {
        }
    }

private:
    static std::filesystem::path DirectoryOf(const std::filesystem::path& file)
    {
        auto dir = file.parent_path();
        // A bare file name such as "zelvora.ini" has an empty parent, so the current directory is
        // locked instead.
        return dir.empty() ? std::filesystem::path(".") : dir;
    }
    Fd m_dir;
};

ScrambleStatus OpenRegular(const std::filesystem::path& file, int flags, Fd& fd, uint64_t& size)
{
    fd.Reset(::open(file.c_str(), flags | O_CLOEXEC));
    if (!fd.Valid())
        return ScrambleStatus::CannotOpen;
    struct stat st {};
    // The checks run on the opened descriptor rather than on the path, so they describe the very
    // file that will be read. A directory, for example, opens read-only but fails S_ISREG.
    if (::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ScrambleStatus::CannotOpen;
    size = static_cast<uint64_t>(st.st_size);
    // A file over the limit is refused before any byte is read. The descriptor stays in the
    // caller's Fd, which closes it.
    if (size > kMaxScrambledFileSize)
        return ScrambleStatus::TooLarge;
    return ScrambleStatus::Ok;
}

bool ReadAll(int fd, uint64_t size, std::string& bytes)
{
    bytes.assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        // pread reads at an explicit offset regardless of the descriptor's position. A return of
        // zero before size bytes have arrived means the file shrank, and that fails too.
        const ssize_t n = ::pread(fd, bytes.data() + done, size - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    // The file grew behind our back: a writer that does not take the lock. Treat it as torn.
    char extra;
    return ::pread(fd, &extra, 1, static_cast<off_t>(size)) == 0;
}

bool RewriteFromStart(int fd, std::string_view bytes)
{
    // Writing from offset zero overwrites the old content in place but does not shorten the file.
    // Anything past the new length is left for the caller to trim.
    return ::lseek(fd, 0, SEEK_SET) == 0 && platform::WriteAll(fd, bytes);
}

ScrambleStatus ReadWhole(const std::filesystem::path& file, int flags, Fd& fd, std::string& bytes)
{
    uint64_t size = 0;
    if (const auto status = OpenRegular(file, flags, fd, size); status != ScrambleStatus::Ok)
        return status;
    if (!ReadAll(fd.Get(), size, bytes))
        return ScrambleStatus::IoError;
    return ScrambleStatus::Ok;
}

// The in-place steps; the caller holds the directory lock exclusively.
ScrambleStatus UnlockInPlace(const std::filesystem::path& file, uint8_t key)
{
    Fd fd(-1);
    std::string stored;
    if (const auto status = ReadWhole(file, O_RDWR, fd, stored); status != ScrambleStatus::Ok)
        return status;
    // Checked before Unscramble so that a short file reports TooShort rather than NoTrailer.
    if (stored.size() < kTrailerSize)
        return ScrambleStatus::TooShort;
    std::string plain;
    if (!Unscramble(stored, key, plain))
        return ScrambleStatus::NoTrailer;
    // The plain text is five bytes shorter than what was stored. Without the ftruncate, the last
    // five stored bytes would remain at the end of the file.
    if (!RewriteFromStart(fd.Get(), plain) || ::ftruncate(fd.Get(), static_cast<off_t>(plain.size())) != 0)
        return ScrambleStatus::IoError;
    return ScrambleStatus::Ok;
}

ScrambleStatus LockInPlace(const std::filesystem::path& file, uint8_t key)
{
    Fd fd(-1);
    std::string plain;
    if (const auto status = ReadWhole(file, O_RDWR, fd, plain); status != ScrambleStatus::Ok)
        return status;
    // The scrambled form is five bytes longer than the file's current bytes, so overwriting from
    // the start covers every old byte and no truncation is needed.
    if (!RewriteFromStart(fd.Get(), Scramble(plain, key)))
        return ScrambleStatus::IoError;
    return ScrambleStatus::Ok;
}

} // namespace

uint8_t KeyByte(std::string_view keyString, uint8_t seed)
{
    uint8_t key = seed;
    // Example: the key string "ab" gives seed ^ 0xE1 ^ 0xE2, which is seed ^ 0x03.
    for (const char c : keyString)
        key ^= static_cast<uint8_t>(c) | 0x80;
    return key;
}

std::string Scramble(std::string_view plain, uint8_t key)
{
    std::string stored(plain);
    XorBytes(stored, BodyMask(key, plain.size()));
    for (const char c : kTrailerText)
        stored.push_back(static_cast<char>(static_cast<uint8_t>(c) ^ key));
    return stored;
}

bool HasValidTrailer(std::string_view stored, uint8_t key)
{
    if (stored.size() < kTrailerSize)
        return false;
    const auto trailer = stored.substr(stored.size() - kTrailerSize);
    for (size_t i = 0; i < kTrailerSize; ++i) {
        if ((static_cast<uint8_t>(trailer[i]) ^ key) != static_cast<uint8_t>(kTrailerText[i]))
            return false;
    }
    return true;
}

bool Unscramble(std::string_view stored, uint8_t key, std::string& plain)
{
    if (!HasValidTrailer(stored, key))
        return false;
    // plain is assigned only after the trailer check passes, so a failed call leaves it as it was.
    plain.assign(stored.substr(0, stored.size() - kTrailerSize));
    XorBytes(plain, BodyMask(key, plain.size()));
    return true;
}

std::string_view Describe(ScrambleStatus status)
{
    switch (status) {
    case ScrambleStatus::Ok:
        return "valid scrambled file";
    case ScrambleStatus::CannotOpen:
        return "cannot be opened (missing, not accessible or not a regular file)";
    case ScrambleStatus::TooShort:
        return "too short to hold the trailer";
    case ScrambleStatus::NoTrailer:
        return "no valid trailer (plain text, damaged, or scrambled with another key)";
    case ScrambleStatus::TooLarge:
        return "too large for a settings file";
    case ScrambleStatus::IoError:
        return "read or write error";
    }
    // Reached only for a value outside the enumerators, since every enumerator returns above.
    return "unknown status";
}

ScrambleStatus ReadScrambledFile(const std::filesystem::path& file, std::string_view keyString, std::string& plain)
{
    std::string stored;
    {
        // The lock is held only while the bytes are read. The block ends before unscrambling, so
        // the lock and the descriptor are released before the in-memory work starts.
        DirectoryLock lock(file, LOCK_SH);
        Fd fd(-1);
        if (const auto status = ReadWhole(file, O_RDONLY, fd, stored); status != ScrambleStatus::Ok)
            return status;
    }
    if (stored.size() < kTrailerSize)
        return ScrambleStatus::TooShort;
    if (!Unscramble(stored, KeyByte(keyString), plain))
        return ScrambleStatus::NoTrailer;
    return ScrambleStatus::Ok;
}

ScrambleStatus UnlockFile(const std::filesystem::path& file, std::string_view keyString)
{
    DirectoryLock lock(file, LOCK_EX);
    return UnlockInPlace(file, KeyByte(keyString));
}

ScrambleStatus LockFile(const std::filesystem::path& file, std::string_view keyString)
{
    DirectoryLock lock(file, LOCK_EX);
    return LockInPlace(file, KeyByte(keyString));
}

ScrambleStatus WithUnlockedFile(const std::filesystem::path& file, std::string_view keyString,
    const std::function<bool(const std::filesystem::path& plainFile)>& edit)
{
    DirectoryLock lock(file, LOCK_EX);
    const uint8_t key = KeyByte(keyString);
    if (const auto status = UnlockInPlace(file, key); status != ScrambleStatus::Ok)
        return status;
    // edit receives the same path. LockInPlace below reopens the file by that path, so if edit
    // replaced the file, the replacement is what gets scrambled.
    const bool edited = edit(file);
    // Lock again whatever the edit did: the file must not stay plain.
    const auto locked = LockInPlace(file, key);
    // An edit that reports failure yields IoError even when the relock succeeded. Otherwise the
    // relock's own status is the result.
    if (!edited)
        return ScrambleStatus::IoError;
    return locked;
}

} // namespace zelvora::settings
