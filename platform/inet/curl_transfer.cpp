/*
 * Shares the libcurl setup between the download and session code. curl_global_init runs once per
 * process. The options every transfer gets are applied to a caller's easy handle, and a failure is
 * turned into words, preferring libcurl's detailed buffer over the generic text for the code.
 */
#include "platform/inet/curl_transfer.h"

#include <algorithm>
#include <mutex>

namespace zelvora::platform {

void InitialiseCurlOnce()
{
    static std::once_flag once;
    // std::call_once makes concurrent first callers wait for one initialisation.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void PrepareCurlTransfer(
    CURL* curl, const std::string& url, const CurlTransferLimits& limits, char* errorText)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, limits.protocols);
    // Redirects are held to the same scheme list, so a redirect cannot lead to a scheme the first
    // request could not use.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, limits.protocols);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when transfers
    // run on several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeout.count()));
    // Fewer than one byte a second over the stall time-out breaks the transfer off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(
        curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(limits.stallTimeout.count() / 1000)));
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
}

std::string CurlFailureText(CURLcode code, const char* errorText)
{
    // The buffer must start zeroed for the empty test to mean that libcurl wrote nothing.
    return errorText != nullptr && errorText[0] != '\0' ? std::string(errorText)
                                                        : std::string(curl_easy_strerror(code));
}

} // namespace zelvora::platform
