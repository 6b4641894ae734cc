/*
 * Tests the TCP connector and socket stream against a plain loopback listener. Each test connects
 * a client stream and wraps the accepted socket as a peer stream. The tests cover bytes in both
 * directions, the end of stream, bounded waits, staleness and failed connects.
 */
#include "platform/net/byte_stream.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace zelvora::platform {
namespace {

using namespace std::chrono_literals;

// A listening loopback socket on a free port.
class Listener {
public:
    // Port zero lets the kernel choose a free port, read back with getsockname.
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_fd, 4);
        socklen_t length = sizeof address;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { Close(); }
    void Close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    // Blocks until a connection is queued; the tests call it after Connect has returned, so one is
    // already in the backlog.
    int Accept() { return ::accept(m_fd, nullptr, nullptr); }
    uint16_t Port() const { return m_port; }

private:
    int m_fd { -1 };
    uint16_t m_port { 0 };
};

// Read may return fewer bytes than asked, so this loops; on any status but Ok it stops early and
// returns the short text, so the comparison shows what did arrive.
std::string ReadExactly(ByteStream& stream, size_t size)
{
    std::string text;
    char buffer[4096];
    while (text.size() < size) {
        const auto result = stream.Read(buffer, 5000ms);
        if (result.status != NetStatus::Ok)
            break;
        text.append(buffer, result.count);
    }
    return text;
}

TEST(TcpStream, CarriesBytesBothWaysAndSeesTheEnd)
{
    Listener listener;
    TcpConnector connector;
    // A numeric address and a name that must be resolved both go through the same connect path.
    for (const char* host : { "127.0.0.1", "localhost" }) {
        auto stream = connector.Connect(host, listener.Port(), 5000ms);
        ASSERT_TRUE(stream) << host;
        auto peer = MakeSocketStream(listener.Accept());
        EXPECT_FALSE(stream->IsStale());

        ASSERT_EQ(peer->WriteAll("hello", 5000ms), NetStatus::Ok);
        EXPECT_EQ(ReadExactly(*stream, 5), "hello");

        ASSERT_EQ(stream->WriteAll("ping", 5000ms), NetStatus::Ok);
        EXPECT_EQ(ReadExactly(*peer, 4), "ping");

        // Destroying the peer closes its socket, so the client reaches end of stream: IsStale
        // peeks it without consuming it, and the next Read reports Closed.
        peer.reset();
        char buffer[16];
        EXPECT_TRUE(stream->IsStale());
        EXPECT_EQ(stream->Read(buffer, 5000ms).status, NetStatus::Closed);
    }
}

TEST(TcpStream, WaitsAreLimited)
{
    Listener listener;
    TcpConnector connector;
    auto stream = connector.Connect("127.0.0.1", listener.Port(), 5000ms);
    ASSERT_TRUE(stream);
    auto peer = MakeSocketStream(listener.Accept());
    char buffer[16];
    // Nothing was sent, so the 50 ms wait for a first byte runs out.
    EXPECT_EQ(stream->Read(buffer, 50ms).status, NetStatus::TimedOut);

    // A peer that never reads: the send buffers fill and the write times out.
    const std::string big(32 << 20, 'x');
    // The 100 ms limit applies to each wait, so TimedOut here means a single wait found no room in
    // the send buffer.
    EXPECT_EQ(stream->WriteAll(big, 100ms), NetStatus::TimedOut);
}

TEST(TcpStream, UnaskedBytesMakeAnIdleStreamStale)
{
    Listener listener;
    TcpConnector connector;
    auto stream = connector.Connect("127.0.0.1", listener.Port(), 5000ms);
    ASSERT_TRUE(stream);
    auto peer = MakeSocketStream(listener.Accept());
    ASSERT_EQ(peer->WriteAll("x", 5000ms), NetStatus::Ok);
    char buffer[1];
    // Wait for the byte without consuming it: IsStale peeks.
    for (int i = 0; i < 1000 && !stream->IsStale(); ++i)
        ::usleep(1000);
    EXPECT_TRUE(stream->IsStale());
    // Getting the one byte here shows that the repeated peeks left it in the socket.
    EXPECT_EQ(stream->Read(buffer, 5000ms).count, 1u);
}

TEST(TcpConnector, FailsWithoutAListenerOrAName)
{
    uint16_t port = 0;
    {
        // The listener takes a free port and releases it on leaving the block, so a connect to
        // that port is refused.
        Listener closed;
        port = closed.Port();
    }
    TcpConnector connector;
    EXPECT_EQ(connector.Connect("127.0.0.1", port, 5000ms), nullptr);
    // An empty host is rejected before any name lookup.
    EXPECT_EQ(connector.Connect("", 80, 5000ms), nullptr);
}

} // namespace
} // namespace zelvora::platform
