#pragma once

// Small system services every deliverable calls.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zelvora::platform {

// $TMPDIR (when it names a folder; made absolute) or "/tmp/", always with its trailing '/'.
std::string TempDirectory();

// Milliseconds of a monotonic clock as a signed 32-bit number (wraps like GetTickCount).
int32_t TickCount();

// The running program's own directory (of the executable, not of a loaded module), with its
// trailing '/'.
std::string OwnDirectory();
// The directory of the shared module holding `address` (a component finds its own files), with
// its trailing '/'; the program's directory when the address is in the program.
std::string ModuleDirectory(const void* address);

enum class IfExists { Fail, Overwrite };
// Copies a file byte for byte. With IfExists::Fail the copy fails when the target exists.
// With Overwrite the target is replaced atomically (temporary file and rename), so a failed
// copy never leaves a half-written target. False on any failure.
bool CopyFile(const std::filesystem::path& from, const std::filesystem::path& to, IfExists ifExists);

// The extension from the last '.', with the dot; "" when there is none.
std::string ExtensionOf(std::string_view path);
// The file name after the last '/'.
std::string FileNameOf(std::string_view path);

} // namespace zelvora::platform
