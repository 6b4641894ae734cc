#include "outside/sending_shell/web_download.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>

namespace zelvora::sending_shell {

namespace {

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
    if (transfer->stop->load())
        return 1; // aborts the transfer
    if (total > 0 && *transfer->progress) {
        const int percent = static_cast<int>(now * 100 / total);
        if (percent != transfer->lastPercent) {
            transfer->lastPercent = percent;
            (*transfer->progress)(percent);
        }
    }
    return 0;
}

bool IsFileNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

} // namespace

std::string LocalFileFor(const std::string& url, const std::string& directory)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = path.find('/', hostStart);
    std::string name = pathStart == std::string::npos ? "" : path.substr(path.rfind('/') + 1);
    for (char& c : name) {
        if (!IsFileNameByte(c))
            c = '_';
    }
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "download";
    return directory + name;
}

DownloadResult DownloadFile(const std::string& url, const std::string& file,
    const std::function<void(int)>& progress, const std::atomic<bool>& stop, const DownloadOptions& options)
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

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
    char errorText[CURL_ERROR_SIZE] = {};
    CURLcode code = CURLE_FAILED_INIT;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https,ftp");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
        // Less than one byte a second for the stall time counts as a stalled transfer.
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
            std::max(1L, static_cast<long>(options.stallTimeout.count() / 1000)));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
    }
    const bool closed = std::fclose(transfer.out) == 0;

    std::error_code ignored;
    if (code == CURLE_OK && closed) {
        std::filesystem::rename(partial, file, ignored);
        if (!ignored) {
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
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
    }
    std::filesystem::remove(partial, ignored);
    return result;
}

} // namespace zelvora::sending_shell
