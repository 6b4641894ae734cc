/*
 * Runs a one-thread loopback HTTP server for tests. The constructor binds a port the kernel picks,
 * then starts Run on its own thread. Run accepts connections one at a time, reads each request
 * head, records it under the mutex for Heads, and sends the handler's reply bytes. A self-pipe
 * ends the loop: the destructor writes into it, joins the thread, then closes every descriptor.
 */
#include "platform/inet/tests/page_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace zelvora::platform::test {

std::string PageAnswer(int status, const std::string& body, const std::string& extraHeaders)
{
    // Content-Length is the body's byte count, so "hi" gives 2; each extraHeaders line must end in
    // CRLF itself, because the blank line follows directly.
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

PageServer::PageServer(std::function<PageReply(const std::string&)> handler)
    : m_handler(std::move(handler))
{
    m_listen = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The zeroed address leaves port zero, so the kernel chooses a free port, which getsockname
    // reads back into it.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listen, 16) != 0
        || getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || pipe2(m_wake, O_CLOEXEC) != 0)
        throw std::runtime_error("page server: cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    // The thread starts last, once every descriptor Run polls exists.
    m_thread = std::thread([this] { Run(); });
}

PageServer::~PageServer()
{
    (void)!write(m_wake[1], "x", 1);
    m_thread.join();
    close(m_listen);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string PageServer::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> PageServer::Heads() const
{
    std::lock_guard lock(m_mutex);
    return m_heads;
}

void PageServer::Run()
{
    std::vector<int> held;
    for (;;) {
        pollfd fds[2] = { { m_listen, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        if (fds[1].revents != 0)
            break;
        if ((fds[0].revents & POLLIN) == 0)
            continue;
        const int fd = accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::string head;
        char buffer[4096];
        // Reads until the blank line that ends the head, giving up when the client is silent for 5
        // seconds or closes; a partial or empty head is still recorded and passed to the handler.
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd p { fd, POLLIN, 0 };
            if (poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            head.append(buffer, static_cast<size_t>(got));
        }
        {
            std::lock_guard lock(m_mutex);
            m_heads.push_back(head);
        }
        const PageReply reply = m_handler(head);
        size_t sent = 0;
        while (sent < reply.bytes.size()) {
            const ssize_t n = send(fd, reply.bytes.data() + sent, reply.bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        // Held connections close only after the loop ends, so their clients see neither data nor
        // end of stream until the server stops.
        if (reply.holdOpen)
            held.push_back(fd);
        else
            close(fd);
    }
    for (const int fd : held)
        close(fd);
}

} // namespace zelvora::platform::test
