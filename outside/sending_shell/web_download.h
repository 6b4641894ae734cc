#pragma once

// Fetching the file behind a web address into the temporary directory.
//
//     std::atomic<bool> stop { false };
//     DownloadResult got = DownloadFile(url, LocalFileFor(url, platform::TempDirectory()),
//         [](int percent) { ... }, stop);
//
// The download itself is the suite's (platform/inet/file_download.h): written under
// "<name>.part" and renamed when complete; HTTP statuses of 400 or more are failures.

#include "platform/inet/file_download.h"

#include <string>

namespace zelvora::sending_shell {

using platform::DownloadFile;
using platform::DownloadOptions;
using platform::DownloadOutcome;
using platform::DownloadResult;

// The local file for a web address: the last segment of its path (query and fragment left
// out), with every byte other than letters, digits, '.', '-' and '_' replaced by '_', in
// `directory` (which ends in '/'). "download" when the address names no file.
std::string LocalFileFor(const std::string& url, const std::string& directory);

} // namespace zelvora::sending_shell
