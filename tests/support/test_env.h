#pragma once

#include <filesystem>
#include <string>

namespace zelvora::test {

// Gives the running test binary a private world: HOME, XDG_RUNTIME_DIR (mode 700),
// XDG_CONFIG_HOME, TMPDIR and ZELVORA_REGISTRY all point into one fresh folder that is
// removed at exit. Called by the test mains before anything else runs.
void SetUpPrivateEnvironment();

// The fresh folder of this test binary.
std::filesystem::path PrivateRoot();

// A new empty folder under the private root, unique per call.
std::filesystem::path MakeTempDir(const std::string& hint = "dir");

// Top of the source tree, the build tree and the installation directory (from ctest's
// environment; fall back to paths relative to the working directory).
std::filesystem::path SourceDir();
std::filesystem::path BinaryDir();
std::filesystem::path StageDir();

// The Python interpreter the tools run on.
std::string PythonExecutable();

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace zelvora::test
