#include "tools/skins/generator.h"

#include <QBuffer>

#include <fstream>
#include <set>
#include <vector>

namespace zelvora::skins {

namespace {

// Key-coloured pixels that no path of key-coloured pixels joins to the border: holes that
// would punch through the shape.
int CountEnclosedKeyPixels(const QImage& image)
{
    const int w = image.width();
    const int h = image.height();
    std::vector<char> reached(static_cast<size_t>(w) * h, 0);
    std::vector<QPoint> pending;
    auto visit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= w || y >= h) {
            return;
        }
        char& seen = reached[static_cast<size_t>(y) * w + x];
        if (!seen && image.pixel(x, y) == kKeyColour) {
            seen = 1;
            pending.push_back({ x, y });
        }
    };
    for (int x = 0; x < w; ++x) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        visit(0, y);
        visit(w - 1, y);
    }
    while (!pending.empty()) {
        const QPoint p = pending.back();
        pending.pop_back();
        visit(p.x() + 1, p.y());
        visit(p.x() - 1, p.y());
        visit(p.x(), p.y() + 1);
        visit(p.x(), p.y() - 1);
    }
    int enclosed = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            enclosed += image.pixel(x, y) == kKeyColour && !reached[static_cast<size_t>(y) * w + x];
        }
    }
    return enclosed;
}

bool HasKeyColour(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kKeyColour) {
                return true;
            }
        }
    }
    return false;
}

bool IsNumericBmp(const std::filesystem::path& file)
{
    const std::string stem = file.stem().string();
    return file.extension() == ".bmp" && !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

QImage Render(const SkinBitmap& bitmap)
{
    SkinCanvas canvas(bitmap.size);
    bitmap.paint(canvas.Painter(), bitmap.size);
    return canvas.Finish();
}

std::vector<std::string> Inspect(const SkinBitmap& bitmap, const QImage& image)
{
    std::vector<std::string> problems;
    const std::string name = std::to_string(bitmap.id);
    if (image.size() != bitmap.size) {
        problems.push_back(name + ": size " + std::to_string(image.width()) + " x " + std::to_string(image.height())
            + ", expected " + std::to_string(bitmap.size.width()) + " x " + std::to_string(bitmap.size.height()));
        return problems;
    }
    if (bitmap.shaped == Shaped::Yes) {
        if (image.pixel(0, 0) != kKeyColour) {
            problems.push_back(name + ": pixel (0,0) is not the key colour");
        }
        if (const int holes = CountEnclosedKeyPixels(image); holes > 0) {
            problems.push_back(name + ": " + std::to_string(holes) + " key-coloured pixels inside the shape");
        }
    } else if (HasKeyColour(image)) {
        problems.push_back(name + ": the key colour appears in a picture drawn without shaping");
    }
    return problems;
}

QByteArray EncodeBmp(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

GenerateResult Generate(const std::filesystem::path& root)
{
    GenerateResult result;
    if (!LoadSkinFont()) {
        result.errors.push_back("the font WenQuanYi Zen Hei (fonts-wqy-zenhei) is not installed");
        return result;
    }
    for (const SkinSet& set : Catalogue()) {
        const std::filesystem::path folder = root / set.folder / "skin";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        std::set<std::string> names;
        for (const SkinBitmap& bitmap : set.bitmaps) {
            const QImage image = Render(bitmap);
            for (const std::string& problem : Inspect(bitmap, image)) {
                result.errors.push_back(set.deliverable + " " + problem);
            }
            const QByteArray bytes = EncodeBmp(image);
            const std::string name = std::to_string(bitmap.id) + ".bmp";
            names.insert(name);
            std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
            out.write(bytes.constData(), bytes.size());
            if (!out) {
                result.errors.push_back("cannot write " + (folder / name).string());
                continue;
            }
            ++result.written;
        }
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (IsNumericBmp(entry.path()) && !names.count(entry.path().filename().string())) {
                result.removed += std::filesystem::remove(entry.path(), error) ? 1 : 0;
            }
        }
    }
    return result;
}

} // namespace zelvora::skins
