/*
 * Implements the send checks. The phone-number test slides an eleven-byte window over the text. A
 * file reference passes as an absolute local path, as a "file:" URL whose decoded path holds no
 * NUL byte, or as an http, https or ftp URL with a host. The rest are the quote trim, the lowered
 * extension and picture test, and an atoi-style conversion that clamps instead of overflowing.
 */
#include "sender/logic/send_rules.h"

#include "platform/system/ascii.h"

#include <algorithm>
#include <limits>

namespace zelvora::sender {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool HasControlBytes(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and 0x7f count; bytes from 0x80 up pass, so UTF-8 text is not
        // rejected here.
        return byte < 0x20 || byte == 0x7f;
    });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size()
        && platform::ascii::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// "file:///path" or "file://localhost/path": the path, still percent-encoded; nullopt otherwise.
std::optional<std::string_view> FileUrlPath(std::string_view reference)
{
    constexpr std::string_view kScheme = "file://";
    if (!StartsWithNoCase(reference, kScheme))
        return std::nullopt;
    std::string_view rest = reference.substr(kScheme.size());
    if (StartsWithNoCase(rest, "localhost/"))
        rest.remove_prefix(9);
    if (rest.empty() || rest.front() != '/')
        return std::nullopt;
    return rest;
}

bool IsValidPort(std::string_view digits)
{
    // The five-digit limit keeps stoi within int range; "65536" passes this check and is refused
    // by the range test.
    if (digits.empty() || digits.size() > 5 || !std::all_of(digits.begin(), digits.end(), IsDigit))
        return false;
    const int port = std::stoi(std::string(digits));
    return port >= 1 && port <= 65535;
}

// An absolute http, https or ftp URL with a host and, if given, a valid port.
bool IsNetworkUrl(std::string_view reference)
{
    const auto schemeEnd = reference.find("://");
    if (schemeEnd == std::string_view::npos)
        return false;
    const std::string_view scheme = reference.substr(0, schemeEnd);
    if (!platform::ascii::EqualNoCase(scheme, "http") && !platform::ascii::EqualNoCase(scheme, "https")
        && !platform::ascii::EqualNoCase(scheme, "ftp"))
        return false;
    // Any of these bytes anywhere in the URL, path and query included, rejects it.
    if (reference.find_first_of(" \"'<>\\`") != std::string_view::npos)
        return false;
    const std::string_view rest = reference.substr(schemeEnd + 3);
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // An authority with user information ("user@host") is refused outright.
    if (authority.find('@') != std::string_view::npos)
        return false;
    std::string_view host = authority;
    std::string_view port;
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        // "[]" has its ']' at 1 and is refused. "[::1]:8080" gives the host "[::1]" and the port
        // ":8080".
        if (close == std::string_view::npos || close == 1)
            return false;
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
        if (!port.empty() && port.front() != ':')
            return false;
    } else if (const auto colon = host.find(':'); colon != std::string_view::npos) {
        // The first colon splits host from port. "host:" leaves the port ":", and IsValidPort("")
        // refuses it.
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    if (host.empty())
        return false;
    // substr(1) drops the ':' before the digits are checked.
    return port.empty() || IsValidPort(port.substr(1));
}

std::string PercentDecode(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape whose two bytes are not both hex digits, such as "%zz", is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = platform::ascii::HexDigit(text[i + 1]);
            const int low = platform::ascii::HexDigit(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

bool IsValidPhoneNumber(std::string_view text)
{
    constexpr size_t kLength = 11;
    // Each start position is tried in turn: "+8613812345678" fails at starts 0 to 2 and matches
    // "13812345678" at start 3.
    for (size_t start = 0; start + kLength <= text.size(); ++start) {
        const std::string_view candidate = text.substr(start, kLength);
        if (candidate[0] == '1' && candidate[1] == '3'
            && std::all_of(candidate.begin() + 2, candidate.end(), IsDigit))
            return true;
    }
    return false;
}

bool IsValidFileReference(std::string_view reference)
{
    if (reference.empty() || HasControlBytes(reference))
        return false;
    if (reference.front() == '/')
        return true;
    if (const auto path = FileUrlPath(reference))
        return PercentDecode(*path).find('\0') == std::string::npos;
    return IsNetworkUrl(reference);
}

std::string LocalPathOf(std::string_view reference)
{
    if (const auto path = FileUrlPath(reference))
        return PercentDecode(*path);
    return std::string(reference);
}

std::string TrimQuotes(std::string_view text)
{
    return std::string(platform::ascii::Trim(text, "\""));
}

std::string LoweredTailFromLastDot(std::string_view reference)
{
    const auto dot = reference.rfind('.');
    // "/tmp/x.JPEG" gives ".jpeg"; "README" has no dot and gives "readme".
    std::string tail(dot == std::string_view::npos ? reference : reference.substr(dot));
    std::transform(tail.begin(), tail.end(), tail.begin(), platform::ascii::Lower);
    return tail;
}

bool IsPictureReference(std::string_view reference)
{
    return kPictureExtensions.find(LoweredTailFromLastDot(reference)) != std::string_view::npos;
}

int32_t AtoiLike(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    int64_t value = 0;
    // The value is capped at 2^31 on every digit, so the int64 cannot overflow however long the
    // digits run.
    constexpr int64_t kLimit = int64_t { std::numeric_limits<int32_t>::max() } + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i)
        value = std::min(value * 10 + (text[i] - '0'), kLimit);
    // A capped negative value becomes -2147483648 exactly: "-99999999999" returns INT32_MIN.
    if (negative)
        return static_cast<int32_t>(-value);
    // Positive values stop one lower: "99999999999" returns 2147483647.
    return static_cast<int32_t>(std::min(value, kLimit - 1));
}

} // namespace zelvora::sender
