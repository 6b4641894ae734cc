#pragma once

// The internet session of the operator portal: plain GET requests whose answers are read as
// text, on libcurl with the proxy taken from the environment (http_proxy, https_proxy,
// no_proxy).
//
// Usage:
//
//     std::unique_ptr<IInternetSession> session = OpenInternetSession();
//     InternetPage page = session->ReadPage(url);
//     switch (page.outcome) {
//     case InternetOutcome::Read:      ...page.text...  // the page's lines joined without separators
//     case InternetOutcome::NotOpened: ...              // the URL could not be opened at all
//     case InternetOutcome::Failed:    ...page.error... // the failure's own text
//     }
//     session->RequestUnread(imageUrl);                 // ask for it, close the answer unread
//     session->Close();                                 // every later request fails
//
// Every request always goes to the server (no cache) and follows redirects over http and https
// only. Whatever the status, an answer that arrives is a page (an error page is still read). A
// page is read up to InternetSessionOptions::maxPageBytes; a larger one fails instead of being
// cut short, so nothing is taken from half a page. A session serves one thread.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace zelvora::platform {

enum class InternetOutcome {
    Read, // the answer arrived and was read
    NotOpened, // the URL could not be opened (malformed, or a scheme other than http/https)
    Failed, // the exchange failed: no connection, a broken or stalled answer, a page too large
};

struct InternetPage {
    InternetOutcome outcome { InternetOutcome::Failed };
    std::string text; // Read: the page with its line breaks ("\r\n" or "\n") removed
    std::string error; // NotOpened and Failed: what went wrong, in words
};

class IInternetSession {
public:
    virtual ~IInternetSession() = default;
    // Requests the URL and reads the whole answer.
    virtual InternetPage ReadPage(const std::string& url) = 0;
    // Requests the URL and closes the answer as soon as it starts, unread. `text` stays empty.
    virtual InternetPage RequestUnread(const std::string& url) = 0;
    // Ends the session; later requests fail without touching the network.
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
};

struct InternetSessionOptions {
    size_t maxPageBytes { 4u << 20 };
    std::chrono::milliseconds connectTimeout { 60000 };
    // An answer that delivers nothing for this long is broken off.
    std::chrono::milliseconds stallTimeout { 60000 };
    // No request lasts longer than this, however slowly the bytes trickle in.
    std::chrono::milliseconds totalTimeout { 300000 };
    std::string userAgent { "Corvane" };
};

// The libcurl session.
std::unique_ptr<IInternetSession> OpenInternetSession(InternetSessionOptions options = {});

// Joins the lines of a page: removes every "\n" and a "\r" right before it.
std::string JoinLines(std::string_view page);

} // namespace zelvora::platform
