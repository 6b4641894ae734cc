#include "platform/inet/file_download.h"

#include "platform/inet/curl_transfer.h"

#include <cstdio>
#include <filesystem>

namespace zelvora::platform {

namespace {

// Transfer is passed to both callbacks as their user pointer. It lives on DownloadFile's stack,
// which outlasts curl_easy_perform.
struct Transfer {
    FILE* out { nullptr };
    uint64_t written { 0 };
    uint64_t maxBytes { 0 };
    bool tooLarge { false };
    bool writeFailed { false };
    int lastPercent { -1 };
    const std::function<void(int)>* progress { nullptr };
    const std::atomic<bool>* stop { nullptr };
};

size_t WriteBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    // A chunk that would pass the limit is refused whole and nothing is written. With maxBytes 100
    // and 90 written, a 20-byte chunk fails. Returning 0 makes libcurl abort, and tooLarge lets
    // the caller report the size rather than a write error.
    if (transfer->written + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    if (std::fwrite(data, 1, bytes, transfer->out) != bytes) {
        transfer->writeFailed = true;
        return 0;
    }
    transfer->written += bytes;
    return bytes;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Transfer*>(user);
    // A stop takes effect at the next progress callback. A non-zero return ends the transfer with
    // CURLE_ABORTED_BY_CALLBACK.
    if (transfer->stop->load())
        return 1; // aborts the transfer
    // total is 0 while the size is unknown. For example, 250 of 1000 bytes gives 25, and
    // lastPercent suppresses repeated calls for the same percent.
    if (total > 0 && *transfer->progress) {
        const int percent = static_cast<int>(now * 100 / total);
        if (percent != transfer->lastPercent) {
            transfer->lastPercent = percent;
            (*transfer->progress)(percent);
        }
    }
    return 0;
}

} // namespace

DownloadResult DownloadFile(const std::string& url, const std::string& file,
    const std::function<void(int)>& progress, const std::atomic<bool>& stop, const DownloadOptions& options)
{
    InitialiseCurlOnce();

    DownloadResult result;
    const std::string partial = file + ".part";
    Transfer transfer;
    transfer.out = std::fopen(partial.c_str(), "wb");
    if (!transfer.out) {
        result.error = "cannot write " + partial;
        return result;
    }
    transfer.maxBytes = options.maxBytes;
    transfer.progress = &progress;
    transfer.stop = &stop;

    CURL* curl = curl_easy_init();
    // The buffer is zeroed so that CurlFailureText can tell whether libcurl wrote a message.
    char errorText[CURL_ERROR_SIZE] = {};
    // If curl_easy_init fails, this code remains and is reported through libcurl's text for it.
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
        PrepareCurlTransfer(
            curl, url, { "http,https,ftp", options.connectTimeout, options.stallTimeout }, errorText);
        // With FAILONERROR, an HTTP status of 400 or more ends the transfer as an error instead of
        // saving the error page as the file.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        // Without this, libcurl never calls OnProgress, so neither progress nor the stop check
        // would run.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    // fclose can report a write error that buffering delayed, so its result counts toward success.
    const bool closed = std::fclose(transfer.out) == 0;

    std::error_code ignored;
    if (code == CURLE_OK && closed) {
        std::filesystem::rename(partial, file, ignored);
        if (!ignored) {
            // The final 100 is sent even when the size was never known and no earlier percent was
            // reported.
            if (progress)
                progress(100);
            result.outcome = DownloadOutcome::Done;
            return result;
        }
        result.error = "cannot rename " + partial;
    } else if (code == CURLE_ABORTED_BY_CALLBACK && stop.load()) {
        result.outcome = DownloadOutcome::Stopped;
    } else if (transfer.tooLarge) {
        result.error = "the file is larger than " + std::to_string(options.maxBytes) + " bytes";
    } else if (transfer.writeFailed || !closed) {
        result.error = "cannot write " + partial;
    } else {
        result.error = CurlFailureText(code, errorText);
    }
    // Any error from removing the part file is ignored.
    std::filesystem::remove(partial, ignored);
    return result;
}

} // namespace zelvora::platform
