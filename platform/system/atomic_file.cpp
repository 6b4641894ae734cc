/*
 * Implements the atomic replace with plain POSIX calls. A uniquely named temporary file is created
 * beside the target with O_EXCL and filled by the caller's callback. It is then flushed, closed
 * and renamed into place, either overwriting or refusing to replace. Last, the folder is flushed
 * so the rename itself reaches the disk. After the temporary exists, every failure removes it and
 * builds a message with Describe while errno keeps the original cause.
 */
#include "platform/system/atomic_file.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

std::string Describe(const std::string& what, const std::filesystem::path& file, int error)
{
    return what + " " + file.string() + ": " + std::strerror(error);
}

// A fresh name beside the target; O_EXCL guarantees nobody else holds it.
int CreateTemporary(const std::filesystem::path& target, mode_t mode, std::filesystem::path& temporary)
{
    // The counter keeps names apart between threads of one process, the pid between processes.
    // Target "store/registry.reg" in process 4242 first tries "store/.registry.reg.tmp.4242.0".
    static std::atomic<unsigned> counter { 0 };
    // The same folder keeps the final rename within one file system.
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Only a name clash is retried, up to 100 times; any other error returns at once with errno
    // from open.
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = folder
            / ("." + target.filename().string() + ".tmp." + std::to_string(getpid()) + "."
                + std::to_string(counter.fetch_add(1)));
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

void SyncFolder(const std::filesystem::path& target)
{
    const auto folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        // Flushes the folder entry so the rename is on disk too; errors are ignored because the
        // new file is already in place.
        fsync(fd);
        close(fd);
    }
}

// Renames without replacing. RENAME_NOREPLACE is atomic; file systems without it get a hard
// link, which fails just as atomically when the name is taken.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Only these errors mean renameat2 or its flag is unsupported here; any other errno is a real
    // failure and returned as is.
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
    if (link(from.c_str(), to.c_str()) == 0) {
        // The target already names the new content through the link, so only the temporary name is
        // dropped.
        unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST)
        return false;
    // Neither is supported here (some network and FAT mounts): check, then rename.
    struct stat st;
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // After a short write, only the unwritten rest is written again.
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, bool* missing)
{
    bytes.clear();
    if (missing)
        *missing = false;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT || errno == ENOTDIR;
        return false;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // errno is kept across close so the caller sees the read error, and partial content is
            // discarded.
            const int saved = errno;
            close(fd);
            errno = saved;
            bytes.clear();
            return false;
        }
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(got));
    }
    close(fd);
    return true;
}

bool ReplaceFileAtomically(const std::filesystem::path& target, const std::function<bool(int fd)>& fill,
    mode_t mode, ReplaceMode replaceMode, std::string* error, bool applyUmask)
{
    std::filesystem::path temporary;
    const int fd = CreateTemporary(target, mode, temporary);
    if (fd < 0) {
        if (error)
            *error = Describe("cannot create a temporary file beside", target, errno);
        return false;
    }
    const auto fail = [&](const std::string& what) {
        // Captured before unlink, which may change errno, and restored afterwards so callers see
        // the original cause.
        const int saved = errno;
        unlink(temporary.c_str());
        if (error)
            *error = Describe(what, target, saved);
        errno = saved;
        return false;
    };
    // open's mode is reduced by the umask, so exact bits need fchmod.
    if (!applyUmask && fchmod(fd, mode) != 0) {
        close(fd);
        return fail("cannot set the permissions of the new");
    }
    // Cleared so that a fill failing without setting errno is reported as EIO.
    errno = 0;
    if (!fill(fd)) {
        if (errno == 0)
            errno = EIO;
        close(fd);
        return fail("cannot write the new content of");
    }
    // Flushed before the rename, so the target never names a file whose data has not reached the
    // disk.
    if (fsync(fd) != 0) {
        close(fd);
        return fail("cannot flush the new content of");
    }
    // close can report write errors deferred until then, so its result counts too.
    if (close(fd) != 0)
        return fail("cannot close the new content of");
    const bool renamed = replaceMode == ReplaceMode::Overwrite ? rename(temporary.c_str(), target.c_str()) == 0
                                                               : RenameNoReplace(temporary, target);
    if (!renamed)
        return fail("cannot put in place");
    SyncFolder(target);
    return true;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error)
{
    // An existing file keeps its permissions; a new one gets the usual 0666 less the umask.
    struct stat st;
    // An existing file's bits, setuid, setgid and sticky included, are set exactly through fchmod
    // because applyUmask is false. A new file gets 0666 less the umask.
    const bool exists = stat(target.c_str(), &st) == 0;
    return ReplaceFileAtomically(
        target, [bytes](int fd) { return WriteAll(fd, bytes); }, exists ? (st.st_mode & 07777) : 0666,
        ReplaceMode::Overwrite, error, !exists);
}

} // namespace zelvora::platform
