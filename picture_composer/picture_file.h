#pragma once

// Pictures as files: which names the composer takes, and decoding them into an image that
// the canvas can draw quickly.

#include <QImage>

#include <string>
#include <string_view>

namespace zelvora::picture_composer {

// The extensions the composer takes, searched as a substring with the lower-cased extension
// of a file, so ".tif" or ".jp" pass as well.
inline constexpr std::string_view kPictureExtensions = ".jpg;.jpeg;*.gif;*.png;*.bmp;*.tiff;*.emf";

// The text from the last '.' of the path to its end, lower-cased, is part of the extension
// list. A path without '.' is refused.
bool IsPictureFileName(std::string_view path);

// Limits that keep a huge or lying picture from exhausting memory or freezing the window.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr int64_t kMaxPicturePixels = 64 * 1024 * 1024;

enum class PictureError {
    None,
    Unreadable, // cannot be opened or read
    Unsupported, // not JPEG, GIF, PNG, BMP or TIFF (EMF is not read yet)
    TooLarge, // the header announces a picture beyond the limits
    Damaged, // truncated or corrupt
};

struct DecodedPicture {
    QImage image; // RGB32, or premultiplied ARGB32 when the picture has transparency
    PictureError error { PictureError::None };
};

// Decodes by content, whatever the extension says. The size in the header is checked before
// any pixel is decoded.
DecodedPicture DecodePicture(const std::string& path);

} // namespace zelvora::picture_composer
