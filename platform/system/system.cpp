#include "platform/system/system.h"

#include "platform/system/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

std::string WithTrailingSlash(std::string folder)
{
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

bool CopyContent(int from, int to)
{
    char chunk[65536];
    for (;;) {
        const ssize_t got = read(from, chunk, sizeof chunk);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(to, std::string_view(chunk, static_cast<size_t>(got))))
            return false;
    }
}

} // namespace

std::string TempDirectory()
{
    const char* tmpdir = std::getenv("TMPDIR");
    struct stat st;
    if (tmpdir && *tmpdir && stat(tmpdir, &st) == 0 && S_ISDIR(st.st_mode)) {
        // Names built from it are handed to other programs, which may run elsewhere.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(tmpdir, ec);
        return WithTrailingSlash(ec ? std::string(tmpdir) : absolute.lexically_normal().string());
    }
    return "/tmp/";
}

int32_t TickCount()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    // GetTickCount wraps after about 49.7 days and reads negative after about 24.8 days;
    // callers print it as a signed number, so keep exactly those 32 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

std::string OwnDirectory()
{
    std::error_code ec;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !program.has_parent_path())
        return WithTrailingSlash(std::filesystem::current_path(ec).string());
    return WithTrailingSlash(program.parent_path().string());
}

std::string ModuleDirectory(const void* address)
{
    Dl_info info {};
    link_map* module = nullptr;
    if (!address || dladdr1(address, &info, reinterpret_cast<void**>(&module), RTLD_DL_LINKMAP) == 0 || !module)
        return OwnDirectory();
    // The program itself has an empty name in the loader's list.
    if (!module->l_name || !*module->l_name)
        return OwnDirectory();
    std::error_code ec;
    auto file = std::filesystem::weakly_canonical(module->l_name, ec);
    if (ec)
        file = module->l_name;
    return WithTrailingSlash(file.parent_path().string());
}

bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, IfExists ifExists)
{
    const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return false;
    struct stat st;
    if (fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(source);
        return false;
    }
    if (ifExists == IfExists::Fail) {
        // Cheap early answer; the rename below checks again atomically.
        struct stat existing;
        if (lstat(to.c_str(), &existing) == 0) {
            close(source);
            return false;
        }
    }
    // The copy keeps the source's permission bits (an updated program stays executable).
    const bool copied = ReplaceFileAtomically(
        to, [source](int target) { return CopyContent(source, target); }, st.st_mode & 0777,
        ifExists == IfExists::Fail ? ReplaceMode::MustNotExist : ReplaceMode::Overwrite, nullptr, false);
    close(source);
    return copied;
}

std::string ExtensionOf(std::string_view path)
{
    const auto dot = path.rfind('.');
    return dot == std::string_view::npos ? std::string() : std::string(path.substr(dot));
}

std::string FileNameOf(std::string_view path)
{
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

} // namespace zelvora::platform
