/*
 * Turns catalogue entries into files. Each bitmap is painted on a canvas, keyed to an opaque
 * picture, checked and encoded as BMP; each icon keeps its alpha, is checked and encoded as PNG
 * that keeps only its pixel chunks. Generate runs this for every skin set, writing into
 * "<root>/<folder>/skin" and collecting each inspection or write problem as a line of text rather
 * than stopping. An inspection problem does not hold back the write, so a faulty picture still
 * lands on disk while the run reports it. Once a set is written, numbered pictures in its folder
 * that this run did not produce are deleted.
 */
#include "tools/skins/generator.h"

#include "tools/skins/icons.h"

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
    // One flag per pixel in row-major order; the size_t cast keeps w * h out of int arithmetic.
    std::vector<char> reached(static_cast<size_t>(w) * h, 0);
    std::vector<QPoint> pending;
    // Out-of-range coordinates are ignored, so neighbours of edge pixels need no bounds checks; a
    // pixel is marked when it is pushed, so it enters the stack at most once.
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
    // Seeding from all four edges means only key pixels joined to the border count as cut-away
    // background.
    for (int x = 0; x < w; ++x) {
        visit(x, 0);
        visit(x, h - 1);
    }
    for (int y = 0; y < h; ++y) {
        visit(0, y);
        visit(w - 1, y);
    }
    // Depth-first flood fill with an explicit stack instead of recursion. In an 8 x 8 white
    // picture keyed at (0,0) and (1,0), both are reached from the top row and the count is 0; one
    // more key pixel at (4,4) has only white neighbours and counts 1.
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
            // The bool adds 0 or 1.
            enclosed += image.pixel(x, y) == kKeyColour && !reached[static_cast<size_t>(y) * w + x];
        }
    }
    return enclosed;
}

bool HasKeyColour(const QImage& image)
{
    // Stops at the first key-coloured pixel; an empty image gives false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == kKeyColour) {
                return true;
            }
        }
    }
    return false;
}

// "<digits>.bmp" or "<digits>.png": a file the generator owns.
bool IsNumberedPicture(const std::filesystem::path& file)
{
    // Only names of this form are ever deleted: "16050.bmp" qualifies, while "notes.txt", "a1.bmp"
    // and "16050.bmp.bak" do not.
    const std::string stem = file.stem().string();
    return (file.extension() == ".bmp" || file.extension() == ".png") && !stem.empty()
        && stem.find_first_not_of("0123456789") == std::string::npos;
}

std::string SizeProblem(const std::string& name, QSize actual, QSize expected)
{
    return name + ": size " + std::to_string(actual.width()) + " x " + std::to_string(actual.height()) + ", expected "
        + std::to_string(expected.width()) + " x " + std::to_string(expected.height());
}

bool WriteBytes(const std::filesystem::path& file, const QByteArray& bytes)
{
    // Truncates any existing file; the stream state after the write reflects both the open and the
    // write.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.constData(), bytes.size());
    return static_cast<bool>(out);
}

quint32 BigEndian32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // PNG stores chunk lengths most significant byte first.
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

QImage Render(const SkinBitmap& bitmap)
{
    // Paints on a transparent canvas; Finish then keys every pixel below half coverage.
    SkinCanvas canvas(bitmap.size);
    bitmap.paint(canvas.Painter(), bitmap.size);
    return canvas.Finish();
}

