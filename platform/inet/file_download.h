#pragma once

// Fetching the file behind a web address (http, https or ftp) into a local file, on libcurl
// with the proxy taken from the environment.
//
//     std::atomic<bool> stop { false };
//     DownloadResult got = DownloadFile(url, "/tmp/picture.jpg", [](int percent) { ... }, stop);
//
// The file is written under "<file>.part" and renamed when it is complete, so a failed or
// stopped download never leaves a half file under the final name. Answers with an HTTP status
// of 400 or more are failures, not files.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvora::platform {

enum class DownloadOutcome { Done, Failed, Stopped };

struct DownloadResult {
    DownloadOutcome outcome { DownloadOutcome::Failed };
    std::string error; // Failed: what went wrong, in words
};

struct DownloadOptions {
    std::chrono::milliseconds connectTimeout { 30000 };
    // A transfer that delivers nothing for this long is broken off.
    std::chrono::milliseconds stallTimeout { 60000 };
    uint64_t maxBytes { 64u << 20 };
};

// Blocks until the transfer ends. `progress` (0 to 100, only when the size is known) and the
// check of `stop` happen on the calling thread.
DownloadResult DownloadFile(const std::string& url, const std::string& file,
    const std::function<void(int percent)>& progress, const std::atomic<bool>& stop,
    const DownloadOptions& options = {});

} // namespace zelvora::platform
