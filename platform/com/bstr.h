#pragma once

// Wide strings as component interfaces pass them.
//
// A Bstr is a counted UTF-16 string: its length is kept, so embedded zero characters survive,
// and an empty string stands for the null string a caller may pass. Interface methods take
// `const Bstr&`: the caller owns the string for the duration of the call, and a callee that
// keeps the text copies it.

#include <string>
#include <string_view>

namespace zelvora::platform::com {

class Bstr {
public:
    Bstr() = default;
    Bstr(std::u16string text) : m_text(std::move(text)) { }
    Bstr(std::u16string_view text) : m_text(text) { }
    Bstr(const char16_t* text) : m_text(text ? std::u16string_view(text) : std::u16string_view()) { }

    static Bstr FromUtf8(std::string_view text);
    std::string ToUtf8() const;

    // Length in UTF-16 code units, and in bytes (twice as much).
    size_t Length() const { return m_text.size(); }
    size_t ByteLength() const { return m_text.size() * sizeof(char16_t); }
    bool Empty() const { return m_text.empty(); }

    // Always zero-terminated.
    const char16_t* Data() const { return m_text.c_str(); }
    std::u16string_view View() const { return m_text; }
    const std::u16string& Str() const { return m_text; }

    friend bool operator==(const Bstr&, const Bstr&) = default;

private:
    std::u16string m_text;
};

// Conversions between UTF-8 and UTF-16. Malformed input (a stray byte, an overlong or
// truncated sequence, an unpaired surrogate) becomes U+FFFD; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

} // namespace zelvora::platform::com
