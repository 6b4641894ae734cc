/*
 * Converts between UTF-8 and UTF-16 by way of whole code points. DecodeOne reads one code point
 * from UTF-8 and is shared by two callers: the lenient Utf8ToUtf16, which substitutes U+FFFD for
 * each failure, and the strict variant, which gives up with nullopt. AppendUtf16 and AppendUtf8
 * write a code point back out. Utf16ToUtf8 joins surrogate pairs itself and replaces any unpaired
 * surrogate.
 */
#include "webservice/text_encoding.h"

namespace zelvora::webservice {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `at`, advancing it. nullopt for an invalid sequence, after
// which `at` has moved past the first byte only.
std::optional<char32_t> DecodeOne(std::string_view text, size_t& at)
{
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, value = lead & 0x07, minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    // After the lead byte, at is at most the size, so the subtraction cannot wrap; too few
    // remaining bytes count as a failure.
    if (text.size() - at < static_cast<size_t>(extra))
        return std::nullopt;
    for (int i = 0; i < extra; ++i) {
        const auto next = static_cast<unsigned char>(text[at + i]);
        if ((next & 0xC0) != 0x80)
            return std::nullopt;
        value = (value << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and encoded surrogates; for C0 AF the bits give
    // 0x2F, which is below the 0x80 minimum.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    // Advancing only on success means the continuation bytes of a bad sequence are read again as
    // lead bytes, and each one fails on its own.
    at += extra;
    return value;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // For U+1F600, subtracting leaves 0xF600; the top bits 0x3D and the low ten bits 0x200
        // give the pair D83D DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Callers only pass values up to U+10FFFF, so four bytes are always enough.
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    // The UTF-8 length is an upper bound on the number of UTF-16 units, since every unit,
    // replacements included, consumes at least one byte.
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size())
        AppendUtf16(out, DecodeOne(text, at).value_or(kReplacement));
    return out;
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const auto c = DecodeOne(text, at);
        if (!c)
            return std::nullopt;
        AppendUtf16(out, *c);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        // A high surrogate is joined only with a following low surrogate. For example, 0xD83D then
        // 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

} // namespace zelvora::webservice
