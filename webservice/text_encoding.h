#pragma once

// Conversions between the narrow UTF-8 text of the windows and the wide UTF-16 strings of the
// web-service contract.

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::webservice {

// UTF-8 to UTF-16. Bytes that do not form valid UTF-8 (overlong forms, surrogates, truncated
// sequences) become U+FFFD each, so text from any source converts.
std::u16string Utf8ToUtf16(std::string_view text);

// UTF-16 to UTF-8. A lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Strict UTF-8 to UTF-16 for text that must be valid (XML character data): nullopt when any
// sequence is invalid.
std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text);

} // namespace zelvora::webservice
