#pragma once

// The libcurl set-up every transfer of the suite shares, for the code of this folder only (it
// brings in <curl/curl.h>). The proxy comes from the environment (http_proxy, https_proxy,
// no_proxy), as libcurl reads it by default.

#include <curl/curl.h>

#include <chrono>
#include <string>

namespace zelvora::platform {

// curl_global_init, once per process.
void InitialiseCurlOnce();

struct CurlTransferLimits {
    // The schemes a transfer may use, as a libcurl list ("http,https"); redirects may lead only
    // to these too.
    const char* protocols { "http,https" };
    std::chrono::milliseconds connectTimeout { 60000 };
    // A transfer that delivers nothing for this long is broken off.
    std::chrono::milliseconds stallTimeout { 60000 };
};

// Sets the address, the allowed schemes, up to 10 redirects, the time-outs, no signals and the
// buffer (CURL_ERROR_SIZE bytes) that receives the failure's own text.
void PrepareCurlTransfer(
    CURL* curl, const std::string& url, const CurlTransferLimits& limits, char* errorText);

// The failure in words: libcurl's detailed text when it wrote one, else the code's.
std::string CurlFailureText(CURLcode code, const char* errorText);

} // namespace zelvora::platform
