/*
 * Reads one HTTP/1.x response from a ByteStream into an HttpResponse. Read calls ReadHead, which
 * reads the status line and headers through ReadLine, and loops past interim 1xx responses.
 * ReadBody then chooses chunked, Content-Length or read-until-close framing. m_begin and m_end
 * mark the unread part of m_buffer, and every step shares them, so bytes fetched beyond one line
 * or chunk stay for the next step. Sizes are checked against m_limits, and Read maps a failing
 * Step to NoAnswer, HeadFailed or BodyFailed.
 */
#include "webservice/http_response_reader.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>

namespace zelvora::webservice {

using platform::NetStatus;

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view Trim(std::string_view text)
{
    // Only spaces and tabs are trimmed.
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool IsTokenCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    // Header names must consist of these characters: printable ASCII without the separators
    // listed.
    return u > 0x20 && u < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

// Calls `visit` with each comma-separated, trimmed element of every header named `name`.
template<typename Visit>
void ForEachListElement(const HttpResponse& response, std::string_view name, Visit visit)
{
    for (const auto& [headerName, value] : response.headers) {
        if (!EqualsNoCase(headerName, name))
            continue;
        std::string_view rest = value;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            visit(Trim(rest.substr(0, comma)));
            // "close, Upgrade" visits "close" and "Upgrade". "a,,b" also visits an empty element,
            // while a trailing comma adds none because the loop ends on empty rest.
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
}

bool HasListElement(const HttpResponse& response, std::string_view name, std::string_view element)
{
    bool found = false;
    ForEachListElement(response, name, [&](std::string_view item) { found = found || EqualsNoCase(item, element); });
    return found;
}

// "HTTP/1.1 200 OK": the minor version and the status, or false.
bool ParseStatusLine(std::string_view line, int& minor, int& status)
{
    // Twelve characters is the shortest "HTTP/1.x NNN". A reason phrase is optional but must be
    // preceded by a space.
    if (line.size() < 12 || !line.starts_with("HTTP/1.") || !std::isdigit(static_cast<unsigned char>(line[7]))
        || line[8] != ' ')
        return false;
    minor = line[7] - '0';
    const auto code = line.substr(9, 3);
    if (!std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    if (line.size() > 12 && line[12] != ' ')
        return false;
    status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
    return status >= 100 && status <= 599;
}

} // namespace

const std::string* HttpResponse::Header(std::string_view name) const
{
    for (const auto& [headerName, value] : headers) {
        if (EqualsNoCase(headerName, name))
            return &value;
    }
    return nullptr;
}

HttpResponseReader::Step HttpResponseReader::Fill()
{
    // Unread bytes are used first, and the stream is read only once the buffer is drained.
    if (m_begin < m_end)
        return Step::Ok;
    const auto result = m_stream.Read(m_buffer, m_wait);
    if (result.status != NetStatus::Ok || result.count == 0) {
        // A zero-byte read reported as Ok is recorded as Failed, so m_failure is Closed only when
        // the stream itself says so.
        m_failure = result.status == NetStatus::Ok ? NetStatus::Failed : result.status;
        return Step::Failed;
    }
    // Read uses this to tell a connection that never answered from a response cut off partway.
    m_anyByte = true;
    m_begin = 0;
    m_end = result.count;
    return Step::Ok;
}

HttpResponseReader::Step HttpResponseReader::ReadLine(std::string& line)
{
    line.clear();
    for (;;) {
        if (const auto step = Fill(); step != Step::Ok)
            return step;
        const char* start = m_buffer + m_begin;
        const char* newline = static_cast<const char*>(std::memchr(start, '\n', m_end - m_begin));
        const size_t take = newline ? static_cast<size_t>(newline - start) : m_end - m_begin;
        // The limit counts bytes before the newline across every refill, so a long line fails even
        // when it arrives in pieces.
        if (line.size() + take > m_limits.maxLine)
            return Step::Malformed;
        line.append(start, take);
        m_begin += take;
        if (newline) {
            ++m_begin;
            // Both CRLF and a bare LF end a line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return Step::Ok;
        }
    }
}

HttpResponseReader::Step HttpResponseReader::ReadHead(HttpResponse& response, bool& interim)
{
    std::string line;
    if (const auto step = ReadLine(line); step != Step::Ok)
        return step;
    int minor = 0;
    // 101 is refused because switching protocols cannot be followed here. Every other 1xx is
    // treated as interim below.
    if (!ParseStatusLine(line, minor, response.status) || response.status == 101)
        return Step::Malformed;
    interim = response.status < 200;

    size_t headBytes = line.size();
    for (;;) {
        if (const auto step = ReadLine(line); step != Step::Ok)
            return step;
        if (line.empty())
            break;
        headBytes += line.size();
        // headBytes counts line contents without their line endings, starting with the status
        // line.
        if (headBytes > m_limits.maxHead || response.headers.size() >= m_limits.maxHeaders)
            return Step::Malformed;
        const auto colon = line.find(':');
        if (colon == std::string::npos || colon == 0
            || !std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(colon), IsTokenCharacter))
            return Step::Malformed;
        // Names keep their case and repeated headers keep their order. Lookups compare without
        // regard to case.
        response.headers.emplace_back(line.substr(0, colon), std::string(Trim(std::string_view(line).substr(colon + 1))));
    }
    // HTTP/1.1 keeps the connection unless "Connection: close" appears, while HTTP/1.0 keeps it
    // only with "keep-alive".
    response.keepAlive = minor >= 1 ? !HasListElement(response, "Connection", "close")
                                    : HasListElement(response, "Connection", "keep-alive");
    return Step::Ok;
}

HttpResponseReader::Step HttpResponseReader::ReadCounted(std::string& body, size_t count)
{
    // Every append is checked this way, so body.size() never exceeds maxBody and the subtraction
    // cannot wrap.
    if (count > m_limits.maxBody - body.size())
        return Step::Malformed;
    while (count > 0) {
        if (const auto step = Fill(); step != Step::Ok)
            return step;
        const size_t take = std::min(count, m_end - m_begin);
        body.append(m_buffer + m_begin, take);
        m_begin += take;
        count -= take;
    }
    return Step::Ok;
}

HttpResponseReader::Step HttpResponseReader::ReadTrailers()
{
    std::string line;
    size_t bytes = 0;
    // Trailer lines are checked against the head's limits and then discarded.
    for (size_t count = 0;; ++count) {
        if (const auto step = ReadLine(line); step != Step::Ok)
            return step;
        if (line.empty())
            return Step::Ok;
        bytes += line.size();
        if (bytes > m_limits.maxHead || count >= m_limits.maxHeaders || line.find(':') == std::string::npos)
            return Step::Malformed;
    }
}

HttpResponseReader::Step HttpResponseReader::ReadChunked(std::string& body)
{
    std::string line;
    for (;;) {
        if (const auto step = ReadLine(line); step != Step::Ok)
            return step;
        // The size ends at ';', space or tab, and the extension after it is ignored: "1A;x=y"
        // gives 26.
        const auto digitsEnd = std::min(line.find_first_of("; \t"), line.size());
        // More than 16 hex digits could not fit in 64 bits.
        if (digitsEnd == 0 || digitsEnd > 16)
            return Step::Malformed;
        uint64_t size = 0;
        for (size_t i = 0; i < digitsEnd; ++i) {
            const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return Step::Malformed;
            size = size * 16 + static_cast<uint64_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        }
        // A zero-size chunk is the last one, and only trailers follow it.
        if (size == 0)
            return ReadTrailers();
        if (size > m_limits.maxBody - body.size())
            return Step::Malformed;
        if (const auto step = ReadCounted(body, static_cast<size_t>(size)); step != Step::Ok)
            return step;
        if (const auto step = ReadLine(line); step != Step::Ok)
            return step;
        // The chunk data must be followed by an empty line.
        if (!line.empty())
            return Step::Malformed;
    }
}

HttpResponseReader::Step HttpResponseReader::ReadUntilClose(std::string& body)
{
    for (;;) {
        if (Fill() != Step::Ok)
            return m_failure == NetStatus::Closed ? Step::Ok : Step::Failed;
        const size_t take = m_end - m_begin;
        if (take > m_limits.maxBody - body.size())
            return Step::Malformed;
        body.append(m_buffer + m_begin, take);
        m_begin = m_end;
    }
}

HttpResponseReader::Step HttpResponseReader::ReadBody(HttpResponse& response, bool& untilClose)
{
    untilClose = false;
    // Neither 204 nor 304 carries a body, whatever the headers say.
    if (response.status == 204 || response.status == 304)
        return Step::Ok;

    bool anyCoding = false;
    std::string_view lastCoding;
    ForEachListElement(response, "Transfer-Encoding", [&](std::string_view coding) {
        anyCoding = true;
        lastCoding = coding;
    });
    // The last coding decides: chunked is decoded, and any other coding makes the body run until
    // the connection closes.
    if (anyCoding) {
        if (EqualsNoCase(lastCoding, "chunked"))
            return ReadChunked(response.body);
        untilClose = true;
        return ReadUntilClose(response.body);
    }

    std::optional<uint64_t> length;
    for (const auto& [name, value] : response.headers) {
        if (!EqualsNoCase(name, "Content-Length"))
            continue;
        // At most 19 digits stays below the 64-bit maximum, so stoull cannot throw or overflow.
        if (value.empty() || value.size() > 19 || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return Step::Malformed;
        const uint64_t parsed = std::stoull(value);
        // Repeated Content-Length headers are accepted only when they agree.
        if (length && *length != parsed)
            return Step::Malformed;
        length = parsed;
    }
    if (length)
        return *length > m_limits.maxBody ? Step::Malformed : ReadCounted(response.body, static_cast<size_t>(*length));
    // With neither a coding nor a length, the body runs until the server closes.
    untilClose = true;
    return ReadUntilClose(response.body);
}

ReadOutcome HttpResponseReader::Read(HttpResponse& response)
{
    m_failure = NetStatus::Ok;
    for (int interimCount = 0;; ++interimCount) {
        // The response is reset on each pass so headers of an interim response do not carry into
        // the final one.
        response = HttpResponse();
        bool interim = false;
        if (ReadHead(response, interim) != Step::Ok)
            return m_anyByte ? ReadOutcome::HeadFailed : ReadOutcome::NoAnswer;
        if (interim) {
            // With maxInterim at 2, two interim responses are skipped and a third fails.
            if (interimCount >= m_limits.maxInterim)
                return ReadOutcome::HeadFailed;
            continue;
        }
        bool untilClose = false;
        if (ReadBody(response, untilClose) != Step::Ok) {
            // After a failed body the stream position is unknown, so the connection must not be
            // reused.
            response.keepAlive = false;
            return ReadOutcome::BodyFailed;
        }
        // A close-delimited body has used up the connection.
        if (untilClose)
            response.keepAlive = false;
        return ReadOutcome::Complete;
    }
}

} // namespace zelvora::webservice
