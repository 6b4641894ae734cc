#pragma once

// Base64 with the standard alphabet and '=' padding, as base64Binary values travel.

#include <cstdint>
#include <span>
#include <string>

namespace zelvora::webservice {

// Appends the encoding of `bytes` to `out`, without line breaks.
void AppendBase64(std::string& out, std::span<const uint8_t> bytes);

} // namespace zelvora::webservice
