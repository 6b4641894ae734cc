/*
 * Converts text between UTF-8 and UTF-16 one code point at a time. Each malformed piece turns into
 * U+FFFD and the rest of the text goes on. Utf8ToUtf16 decodes with DecodeUtf8 and splits code
 * points above the Basic Multilingual Plane into surrogate pairs. Utf16ToUtf8 joins the pairs back
 * and encodes them with AppendUtf8. Bstr's UTF-8 members are thin calls into these two.
 */
#include "platform/com/bstr.h"

#include <cstdint>

namespace zelvora::platform::com {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `pos`, moving `pos` past it; a malformed sequence yields the
// replacement character and consumes one byte.
char32_t DecodeUtf8(std::string_view text, size_t& pos)
{
    // The cast to uint8_t keeps bytes of 0x80 and above from comparing as negative when char is
    // signed.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(pos);
    if (lead < 0x80) {
        ++pos;
        return lead;
    }
    size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    // Lead bytes of the forms 110xxxxx, 1110xxxx and 11110xxx start 2-, 3- and 4-byte sequences.
    // Lone continuation bytes and F8..FF fall through to the replacement.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // Consuming just one byte on error lets the following bytes be decoded again on their own. For
    // example, E4 B8 41 yields U+FFFD, U+FFFD, then 'A'.
    if (pos + length > text.size()) {
        ++pos;
        return kReplacement;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        code = code << 6 | (byte(pos + i) & 0x3F);
    }
    // `minimum` rejects overlong forms, such as C0 80 decoding to 0. The other tests reject
    // surrogates and values above U+10FFFF, such as F4 90 80 80.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += length;
    return code;
}

void AppendUtf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // No UTF-8 sequence yields more UTF-16 units than it has bytes, so this reserve is always
    // enough.
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        char32_t code = DecodeUtf8(text, pos);
        // For U+1F600, subtracting 0x10000 leaves 0xF600. That gives a high unit of D800 | 0x3D =
        // D83D and a low unit of DC00 | 0x200 = DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 | (code >> 10));
            out += static_cast<char16_t>(0xDC00 | (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t code = text[i];
        // A high surrogate combines only with an immediately following low surrogate. Any other
        // surrogate, whether lone or reversed, becomes U+FFFD.
        if (code >= 0xD800 && code <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00
            && text[i + 1] <= 0xDFFF) {
            // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and `++i` skips the low
            // unit.
            code = 0x10000 + ((code - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            code = kReplacement;
        }
        AppendUtf8(out, code);
    }
    return out;
}

Bstr Bstr::FromUtf8(std::string_view text) { return Bstr(Utf8ToUtf16(text)); }

std::string Bstr::ToUtf8() const { return Utf16ToUtf8(m_text); }

} // namespace zelvora::platform::com
