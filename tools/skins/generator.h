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

// The finished picture of one icon entry: ARGB with the drawing's own alpha.
QImage RenderIcon(const SkinIcon& icon);

// Problems of a rendered icon: wrong size, no transparency at all, nothing drawn.
std::vector<std::string> InspectIcon(const SkinIcon& icon, const QImage& image);

// The PNG file bytes of a rendered icon, keeping only the chunks that describe the pixels
// (IHDR, IDAT, IEND and the like): nothing that varies with the machine or the time.
QByteArray EncodePng(const QImage& image);

struct GenerateResult {
    int written { 0 };
    int removed { 0 };
    std::vector<std::string> errors;
};

// Writes "<root>/<folder>/skin/<id>.bmp" for every bitmap and "<id>.png" for every icon, and
// removes numbered bitmaps and icons in those skin folders that the catalogue no longer has. Needs a running QGuiApplication and the font.
GenerateResult Generate(const std::filesystem::path& root);

} // namespace zelvora::skins
