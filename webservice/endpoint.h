#pragma once

// The service endpoint, an absolute "http://" URL split into the parts a request needs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::webservice {

struct Endpoint {
    std::string host; // as written in the URL; an IPv6 address keeps its brackets
    uint16_t port { 80 };
    std::string pathAndQuery { "/" }; // never empty; the fragment is dropped

    // "host", or "host:port" when the port is not 80: the Host header's value.
    std::string HostHeader() const;
    bool operator==(const Endpoint&) const = default;
};

// nullopt for anything but an absolute http URL with a host and, if given, a port of 1 to
// 65535. The scheme is matched without regard to case; user information is refused, as is
// any space or control character.
std::optional<Endpoint> ParseEndpoint(std::string_view url);

// The target of a redirect: an absolute URL, or a path ("/x", or relative to the current
// path's folder) on the same host.
std::optional<Endpoint> ResolveLocation(const Endpoint& base, std::string_view location);

} // namespace zelvora::webservice
