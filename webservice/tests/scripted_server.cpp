/*
 * Runs a single-thread HTTP server on a loopback port for transport tests. The constructor binds
 * to port 0 so the system picks a free port, reads that port back, and starts Run on its own
 * thread. Run accepts connections one at a time and hands each to Serve, which reads whole
 * requests and answers each with the next queued reply. Every wait also watches a wake pipe, which
 * lets the destructor stop the thread. The queue, the recorded requests and the connection count
 * are shared with the test thread under m_mutex.
 */
#include "webservice/tests/scripted_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace zelvora::webservice::test {

// The status text is always X, and extraHeaders goes in as is before Content-Length, so each of
// its lines must end in CRLF. For example, HttpAnswer(200, "ok") ends with Content-Length: 2, a
// blank line and ok.
std::string HttpAnswer(int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/xml; charset=utf-8\r\n" + extraHeaders
        + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

ScriptedServer::ScriptedServer()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listen, 8) != 0 || ::pipe(m_wake) != 0)
        throw std::runtime_error("cannot listen on loopback");
    socklen_t length = sizeof address;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer()
{
    (void)!::write(m_wake[1], "x", 1);
    m_thread.join();
    ::close(m_listen);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

void ScriptedServer::Add(Reply reply)
{
    std::lock_guard lock(m_mutex);
    m_replies.push_back(std::move(reply));
}

std::string ScriptedServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> ScriptedServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int ScriptedServer::Connections() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// Waits until fd is readable (true) or the server is stopping (false).
bool ScriptedServer::WaitReadable(int fd)
{
    pollfd p[2] = { { fd, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
    // poll is retried on any error, with no timeout, and a readable wake pipe wins even when fd is
    // also readable.
    while (::poll(p, 2, -1) < 0) {
    }
    return !(p[1].revents & POLLIN);
}

void ScriptedServer::Run()
{
    while (WaitReadable(m_listen)) {
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        {
            std::lock_guard lock(m_mutex);
            ++m_connections;
        }
        // Connections are served inline, so a second client is not accepted until the first
        // connection closes.
        Serve(fd);
        ::close(fd);
    }
}

bool ScriptedServer::ReadRequest(int fd, std::string& request)
{
    size_t headEnd = std::string::npos;
    size_t wanted = 0;
    char buffer[65536];
    for (;;) {
        if (headEnd == std::string::npos) {
            headEnd = request.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                const auto at = request.find("Content-Length: ");
                // Only a Content-Length header found before the end of the head counts, matched
                // case-sensitively; without one the body is taken as empty. A 120-byte head with
                // Content-Length: 30 gives wanted = 150.
                wanted = headEnd + (at < headEnd ? std::strtoul(request.c_str() + at + 16, nullptr, 10) : 0);
            }
        }
        if (headEnd != std::string::npos && request.size() >= wanted)
            return true;
        if (!WaitReadable(fd))
            return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            return false;
        request.append(buffer, static_cast<size_t>(got));
    }
}

void ScriptedServer::Serve(int fd)
{
    for (;;) {
        std::string request;
        if (!ReadRequest(fd, request))
            return;
        Reply reply;
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(request);
            // The request is recorded before the hang-up, so tests still see it.
            if (m_replies.empty())
                return; // unscripted: hang up
            reply = std::move(m_replies.front());
            m_replies.pop_front();
        }
        std::string_view rest = reply.bytes;
        while (!rest.empty()) {
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, and partial sends loop until
            // all bytes are out.
            const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            rest.remove_prefix(static_cast<size_t>(sent));
        }
        if (reply.then == Reply::Then::Close)
            return;
        if (reply.then == Reply::Then::Stall) {
            // Hold the connection, unread, until the client goes away or the server stops.
            while (WaitReadable(fd)) {
                char byte;
                if (::recv(fd, &byte, 1, 0) <= 0)
                    return;
            }
            return;
        }
    }
}

} // namespace zelvora::webservice::test
