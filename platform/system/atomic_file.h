#pragma once

// Replacing a file so that readers see either the old or the new content, never a mixture:
// the new bytes go to a temporary file in the same folder, which is flushed to disk and then
// renamed over the target. The stores of the platform layer (registry, ini files) and the
// file copy share it.

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace zelvora::platform {

enum class ReplaceMode {
    Overwrite, // an existing target is replaced
    MustNotExist, // the rename fails when the target exists (checked atomically)
};

// `fill` writes the new content to the open temporary file descriptor and returns false on
// failure. `mode` gives the permission bits of the new file (before the umask is applied when
// `applyUmask`). On failure the temporary file is removed, the target is left as it was and
// `error` (when given) explains why.
bool ReplaceFileAtomically(const std::filesystem::path& target, const std::function<bool(int fd)>& fill,
    mode_t mode, ReplaceMode replaceMode, std::string* error = nullptr, bool applyUmask = true);

// The common case: the whole new content is in memory.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);

// Writes all bytes to fd, retrying after short writes and interruptions.
bool WriteAll(int fd, std::string_view bytes);

// Reads a whole file. False when it cannot be opened or read; `missing` tells whether it
// simply does not exist.
bool ReadWholeFile(const std::filesystem::path& file, std::string& bytes, bool* missing = nullptr);

} // namespace zelvora::platform
