#pragma once

// A loopback HTTP server for the internet session's tests: each connection carries one request,
// whose head is recorded and answered by the handler with raw bytes; then the server either
// closes the connection or holds it open, silent, until it stops.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::platform::test {

struct PageReply {
    std::string bytes;
    bool holdOpen { false }; // after the bytes, keep the connection open and say nothing
};

// "HTTP/1.1 <status> X" with Content-Length framing around `body`, plus header lines.
std::string PageAnswer(int status, const std::string& body, const std::string& extraHeaders = "");

class PageServer {
public:
    // The handler gets the request's head (request line and headers).
    explicit PageServer(std::function<PageReply(const std::string& head)> handler);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path) const;
    std::vector<std::string> Heads() const;

private:
    void Run();
    void Serve(int fd);

    std::function<PageReply(const std::string&)> m_handler;
    int m_listen { -1 };
    int m_wake[2] { -1, -1 };
    uint16_t m_port { 0 };
    mutable std::mutex m_mutex;
    std::vector<std::string> m_heads;
    std::thread m_thread;
};

} // namespace zelvora::platform::test
