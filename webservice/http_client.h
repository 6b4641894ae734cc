#pragma once

// The HTTP/1.1 side of a SOAP call: one POST of an envelope, over a connection kept open
// between calls while the server allows it, redirects followed.
//
// The request is written exactly as the service expects it:
//     POST <path and query> HTTP/1.1
//     Host: <host>[:<port> unless 80]
//     Content-Length: <body bytes>
//     Content-Type: text/xml; charset=utf-8
//     SOAPAction: "<action>"
//     Accept: text/xml
//     User-Agent: Microsoft-ATL-Native/7.00
// and goes out in blocks of 4096 bytes. Connecting, each wait for the socket to take a block and
// each wait for response data are limited by the time-outs.

#include "platform/net/byte_stream.h"
#include "webservice/endpoint.h"
#include "webservice/http_response_reader.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace zelvora::webservice {

struct HttpTimeouts {
    std::chrono::milliseconds connect { 10000 };
    std::chrono::milliseconds send { 10000 };
    std::chrono::milliseconds receive { 10000 }; // each wait for response data
};

enum class ExchangeOutcome {
    Completed, // a whole final response was read
    ConnectFailed, // no connection to the endpoint (or to a redirect's target)
    SendFailed, // the request could not be sent, or no complete response head came back
    BodyFailed, // the head came (the status is known) but the body could not be read
};

// Builds the request head for a POST of `bodyLength` bytes with that SOAPAction value.
std::string BuildRequestHead(const Endpoint& endpoint, std::string_view soapAction, size_t bodyLength);

class HttpClient {
public:
    static constexpr int kMaxRedirects = 5;
    static constexpr size_t kBlockSize = 4096;

    HttpClient(std::shared_ptr<platform::Connector> connector, HttpTimeouts timeouts, HttpReadLimits limits);

    // POSTs `body` to `endpoint`. On Completed and on BodyFailed `response.status` holds the
    // final status. A redirect status with a usable Location is followed up to kMaxRedirects
    // times, with the same request; after that the redirect itself is the final response.
    ExchangeOutcome Post(const Endpoint& endpoint, std::string_view soapAction, std::string_view body, HttpResponse& response);

    // Closes the kept connection, if any.
    void Disconnect();

private:
    enum class Attempt { Done, ConnectFailed, SendFailed, NoAnswerOnKeptConnection };
    Attempt Exchange(const Endpoint& endpoint, const std::string& request, HttpResponse& response, ExchangeOutcome& outcome);
    bool EnsureConnection(const Endpoint& endpoint, bool& reused);

    std::shared_ptr<platform::Connector> m_connector;
    HttpTimeouts m_timeouts;
    HttpReadLimits m_limits;
    std::unique_ptr<platform::ByteStream> m_stream;
    std::string m_connectedHost;
    uint16_t m_connectedPort { 0 };
    std::string m_request;
};

} // namespace zelvora::webservice
