/*
 * Checks whether a JPEG, GIF or BMP byte buffer holds the whole picture its own structure
 * announces. Each check reads the fixed header first, then steps from one length-prefixed segment
 * or block to the next, and returns false as soon as a length would carry the position past the
 * end. The little-endian readers and the GIF helpers are shared steps of these walks, and none of
 * them keeps state between calls.
 */
#include "picture_composer/picture_integrity.h"

#include <cstdlib>

namespace zelvora::picture_composer {

namespace {

    // Reads two bytes as little-endian, so 0x34 0x12 gives 0x1234. Callers first check the buffer
    // length so that at + 1 lies inside the span.
    uint32_t ReadLe16(std::span<const uint8_t> b, size_t at)
    {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8;
    }

    uint32_t ReadLe32(std::span<const uint8_t> b, size_t at)
    {
        // Joins two 16-bit halves with the low half first, so 78 56 34 12 gives 0x12345678.
        return ReadLe16(b, at) | ReadLe16(b, at + 2) << 16;
    }

    bool HasEndOfImageFrom(std::span<const uint8_t> bytes, size_t pos)
    {
        // Scans byte pairs starting at pos. The condition pos + 1 < size keeps the second read
        // inside the buffer.
        for (; pos + 1 < bytes.size(); ++pos) {
            if (bytes[pos] == 0xFF && bytes[pos + 1] == 0xD9)
                return true;
        }
        return false;
    }

    // Skips a chain of GIF data sub-blocks. False when the file ends inside it.
    bool SkipGifSubBlocks(std::span<const uint8_t> bytes, size_t& pos)
    {
        while (pos < bytes.size()) {
            // Each sub-block begins with its length byte, and a zero length ends the chain with
            // pos just past it. A skip that lands on or beyond the end leaves the loop, which
            // reports truncation.
            const size_t size = bytes[pos++];
            if (size == 0)
                return true;
            pos += size;
        }
        return false;
    }

    size_t GifColourTableSize(uint8_t flags)
    {
        // Bit 7 says a colour table follows, and the low three bits give its size. Flags 0x87 mean
        // 2^(7+1) = 256 colours of 3 bytes, which is 768 bytes; without bit 7 there is no table.
        return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
    }

} // namespace

bool IsCompleteJpeg(std::span<const uint8_t> bytes)
{
    const size_t n = bytes.size();
    if (n < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8)
        return false;
    // Starts just after the FF D8 start-of-image marker.
    size_t pos = 2;
    while (pos < n) {
        // Decoders skip stray bytes before a marker, and any number of 0xFF fill bytes.
        while (pos < n && bytes[pos] != 0xFF)
            ++pos;
        while (pos < n && bytes[pos] == 0xFF)
            ++pos;
        if (pos >= n)
            return false;
        const uint8_t marker = bytes[pos++];
        if (marker == 0xDA) // The entropy-coded data never holds 0xFF 0xD9 itself.
            return HasEndOfImageFrom(bytes, pos);
        // An end-of-image marker met before any scan still counts as complete.
        if (marker == 0xD9)
            return true;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // standalone markers carry no length
        if (pos + 2 > n)
            return false;
        // The big-endian length counts its own two bytes. A value below 2 cannot be a segment, and
        // adding the length skips the whole segment from the length field onward.
        const size_t length = size_t(bytes[pos]) << 8 | bytes[pos + 1];
        if (length < 2)
            return false;
        pos += length;
    }
    return false;
}

bool IsCompleteGif(std::span<const uint8_t> bytes)
{
    const size_t n = bytes.size();
    if (n < 13 || bytes[0] != 'G' || bytes[1] != 'I' || bytes[2] != 'F')
        return false;
    // The logical screen descriptor ends at byte 13. Its flags at byte 10 tell whether a global
    // colour table follows.
    size_t pos = 13 + GifColourTableSize(bytes[10]);
    bool sawImage = false;
    while (pos < n) {
        const uint8_t block = bytes[pos++];
        if (block == 0x3B)
            return true;
        if (block == 0x21) {
            ++pos; // extension label
            if (!SkipGifSubBlocks(bytes, pos))
                return false;
        } else if (block == 0x2C) {
            if (pos + 10 > n)
                return false;
            // The image descriptor has 9 bytes after its separator, and its flags are the last of
            // them. The earlier pos + 10 > n check also covers the minimum-code-size byte read
            // next.
            pos += 9 + GifColourTableSize(bytes[pos + 8]);
            ++pos; // minimum code size of the image data
            if (!SkipGifSubBlocks(bytes, pos))
                return false;
            sawImage = true;
        } else {
            // Junk after a complete image is tolerated like a missing trailer.
            return sawImage;
        }
    }
    // Reached when the last block ended exactly at the buffer's end without a trailer. The file is
    // complete only if an image was read.
    return sawImage && pos == n;
}

bool IsCompleteBmp(std::span<const uint8_t> bytes)
{
    const size_t n = bytes.size();
    if (n < 26 || bytes[0] != 'B' || bytes[1] != 'M')
        return false;
    const uint32_t dataOffset = ReadLe32(bytes, 10);
    const uint32_t headerSize = ReadLe32(bytes, 14);
    int64_t width = 0;
    int64_t height = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t compression = 0;
    // The 12-byte core header holds 16-bit width, height and bit count, and has no compression
    // field.
    if (headerSize == 12) {
        width = ReadLe16(bytes, 18);
        height = ReadLe16(bytes, 20);
        bitsPerPixel = ReadLe16(bytes, 24);
    } else if (headerSize >= 40 && n >= 34) {
        // Wider headers use signed 32-bit sizes. A negative height marks rows stored top down,
        // which is why the row arithmetic below takes absolute values.
        width = int32_t(ReadLe32(bytes, 18));
        height = int32_t(ReadLe32(bytes, 22));
        bitsPerPixel = ReadLe16(bytes, 28);
        compression = ReadLe32(bytes, 30);
    } else {
        return false;
    }
    constexpr uint32_t kRgb = 0;
    constexpr uint32_t kBitFields = 3;
    if (compression != kRgb && compression != kBitFields)
        return true; // run-length data has no fixed size; its decoder stops at the end
    // Rows are padded to a multiple of 4 bytes. Width 3 at 24 bits gives (72 + 31) / 32 × 4 = 12
    // bytes per row.
    const int64_t stride = (std::llabs(width) * bitsPerPixel + 31) / 32 * 4;
    return int64_t(dataOffset) + stride * std::llabs(height) <= int64_t(n);
}

} // namespace zelvora::picture_composer
