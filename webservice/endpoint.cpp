/*
 * Splits an absolute http URL into host, port and path-with-query, and resolves a redirect's
 * Location against the current endpoint. Small helpers check for space and control characters,
 * match the scheme without regard to case and read port digits. ResolveLocation hands any absolute
 * URL back to ParseEndpoint and otherwise edits a copy of the base endpoint's path.
 */
#include "webservice/endpoint.h"

#include <algorithm>
#include <cctype>

namespace zelvora::webservice {

namespace {

bool HasForbiddenCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7F;
    });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // Only the text is lowered, so the prefix must already be written in lower case.
    return text.size() >= prefix.size()
        && std::equal(prefix.begin(), prefix.end(), text.begin(),
            [](char p, char t) { return p == std::tolower(static_cast<unsigned char>(t)); });
}

std::optional<uint16_t> ParsePort(std::string_view digits)
{
    // At most five digits keeps the sum well inside uint32_t before the range check, which refuses
    // "0" and "65536".
    if (digits.empty() || digits.size() > 5)
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    if (value == 0 || value > 65535)
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

} // namespace

std::string Endpoint::HostHeader() const
{
    return port == 80 ? host : host + ":" + std::to_string(port);
}

std::optional<Endpoint> ParseEndpoint(std::string_view url)
{
    constexpr std::string_view kScheme = "http://";
    if (!StartsWithNoCase(url, kScheme) || HasForbiddenCharacter(url))
        return std::nullopt;
    url.remove_prefix(kScheme.size());
    // Cutting at the fragment first keeps a '/' or '?' after '#' from being taken as the start of
    // the path.
    if (const auto hash = url.find('#'); hash != std::string_view::npos)
        url = url.substr(0, hash);

    const auto pathStart = url.find_first_of("/?");
    std::string_view authority = url.substr(0, pathStart);
    Endpoint endpoint;
    if (pathStart != std::string_view::npos) {
        endpoint.pathAndQuery = std::string(url.substr(pathStart));
        if (endpoint.pathAndQuery.front() == '?')
            endpoint.pathAndQuery.insert(0, "/");
    }
    // Only the authority is searched, so an '@' in the path is allowed.
    if (authority.find('@') != std::string_view::npos)
        return std::nullopt;

    std::string_view host = authority;
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        // close == 1 is an empty "[]".
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        host = authority.substr(0, close + 1);
        const auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
        }
    } else if (const auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (host.empty())
        return std::nullopt;
    endpoint.host = std::string(host);
    // The search starts after the host so that colons inside a bracketed IPv6 address are not
    // counted. "h:" yields an empty port, which ParsePort refuses. With no colon, the default 80
    // stays.
    if (authority.find(':', host.size()) != std::string_view::npos) {
        const auto value = ParsePort(port);
        if (!value)
            return std::nullopt;
        endpoint.port = *value;
    }
    return endpoint;
}

std::optional<Endpoint> ResolveLocation(const Endpoint& base, std::string_view location)
{
    // Any scheme counts as absolute here, and ParseEndpoint refuses every scheme but http.
    if (location.find("://") != std::string_view::npos)
        return ParseEndpoint(location);
    // A "//host" reference is refused rather than resolved.
    if (location.empty() || location.starts_with("//") || HasForbiddenCharacter(location))
        return std::nullopt;
    Endpoint target = base;
    if (location.front() == '/') {
        target.pathAndQuery = std::string(location);
    } else {
        const auto path = std::string_view(base.pathAndQuery).substr(0, base.pathAndQuery.find('?'));
        // The last segment is replaced: base "/a/b.asmx?q" with "c" takes "/a/b.asmx", keeps "/a/"
        // (rfind gives 2) and yields "/a/c". With no '/', npos + 1 is 0 and the location stands
        // alone.
        target.pathAndQuery = std::string(path.substr(0, path.rfind('/') + 1)) + std::string(location);
    }
    if (const auto hash = target.pathAndQuery.find('#'); hash != std::string::npos)
        target.pathAndQuery.resize(hash);
    return target;
}

} // namespace zelvora::webservice
