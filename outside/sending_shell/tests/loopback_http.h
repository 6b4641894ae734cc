#pragma once

// A small HTTP server on a free loopback port for the shell's download tests. Each connection
// gets the answer of the path it asks for; unknown paths get 404.

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace zelvora::sending_shell::test {

struct LoopbackAnswer {
    int status { 200 };
    std::string body;
    // Promise this many bytes in Content-Length but close after `body` (a dropped transfer).
    size_t claimedLength { 0 };
    // Send the headers and hold the connection open without a body until the server stops.
    bool stall { false };
};

class LoopbackHttp {
public:
    LoopbackHttp();
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    void Serve(const std::string& path, LoopbackAnswer answer);
    // "http://127.0.0.1:<port>" + path
    std::string Url(const std::string& path) const;

private:
    void Run();
    void Answer(int connection);

    int m_listener { -1 };
    int m_port { 0 };
    int m_wake[2] { -1, -1 };
    std::mutex m_mutex;
    std::map<std::string, LoopbackAnswer> m_answers;
    std::thread m_thread;
};

} // namespace zelvora::sending_shell::test
