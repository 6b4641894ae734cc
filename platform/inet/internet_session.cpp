/*
 * Implements IInternetSession on one libcurl easy handle that is kept across requests. Request
 * refuses a closed session or an unsendable URL, reconfigures the handle through SetOptions,
 * performs the request and classifies the result. Receive either appends to a bounded body or
 * refuses the very first chunk so that the answer closes unread. Close frees the handle and the
 * header list, and Request's null check makes later requests fail. JoinLines strips line ends from
 * a page that was read.
 */
#include "platform/inet/internet_session.h"

#include "platform/inet/curl_transfer.h"

#include <algorithm>

namespace zelvora::platform {

namespace {

// A URL with a byte below space, a space or DEL cannot be sent as a request line.
bool HasUnsendableBytes(std::string_view url)
{
    return std::any_of(url.begin(), url.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte <= 0x20 || byte == 0x7f;
    });
}

class CurlInternetSession final : public IInternetSession {
public:
    explicit CurlInternetSession(InternetSessionOptions options)
        : m_options(std::move(options))
    {
        InitialiseCurlOnce();
        m_curl = curl_easy_init();
        // The no-cache header list is built once and given to every request.
        m_headers = curl_slist_append(m_headers, "Cache-Control: no-cache");
        m_headers = curl_slist_append(m_headers, "Pragma: no-cache");
    }

    ~CurlInternetSession() override { Close(); }

    InternetPage ReadPage(const std::string& url) override { return Request(url, Reading::Whole); }
    InternetPage RequestUnread(const std::string& url) override { return Request(url, Reading::None); }

    void Close() override
    {
        // Both pointers are nulled, so the destructor's Close after an explicit Close does nothing
        // harmful.
        if (m_curl != nullptr)
            curl_easy_cleanup(m_curl);
        m_curl = nullptr;
        curl_slist_free_all(m_headers);
        m_headers = nullptr;
    }

    bool IsOpen() const override { return m_curl != nullptr; }

private:
    enum class Reading { Whole, None };

    struct Transfer {
        Reading reading { Reading::Whole };
        size_t limit { 0 };
        std::string body;
        bool tooLarge { false };
        bool stoppedUnread { false };
    };

    static size_t Receive(char* data, size_t size, size_t count, void* context)
    {
        auto& transfer = *static_cast<Transfer*>(context);
        const size_t bytes = size * count;
        // No size limit applies here, so an unread answer of any size counts as Read.
        // stoppedUnread is what lets Request accept the resulting write error.
        if (transfer.reading == Reading::None) {
            // Returning less than was offered breaks the transfer off: the answer is closed unread.
            transfer.stoppedUnread = true;
            return 0;
        }
        // body.size() never passes limit, so this subtraction is the room left and cannot wrap.
        // With limit 1000 and 990 read, a 20-byte chunk is refused, while a page of exactly 1000
        // bytes fits.
        if (bytes > transfer.limit - transfer.body.size()) {
            transfer.tooLarge = true;
            return 0;
        }
        transfer.body.append(data, bytes);
        return bytes;
    }

    void SetOptions(const std::string& url, Transfer& transfer, char* errorText)
    {
        CURL* curl = m_curl;
        // curl_easy_reset drops the previous request's options, including the write target, while
        // the handle keeps its connections.
        curl_easy_reset(curl);
        PrepareCurlTransfer(curl, url,
            { "http,https", m_options.connectTimeout, m_options.stallTimeout }, errorText);
        // FAILONERROR is not set, so error statuses still deliver their page.
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_headers);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_options.userAgent.c_str());
        // The total limit catches an answer that trickles slowly enough to avoid the stall
        // time-out.
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_options.totalTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlInternetSession::Receive);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    }

    InternetPage Request(const std::string& url, Reading reading)
    {
        InternetPage page;
        if (m_curl == nullptr) {
            page.error = "the internet session is closed";
            return page;
        }
        if (url.empty() || HasUnsendableBytes(url)) {
            page.outcome = InternetOutcome::NotOpened;
            page.error = "the URL holds a space or a control character";
            return page;
        }
        Transfer transfer { reading, m_options.maxPageBytes, {}, false, false };
        // errorText lives only during this call, which is why the handle's buffer pointer is
        // cleared right after the perform.
        char errorText[CURL_ERROR_SIZE] = {};
        SetOptions(url, transfer, errorText);
        const CURLcode code = curl_easy_perform(m_curl);
        // The session keeps its handle, and with it the open connections, between requests.
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
        // Reaching the byte limit also ends in a write error, but without stoppedUnread, so it
        // falls through to Failed.
        if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && transfer.stoppedUnread)) {
            page.outcome = InternetOutcome::Read;
            if (reading == Reading::Whole)
                page.text = JoinLines(transfer.body);
            return page;
        }
        // The size failure is checked before libcurl's text, which would only describe a write
        // error.
        if (transfer.tooLarge) {
            page.error = "the page is larger than " + std::to_string(m_options.maxPageBytes) + " bytes";
            return page;
        }
        if (code == CURLE_URL_MALFORMAT || code == CURLE_UNSUPPORTED_PROTOCOL)
            page.outcome = InternetOutcome::NotOpened;
        page.error = CurlFailureText(code, errorText);
        return page;
    }

    InternetSessionOptions m_options;
    CURL* m_curl { nullptr };
    curl_slist* m_headers { nullptr };
};

} // namespace

std::unique_ptr<IInternetSession> OpenInternetSession(InternetSessionOptions options)
{
    return std::make_unique<CurlInternetSession>(std::move(options));
}

std::string JoinLines(std::string_view page)
{
    std::string joined;
    joined.reserve(page.size());
    // Every "\n" is dropped, and "\r" is dropped only when a "\n" follows it. For example,
    // "a\r\nb\nc" gives "abc", and "a\rb" is kept as it is.
    for (size_t i = 0; i < page.size(); ++i) {
        const char c = page[i];
        if (c == '\n')
            continue;
        if (c == '\r' && i + 1 < page.size() && page[i + 1] == '\n')
            continue;
        joined.push_back(c);
    }
    return joined;
}

} // namespace zelvora::platform
