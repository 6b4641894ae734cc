#pragma once

// The sender's error log: the file "error.log", never truncated, whose first 1024 bytes hold
// the last failure's message, its terminating NUL and zero filler. A later failure overwrites
// that record in place; bytes beyond the first 1024 are left as they were.

#include <filesystem>
#include <string_view>

namespace zelvora::sender {

inline constexpr std::string_view kErrorLogName = "error.log";
inline constexpr size_t kErrorLogRecordSize = 1024;

// Writes the record into `folder`/error.log (the current directory when `folder` is empty),
// creating the file when missing. A message longer than 1023 bytes is cut at the last whole
// UTF-8 character that fits. False when the file cannot be opened or written.
bool WriteErrorLog(const std::filesystem::path& folder, std::string_view message);

} // namespace zelvora::sender
