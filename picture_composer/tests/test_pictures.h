#pragma once

// Picture files for the composer's tests, written by Qt's own encoders or by hand where a
// file must lie about itself.

#include <QColor>
#include <QImage>

#include <filesystem>
#include <string>

namespace zelvora::picture_composer::test {

// A picture whose four quadrants are red, green, blue and yellow (left to right, top to
// bottom), so that the region a render took can be told from its colour.
QImage QuadrantPicture(int width, int height);

// Writes the image in the format Qt names ("png", "jpeg", "bmp", "tiff"); fails the test when
// it cannot. "gif" gives a stored 60 x 40 quadrant picture, as Qt cannot write GIF.
void SavePicture(const QImage& image, const std::filesystem::path& path, const char* format);

// Cuts a file down to its first `keep` bytes.
void Truncate(const std::filesystem::path& path, size_t keep);

// A PNG of a few dozen bytes whose header announces width x height pixels.
std::string PngHeaderClaiming(int width, int height);

// A small valid JPEG whose frame header is patched to announce width x height pixels.
std::string JpegClaiming(int width, int height);

} // namespace zelvora::picture_composer::test
