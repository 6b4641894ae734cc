#pragma once

// Structural checks of picture files whose decoders accept a truncated file and fill the
// missing part silently. Each walks the file's blocks with bounds checks and never reads
// past the buffer.

#include <cstdint>
#include <span>

namespace zelvora::picture_composer {

// A JPEG whose data after its first start-of-scan marker never reaches an end-of-image
// marker has lost its end.
bool IsCompleteJpeg(std::span<const uint8_t> bytes);

// A GIF that ends inside a block (before its trailer or a complete last image) is truncated.
bool IsCompleteGif(std::span<const uint8_t> bytes);

// An uncompressed BMP must hold all the rows its header announces.
bool IsCompleteBmp(std::span<const uint8_t> bytes);

} // namespace zelvora::picture_composer
