#pragma once

// Drawing the catalogue and writing it out as the deliverables' skin folders.

#include "tools/skins/catalogue.h"

#include <QImage>

#include <filesystem>
#include <string>
#include <vector>

namespace zelvora::skins {

// The finished picture of one catalogue entry, ready to be written as a 24-bit BMP.
QImage Render(const SkinBitmap& bitmap);

// Problems of a rendered picture against its entry: wrong size, key colour missing at (0,0)
// of a shaped picture or present in an unshaped one, key-coloured holes inside a shape.
std::vector<std::string> Inspect(const SkinBitmap& bitmap, const QImage& image);

// The BMP file bytes of a rendered picture.
QByteArray EncodeBmp(const QImage& image);

struct GenerateResult {
    int written { 0 };
    int removed { 0 };
    std::vector<std::string> errors;
};

// Writes "<root>/<folder>/skin/<id>.bmp" for every entry and removes bitmaps in those skin
// folders that the catalogue no longer has. Needs a running QGuiApplication and the font.
GenerateResult Generate(const std::filesystem::path& root);

} // namespace zelvora::skins
