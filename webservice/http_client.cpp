/*
 * Carries one SOAP POST over a connection kept between calls. Post builds the whole request in
 * m_request. Exchange gets a connection through EnsureConnection, writes the request in blocks and
 * reads the reply with HttpResponseReader. Post resends once when a kept connection gave no
 * answer, and follows redirects by rebuilding the request for the new target. Every failed step
 * calls Disconnect, so the next call starts on a new connection.
 */
#include "webservice/http_client.h"

namespace zelvora::webservice {

using platform::NetStatus;

namespace {

bool IsRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

} // namespace

std::string BuildRequestHead(const Endpoint& endpoint, std::string_view soapAction, size_t bodyLength)
{
    std::string head;
    head.reserve(256 + endpoint.pathAndQuery.size());
    head += "POST ";
    head += endpoint.pathAndQuery;
    head += " HTTP/1.1\r\nHost: ";
    head += endpoint.HostHeader();
    head += "\r\nContent-Length: ";
    head += std::to_string(bodyLength);
    head += "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"";
    head += soapAction;
    head += "\"\r\nAccept: text/xml\r\nUser-Agent: Microsoft-ATL-Native/7.00\r\n\r\n";
    return head;
}

HttpClient::HttpClient(std::shared_ptr<platform::Connector> connector, HttpTimeouts timeouts, HttpReadLimits limits)
    : m_connector(std::move(connector))
    , m_timeouts(timeouts)
    , m_limits(limits)
{
}

void HttpClient::Disconnect()
{
    m_stream.reset();
}

bool HttpClient::EnsureConnection(const Endpoint& endpoint, bool& reused)
{
    // A kept stream is reused only for the same host and port, and only while it is not stale.
    if (m_stream && (m_connectedHost != endpoint.host || m_connectedPort != endpoint.port || m_stream->IsStale()))
        Disconnect();
    reused = m_stream != nullptr;
    if (reused)
        return true;
    m_stream = m_connector->Connect(endpoint.host, endpoint.port, m_timeouts.connect);
    // The recorded host and port are consulted only while m_stream is set, so recording them after
    // a failed Connect has no effect.
    m_connectedHost = endpoint.host;
    m_connectedPort = endpoint.port;
    return m_stream != nullptr;
}

HttpClient::Attempt HttpClient::Exchange(const Endpoint& endpoint, const std::string& request, HttpResponse& response, ExchangeOutcome& outcome)
{
    bool reused = false;
    if (!EnsureConnection(endpoint, reused))
        return Attempt::ConnectFailed;

    const std::string_view bytes = request;
    // A 10,000-byte request goes out as writes of 4096, 4096 and 1808 bytes.
    for (size_t at = 0; at < bytes.size(); at += kBlockSize) {
        const auto status = m_stream->WriteAll(bytes.substr(at, kBlockSize), m_timeouts.send);
        if (status != NetStatus::Ok) {
            Disconnect();
            // Closed while writing on a reused connection means the server dropped it while idle,
            // so Post may resend.
            return reused && status == NetStatus::Closed ? Attempt::NoAnswerOnKeptConnection : Attempt::SendFailed;
        }
    }

    HttpResponseReader reader(*m_stream, m_timeouts.receive, m_limits);
    switch (reader.Read(response)) {
    case ReadOutcome::NoAnswer:
        Disconnect();
        // A kept connection the server dropped while it sat idle: nothing of this request was
        // answered, so it is safe to send it again on a new connection.
        return reused && reader.ReadFailure() == NetStatus::Closed ? Attempt::NoAnswerOnKeptConnection : Attempt::SendFailed;
    case ReadOutcome::HeadFailed:
        Disconnect();
        return Attempt::SendFailed;
    case ReadOutcome::BodyFailed:
        Disconnect();
        outcome = ExchangeOutcome::BodyFailed;
        return Attempt::Done;
    case ReadOutcome::Complete:
        // The connection is closed when the server did not allow keep-alive, or when the reader
        // reports surplus bytes past this response, so the next call does not start mid-stream.
        if (!response.keepAlive || reader.HasSurplus())
            Disconnect();
        outcome = ExchangeOutcome::Completed;
        return Attempt::Done;
    }
    // Reached only if the reader returns a value outside the cases above.
    return Attempt::SendFailed;
}

ExchangeOutcome HttpClient::Post(const Endpoint& endpoint, std::string_view soapAction, std::string_view body, HttpResponse& response)
{
    Endpoint target = endpoint;
    for (int redirects = 0;; ++redirects) {
        // Rebuilt on each pass because a redirect can change the path and the Host header.
        m_request = BuildRequestHead(target, soapAction, body.size());
        m_request += body;
        ExchangeOutcome outcome = ExchangeOutcome::SendFailed;
        auto attempt = Exchange(target, m_request, response, outcome);
        // The first Exchange has disconnected, so this one connects afresh and cannot report
        // NoAnswerOnKeptConnection again. That limits the resend to one.
        if (attempt == Attempt::NoAnswerOnKeptConnection)
            attempt = Exchange(target, m_request, response, outcome); // on a fresh connection now
        switch (attempt) {
        case Attempt::ConnectFailed:
            return ExchangeOutcome::ConnectFailed;
        case Attempt::SendFailed:
        case Attempt::NoAnswerOnKeptConnection:
            return ExchangeOutcome::SendFailed;
        case Attempt::Done:
            break;
        }
        // redirects runs from 0 to kMaxRedirects, so at most 1 + 5 = 6 requests are sent before
        // the sixth response is returned as it stands.
        if (outcome != ExchangeOutcome::Completed || !IsRedirect(response.status) || redirects >= kMaxRedirects)
            return outcome;
        const std::string* location = response.Header("Location");
        // A missing or unresolvable Location returns the redirect itself as the final response.
        const auto next = location ? ResolveLocation(target, *location) : std::nullopt;
        if (!next)
            return outcome;
        target = *next;
    }
}

} // namespace zelvora::webservice
