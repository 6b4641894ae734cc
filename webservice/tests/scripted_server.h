#pragma once

// A loopback HTTP server for transport tests: it reads each request whole (head and
// Content-Length body), records its exact bytes, and answers with the next scripted reply,
// byte for byte, then keeps the connection, closes it, or stalls until the server stops.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zelvora::webservice::test {

struct Reply {
    enum class Then { Keep, Close, Stall };
    std::string bytes;
    Then then { Then::Keep };
};

// "HTTP/1.1 <status>" with Content-Length framing around `body`, plus extra header lines.
std::string HttpAnswer(int status, const std::string& body, const std::string& extraHeaders = "");

class ScriptedServer {
public:
    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    void Add(Reply reply);
    void Add(std::string bytes, Reply::Then then = Reply::Then::Keep) { Add(Reply { std::move(bytes), then }); }

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path = "/Brisvane/MMSService.asmx") const;

    std::vector<std::string> Requests() const;
    int Connections() const;

private:
    void Run();
    void Serve(int fd);
    bool ReadRequest(int fd, std::string& request);
    bool WaitReadable(int fd);

    int m_listen { -1 };
    int m_wake[2] { -1, -1 };
    uint16_t m_port { 0 };
    mutable std::mutex m_mutex;
    std::deque<Reply> m_replies;
    std::vector<std::string> m_requests;
    int m_connections { 0 };
    std::thread m_thread;
};

} // namespace zelvora::webservice::test
