#pragma once

// Reads one HTTP/1.x response from a byte stream: the status line, the headers and the body,
// whose extent is given by Content-Length, by chunked transfer coding (trailers included), or
// by the end of the connection. Interim 1xx responses are skipped.
//
// Everything that arrives is bounded: a status or header line, the whole head, the number of
// headers and the body each have a limit, and nothing is allocated ahead from what a header
// claims, so a hostile or broken server can neither exhaust memory nor make the reader walk
// past its buffer.

#include "platform/net/byte_stream.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvora::webservice {

struct HttpResponse {
    int status { 0 };
    std::vector<std::pair<std::string, std::string>> headers; // in order, names as sent
    std::string body;
    bool keepAlive { false }; // the connection may carry the next request

    // The first header of that name (case-insensitive), or nullptr.
    const std::string* Header(std::string_view name) const;
};

enum class ReadOutcome {
    Complete,
    NoAnswer, // not one byte of a response arrived (see ReadFailure for why)
    HeadFailed, // the head was cut off, too large, late or malformed
    BodyFailed, // the head was read (status is set) but the body was cut off, late, too large or malformed
};

struct HttpReadLimits {
    size_t maxBody { 64u << 20 };
    size_t maxLine { 8192 };
    size_t maxHead { 64u << 10 }; // status line and headers together, trailers likewise
    size_t maxHeaders { 100 };
    int maxInterim { 16 }; // 1xx responses skipped before the final one
};

class HttpResponseReader {
public:
    HttpResponseReader(platform::ByteStream& stream, std::chrono::milliseconds wait, HttpReadLimits limits = {})
        : m_stream(stream)
        , m_wait(wait)
        , m_limits(limits)
    {
    }

    ReadOutcome Read(HttpResponse& response);

    // How the stream failed when Read did not complete (Ok when the data itself was at fault).
    platform::NetStatus ReadFailure() const { return m_failure; }
    // Bytes received after the response's end; a connection holding any is not reused.
    bool HasSurplus() const { return m_begin < m_end; }

private:
    enum class Step { Ok, Failed, Malformed };

    Step Fill();
    Step ReadLine(std::string& line);
    Step ReadHead(HttpResponse& response, bool& interim);
    Step ReadBody(HttpResponse& response, bool& untilClose);
    Step ReadCounted(std::string& body, size_t count);
    Step ReadChunked(std::string& body);
    Step ReadUntilClose(std::string& body);
    Step ReadTrailers();

    platform::ByteStream& m_stream;
    std::chrono::milliseconds m_wait;
    HttpReadLimits m_limits;
    platform::NetStatus m_failure { platform::NetStatus::Ok };
    bool m_anyByte { false };
    char m_buffer[4096];
    size_t m_begin { 0 };
    size_t m_end { 0 };
};

} // namespace zelvora::webservice
