#pragma once

// Globally unique identifiers of classes, interfaces, type libraries and applications.
//
// The text form is the braced one the registry holds: "{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}".
// Components compile their identifiers in with MakeGuid, which refuses a malformed literal at
// compile time.

#include "platform/system/ascii.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::platform::com {

struct GUID {
    uint32_t Data1 { 0 };
    uint16_t Data2 { 0 };
    uint16_t Data3 { 0 };
    uint8_t Data4[8] {};

    friend constexpr auto operator<=>(const GUID&, const GUID&) = default;
    friend constexpr bool operator==(const GUID&, const GUID&) = default;
};

using IID = GUID;
using CLSID = GUID;

inline constexpr GUID GUID_NULL {};
inline constexpr IID IID_NULL {};

namespace detail {

// Reads `digits` hex digits at `pos`; nullopt when one of them is not a hex digit.
constexpr std::optional<uint32_t> HexField(std::string_view text, size_t pos, size_t digits)
{
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        int digit = ascii::HexDigit(text[pos + i]);
        if (digit < 0)
            return std::nullopt;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    return value;
}

} // namespace detail

// Parses exactly the braced form (38 characters, hex digits in either case).
constexpr std::optional<GUID> ParseGuid(std::string_view text)
{
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' || text[14] != '-'
        || text[19] != '-' || text[24] != '-')
        return std::nullopt;
    auto d1 = detail::HexField(text, 1, 8);
    auto d2 = detail::HexField(text, 10, 4);
    auto d3 = detail::HexField(text, 15, 4);
    if (!d1 || !d2 || !d3)
        return std::nullopt;
    GUID guid;
    guid.Data1 = *d1;
    guid.Data2 = static_cast<uint16_t>(*d2);
    guid.Data3 = static_cast<uint16_t>(*d3);
    constexpr size_t kByteOffsets[8] = { 20, 22, 25, 27, 29, 31, 33, 35 };
    for (size_t i = 0; i < 8; ++i) {
        auto byte = detail::HexField(text, kByteOffsets[i], 2);
        if (!byte)
            return std::nullopt;
        guid.Data4[i] = static_cast<uint8_t>(*byte);
    }
    return guid;
}

// For identifiers written in the source: a malformed literal does not compile.
consteval GUID MakeGuid(std::string_view text)
{
    auto guid = ParseGuid(text);
    if (!guid)
        throw "malformed GUID literal";
    return *guid;
}

// The braced form with upper-case hex digits, as the registry keys are written.
std::string FormatGuid(const GUID& guid);

} // namespace zelvora::platform::com
