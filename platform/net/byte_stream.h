#pragma once

// A connected byte stream under the HTTP client, and the connector that opens one.
//
// TcpConnector opens POSIX TCP sockets; every wait (connecting, each wait for the socket to take
// more bytes, each wait for bytes to arrive) is a poll with the caller's time-out, so no call
// blocks longer than that. Tests substitute their own Connector to hand the client scripted
// streams.
//
//     TcpConnector connector;
//     auto stream = connector.Connect("localhost", 80, 10000ms);
//     if (!stream) ...;                                 // no connection
//     stream->WriteAll(request, 10000ms);
//     auto [status, count] = stream->Read(buffer, 10000ms);

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zelvora::platform {

enum class NetStatus {
    Ok,
    TimedOut, // the wait ran out
    Closed, // the peer ended the stream (end of stream, reset, broken pipe)
    Failed, // any other error
};

struct ReadResult {
    NetStatus status { NetStatus::Failed };
    size_t count { 0 }; // bytes read, 0 unless status is Ok
};

class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Sends all of `bytes`; each wait for the peer to take more is limited by `timeout`.
    virtual NetStatus WriteAll(std::string_view bytes, std::chrono::milliseconds timeout) = 0;

    // Receives at most buffer.size() bytes, whatever has arrived, waiting at most `timeout`
    // for the first one. Ok with count > 0, or Closed at the end of the stream.
    virtual ReadResult Read(std::span<char> buffer, std::chrono::milliseconds timeout) = 0;

    // Without waiting: true when the stream can carry no further exchange because, while it sat
    // idle, the peer closed it or sent bytes nobody asked for.
    virtual bool IsStale() = 0;
};

class Connector {
public:
    virtual ~Connector() = default;
    // Opens a stream to host:port (a name, an IPv4 address, or an IPv6 address with or without
    // brackets) within `timeout`, or returns nullptr.
    virtual std::unique_ptr<ByteStream> Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) = 0;
};

class TcpConnector : public Connector {
public:
    std::unique_ptr<ByteStream> Connect(const std::string& host, uint16_t port, std::chrono::milliseconds timeout) override;
};

// A stream over an already connected socket, which it owns; made non-blocking here.
std::unique_ptr<ByteStream> MakeSocketStream(int fd);

} // namespace zelvora::platform
