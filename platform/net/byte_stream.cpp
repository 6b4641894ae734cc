/*
 * Implements the byte stream over a non-blocking POSIX socket and the TCP connector that opens
 * one. Each send, receive and connect is tried at once; when the kernel would block, WaitFor polls
 * until the descriptor is ready or the deadline passes, and the call is retried. StatusOf maps a
 * failed call's errno to a NetStatus. Connect resolves the host, tries its addresses through
 * ConnectOne under one deadline, and wraps the first connected socket with MakeSocketStream.
 */
#include "platform/net/byte_stream.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

using Clock = std::chrono::steady_clock;

// Waits for `events` on fd until `deadline`. 1 ready, 0 timed out, -1 error.
int WaitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        // The remaining time is recomputed on every pass, so a poll interrupted by a signal does
        // not restart the full wait; the clamp fits it into poll's int, and a past deadline gives
        // 0.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p { fd, events, 0 };
        const int ready = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
        if (ready > 0)
            return 1;
        // A poll that returns 0 before the deadline, as when the remainder was rounded down to
        // whole milliseconds, loops for what is left.
        if (ready == 0 && Clock::now() >= deadline)
            return 0;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

NetStatus StatusOf(int error)
{
    switch (error) {
    case ECONNRESET:
    case EPIPE:
    case ECONNABORTED:
        return NetStatus::Closed;
    case ETIMEDOUT:
        return NetStatus::TimedOut;
    default:
        return NetStatus::Failed;
    }
}

class SocketStream : public ByteStream {
public:
    // Non-blocking mode makes send and recv return EAGAIN instead of hanging, which is what routes
    // every wait through WaitFor and its time-out.
    explicit SocketStream(int fd)
        : m_fd(fd)
    {
        ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        // Requests are small and answered at once: waiting to coalesce them only adds latency.
        int on = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    // The stream owns the descriptor; copying is deleted so it is closed only once.
    ~SocketStream() override { ::close(m_fd); }
    SocketStream(const SocketStream&) = delete;
    SocketStream& operator=(const SocketStream&) = delete;

    NetStatus WriteAll(std::string_view bytes, std::chrono::milliseconds timeout) override
    {
        while (!bytes.empty()) {
            // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE, reported as Closed,
            // instead of raising SIGPIPE.
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Each wait gets a fresh deadline, so the time-out limits one stall, not the whole
                // write: a peer taking some bytes every 90 ms never times out a 100 ms write.
                const int ready = WaitFor(m_fd, POLLOUT, Clock::now() + timeout);
                if (ready == 0)
                    return NetStatus::TimedOut;
                if (ready < 0)
                    return NetStatus::Failed;
                continue;
            }
            return StatusOf(errno);
        }
        return NetStatus::Ok;
    }

    ReadResult Read(std::span<char> buffer, std::chrono::milliseconds timeout) override
    {
        // Without this, recv into zero bytes would return 0 and be mistaken for the end of the
        // stream.
        if (buffer.empty())
            return { NetStatus::Ok, 0 };
        for (;;) {
            const ssize_t got = ::recv(m_fd, buffer.data(), buffer.size(), 0);
            if (got > 0)
                return { NetStatus::Ok, static_cast<size_t>(got) };
            if (got == 0)
                return { NetStatus::Closed, 0 };
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                const int ready = WaitFor(m_fd, POLLIN, Clock::now() + timeout);
                if (ready == 0)
                    return { NetStatus::TimedOut, 0 };
                if (ready < 0)
                    return { NetStatus::Failed, 0 };
                continue;
            }
            return { StatusOf(errno), 0 };
        }
    }

    bool IsStale() override
    {
        pollfd p { m_fd, POLLIN, 0 };
        if (::poll(&p, 1, 0) == 0)
            return false;
        char byte;
        // Peeking leaves any byte for a later Read. A byte, the end of stream (got 0) or an error
        // such as a reset all make the stream stale; only EAGAIN keeps it usable.
        const ssize_t got = ::recv(m_fd, &byte, 1, MSG_PEEK);
        return !(got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    }

private:
    int m_fd;
};

// Connects one resolved address within the deadline; the socket, or -1.
int ConnectOne(const addrinfo& address, Clock::time_point deadline)
{
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0)
        return fd;
    // A non-blocking connect normally reports EINPROGRESS; writability then only means the attempt
    // finished, and SO_ERROR tells whether it succeeded, a refused port giving nonzero and so -1.
    if (errno == EINPROGRESS && WaitFor(fd, POLLOUT, deadline) == 1) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
            return fd;
    }
    ::close(fd);
    return -1;
}

} // namespace

std::unique_ptr<ByteStream> MakeSocketStream(int fd)
{
    return std::make_unique<SocketStream>(fd);
}

std::unique_ptr<ByteStream> TcpConnector::Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    std::string name = host;
    // "[::1]" becomes "::1", the form getaddrinfo accepts.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    if (name.empty())
        return nullptr;

    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AF_UNSPEC asks for IPv4 and IPv6 results, tried in the order returned; AI_NUMERICSERV
    // matches the decimal port string and skips a service lookup.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return nullptr;
    int fd = -1;
    // One deadline for all addresses: the limit is on connecting, not on each attempt.
    for (const addrinfo* a = found; a && fd < 0 && Clock::now() < deadline; a = a->ai_next)
        fd = ConnectOne(*a, deadline);
    ::freeaddrinfo(found);
    if (fd < 0)
        return nullptr;
    return MakeSocketStream(fd);
}

} // namespace zelvora::platform
