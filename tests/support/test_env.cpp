/*
 * Sets up one private temporary folder per test process and answers paths inside it or from the
 * environment. The folder's path is held in the static returned by Root(), which every other
 * function reads, so SetUpPrivateEnvironment has to run before PrivateRoot or MakeTempDir give
 * paths under it. RemoveRoot is registered with atexit to delete the folder when the process ends.
 * The source, build, stage and Python lookups read their environment variable and fall back to a
 * fixed value.
 */
#include "tests/support/test_env.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zelvora::test {

namespace {

// A function-local static, so the path exists on first use whatever the initialisation order; it
// stays empty until SetUpPrivateEnvironment fills it, and empty means "not set up".
std::filesystem::path& Root()
{
    static std::filesystem::path root;
    return root;
}

// Runs from atexit; the error_code overload of remove_all keeps a failed removal from throwing
// while the process exits.
void RemoveRoot()
{
    // Keep the folder when asked, to look at what a failing test left behind.
    if (!Root().empty() && !std::getenv("ZELVORA_KEEP_TEST_DIR")) {
        std::error_code ec;
        std::filesystem::remove_all(Root(), ec);
    }
}

// An unset variable and one set to the empty string both give the fallback, e.g. ZELVORA_PYTHON=""
// yields "python3".
std::filesystem::path FromEnv(const char* name, const std::filesystem::path& fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::filesystem::path(value) : fallback;
}

} // namespace

void SetUpPrivateEnvironment()
{
    // A second call returns at once, so the variables are set and the atexit handler is registered
    // only once per process.
    if (!Root().empty())
        return;
    std::string pattern = (std::filesystem::temp_directory_path() / "zelvora-test-XXXXXX").string();
    // mkdtemp rewrites the trailing XXXXXX in place, which is why the buffer is passed with data()
    // and the same string is stored as the root afterwards.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create the test folder " + pattern);
    Root() = pattern;
    // chmod after create_directories sets the mode exactly, since the mode given at creation is
    // reduced by the umask.
    const auto make = [](const std::string& name, mode_t mode) {
        const auto dir = Root() / name;
        std::filesystem::create_directories(dir);
        chmod(dir.c_str(), mode);
        return dir.string();
    };
    setenv("HOME", make("home", 0755).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", make("runtime", 0700).c_str(), 1);
    // Nested under the home folder made just before, so the config folder lies inside HOME.
    setenv("XDG_CONFIG_HOME", make("home/.config", 0755).c_str(), 1);
    setenv("TMPDIR", make("tmp", 0755).c_str(), 1);
    setenv("ZELVORA_REGISTRY", (Root() / "registry.reg").c_str(), 1);
    std::atexit(RemoveRoot);
}

std::filesystem::path PrivateRoot() { return Root(); }

std::filesystem::path MakeTempDir(const std::string& hint)
{
    // The counter is shared by every hint and atomic, so calls from several threads still differ:
    // MakeTempDir("a") then MakeTempDir("b") give work/a-1 and work/b-2.
    static std::atomic<int> counter { 0 };
    const auto dir = Root() / "work" / (hint + "-" + std::to_string(++counter));
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path SourceDir() { return FromEnv("ZELVORA_SOURCE_DIR", std::filesystem::current_path()); }

std::filesystem::path BinaryDir() { return FromEnv("ZELVORA_BINARY_DIR", std::filesystem::current_path()); }

// The fallback is built on BinaryDir, so setting ZELVORA_BINARY_DIR alone also moves the stage
// directory.
std::filesystem::path StageDir() { return FromEnv("ZELVORA_STAGE_DIR", BinaryDir() / "stage"); }

std::string PythonExecutable() { return FromEnv("ZELVORA_PYTHON", "python3").string(); }

std::string ReadFile(const std::filesystem::path& path)
{
    // Binary mode keeps bytes as they are; a file that cannot be opened yields an empty string,
    // not an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    // trunc replaces whatever the file held before.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace zelvora::test
