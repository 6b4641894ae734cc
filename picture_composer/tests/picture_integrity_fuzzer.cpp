/*
 * Feeds each fuzz input to the JPEG, GIF and BMP completeness checks and ignores their answers, so
 * only a crash or a sanitizer report counts as a finding.
 */
#include "picture_composer/picture_integrity.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    zelvora::picture_composer::IsCompleteJpeg(bytes);
    zelvora::picture_composer::IsCompleteGif(bytes);
    zelvora::picture_composer::IsCompleteBmp(bytes);
    return 0;
}
