/*
 * Encodes bytes as Base64 straight into the caller's string. It sizes the output once, then fills
 * it in place, turning each three input bytes into four characters and padding a one- or two-byte
 * tail with '='.
 */
#include "webservice/base64.h"

namespace zelvora::webservice {

void AppendBase64(std::string& out, std::span<const uint8_t> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t start = out.size();
    // Four characters per started group of three bytes: 5 bytes add (5+2)/3*4 = 8 characters, and
    // an empty span adds none.
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char* to = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        *to++ = kAlphabet[group >> 18];
        *to++ = kAlphabet[(group >> 12) & 0x3F];
        *to++ = kAlphabet[(group >> 6) & 0x3F];
        *to++ = kAlphabet[group & 0x3F];
    }
    const size_t rest = bytes.size() - i;
    if (rest > 0) {
        // A missing second byte counts as zero, so its six-bit slot is replaced by '=' below.
        const uint32_t group = (uint32_t(bytes[i]) << 16) | (rest == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *to++ = kAlphabet[group >> 18];
        *to++ = kAlphabet[(group >> 12) & 0x3F];
        *to++ = rest == 2 ? kAlphabet[(group >> 6) & 0x3F] : '=';
        *to++ = '=';
    }
}

} // namespace zelvora::webservice