std::vector<std::string> Inspect(const SkinBitmap& bitmap, const QImage& image)
{
    std::vector<std::string> problems;
    const std::string name = std::to_string(bitmap.id);
    // A size mismatch is reported on its own, and the shape checks are skipped.
    if (image.size() != bitmap.size) {
        problems.push_back(SizeProblem(name, image.size(), bitmap.size));
        return problems;
    }
    if (bitmap.shaped == Shaped::Yes) {
        // A shaped picture must have the key colour at (0,0).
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

QImage RenderIcon(const SkinIcon& icon)
{
    SkinCanvas canvas(icon.size);
    icon.paint(canvas.Painter(), icon.size);
    // Unlike Render, partial coverage is kept as alpha instead of being keyed.
    return canvas.FinishWithAlpha();
}

std::vector<std::string> InspectIcon(const SkinIcon& icon, const QImage& image)
{
    std::vector<std::string> problems;
    const std::string name = "icon " + std::to_string(icon.id);
    if (image.size() != icon.size) {
        problems.push_back(SizeProblem(name, image.size(), icon.size));
        return problems;
    }
    // An image without alpha, such as Format_RGB32, is reported on its own, since every pixel
    // would read as alpha 255.
    if (!image.hasAlphaChannel()) {
        problems.push_back(name + ": no alpha channel");
        return problems;
    }
    int clear = 0;
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Only fully clear and fully opaque pixels are counted; half-covered edge pixels count
            // as neither.
            const int alpha = qAlpha(image.pixel(x, y));
            clear += alpha == 0;
            opaque += alpha == 255;
        }
    }
    // The badge's rounded corners are see-through; its body is solid.
    if (qAlpha(image.pixel(0, 0)) != 0 || clear == 0) {
        problems.push_back(name + ": the corners are not transparent");
    }
    // Integer half of the area: a 32 x 32 icon needs at least 512 fully opaque pixels.
    if (opaque < image.width() * image.height() / 2) {
        problems.push_back(name + ": less than half of it is drawn");
    }
    return problems;
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // Keep the signature and the chunks that make the picture; drop everything ancillary
    // (gamma, colour profile, physical size, text, time) except transparency.
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    // Anything without the 8-byte PNG signature gives an empty array, which Generate reports as a
    // write failure.
    if (!encoded.startsWith(QByteArray(kSignature, 8))) {
        return {};
    }
    QByteArray bytes = encoded.left(8);
    qsizetype at = 8;
    // Each chunk is 4 length bytes, 4 type bytes, the data and a 4-byte CRC, hence 12 + length;
    // the loop ends once fewer than 12 bytes remain.
    while (at + 12 <= encoded.size()) {
        const qsizetype length = BigEndian32(encoded.constData() + at);
        const QByteArray type = encoded.mid(at + 4, 4);
        // A length that runs past the end gives an empty result instead of a truncated file.
        if (length < 0 || at + 12 + length > encoded.size()) {
            return {};
        }
        if (type == "IHDR" || type == "PLTE" || type == "tRNS" || type == "IDAT" || type == "IEND") {
            // Kept chunks are copied whole with their CRC, so nothing needs recomputing.
            bytes += encoded.mid(at, 12 + length);
        }
        at += 12 + length;
    }
    return bytes;
}

GenerateResult Generate(const std::filesystem::path& root)
{
    GenerateResult result;
    // Without the font no file is written, and the missing font is the only error.
    if (!LoadSkinFont()) {
        result.errors.push_back("the font WenQuanYi Zen Hei (fonts-wqy-zenhei) is not installed");
        return result;
    }
    for (const SkinSet& set : Catalogue()) {
        const std::filesystem::path folder = root / set.folder / "skin";
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        // Holds every name of this set, including those whose write failed, so a failed write
        // never gets the old file of that name removed.
        std::set<std::string> names;
        for (const SkinBitmap& bitmap : set.bitmaps) {
            const QImage image = Render(bitmap);
            for (const std::string& problem : Inspect(bitmap, image)) {
                // Problems are prefixed with the deliverable, and the picture is written anyway.
                result.errors.push_back(set.deliverable + " " + problem);
            }
            const std::string name = std::to_string(bitmap.id) + ".bmp";
            names.insert(name);
            if (!WriteBytes(folder / name, EncodeBmp(image))) {
                result.errors.push_back("cannot write " + (folder / name).string());
                continue;
            }
            ++result.written;
        }
        for (const SkinIcon& icon : set.icons) {
            const QImage image = RenderIcon(icon);
            for (const std::string& problem : InspectIcon(icon, image)) {
                result.errors.push_back(set.deliverable + " " + problem);
            }
            const std::string name = std::to_string(icon.id) + ".png";
            names.insert(name);
            const QByteArray bytes = EncodePng(image);
            // An empty encoding counts as a write failure.
            if (bytes.isEmpty() || !WriteBytes(folder / name, bytes)) {
                result.errors.push_back("cannot write " + (folder / name).string());
                continue;
            }
            ++result.written;
        }
        // Runs after both loops so that names is complete; with the error_code overload, a folder
        // that cannot be listed simply skips removal.
        for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
            if (IsNumberedPicture(entry.path()) && !names.count(entry.path().filename().string())) {
                // Only files actually deleted are counted.
                result.removed += std::filesystem::remove(entry.path(), error) ? 1 : 0;
            }
        }
    }
    return result;
}

} // namespace zelvora::skins
