/*
 * Checks the catalogue, the committed skin files and the generator together. Catalogue tests pin
 * sizes, ids and placements; bitmap tests read the committed files from the source tree and run
 * the generator's inspections on them; generator tests write into temporary folders and compare
 * bytes with the committed files; inspection tests feed small hand-made images. Many tests read
 * committed files, so they pass only once the pictures have been regenerated after a catalogue or
 * drawing change. Lookups return the first entry with an id, and SetOf throws for an unknown
 * deliverable.
 */
#include "tools/skins/catalogue.h"
#include "tools/skins/generator.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zelvora::skins {
namespace {

namespace fs = std::filesystem;

fs::path SkinFolder(const SkinSet& set) { return test::SourceDir() / set.folder / "skin"; }

fs::path CommittedFile(const SkinSet& set, int id) { return SkinFolder(set) / (std::to_string(id) + ".bmp"); }

const SkinBitmap* Find(const SkinSet& set, int id)
{
    // Linear search; returns the first entry with this id, or nullptr when there is none.
    for (const SkinBitmap& b : set.bitmaps) {
        if (b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

const SkinIcon* FindIcon(const SkinSet& set, int id)
{
    // Same as Find, over the icons.
    for (const SkinIcon& icon : set.icons) {
        if (icon.id == id) {
            return &icon;
        }
    }
    return nullptr;
}

fs::path CommittedIcon(const SkinSet& set, int id) { return SkinFolder(set) / (std::to_string(id) + ".png"); }

const SkinSet& SetOf(const std::string& deliverable)
{
    for (const SkinSet& set : Catalogue()) {
        if (set.deliverable == deliverable) {
            return set;
        }
    }
    // An unknown name throws, which gtest reports as a failure of the calling test.
    throw std::runtime_error("no skin set " + deliverable);
}

QImage LoadCommitted(const SkinSet& set, int id)
{
    // Converted to RGB32 so that comparisons with kKeyColour see opaque values; a missing file
    // yields a null image.
    return QImage(QString::fromStdString(CommittedFile(set, id).string())).convertToFormat(QImage::Format_RGB32);
}

TEST(SkinCatalogue, KeepsTheSizesTheWindowLayoutsFix)
{
    struct Fixed {
        const char* deliverable;
        int id;
        int width;
        int height;
    };
    // Each row pins the size of one entry that a window layout depends on.
    const Fixed fixed[] = {
        { "Tavolin", 16050, 625, 417 },
        { "Tavolin", 16051, 68, 25 }, { "Tavolin", 16052, 68, 25 }, { "Tavolin", 16053, 68, 25 },
        { "Tavolin", 16054, 68, 25 }, { "Tavolin", 16055, 68, 25 }, { "Tavolin", 16056, 68, 25 },
        { "Tavolin", 16066, 46, 25 }, { "Tavolin", 16067, 46, 25 }, { "Tavolin", 16068, 46, 25 },
        { "Tavolin", 16057, 122, 35 }, { "Tavolin", 16058, 122, 35 }, { "Tavolin", 16059, 122, 35 },
        { "Tavolin", 16060, 24, 24 }, { "Tavolin", 16061, 24, 24 }, { "Tavolin", 16062, 24, 24 },
        { "Tavolin", 16063, 19, 19 }, { "Tavolin", 16064, 19, 19 }, { "Tavolin", 16065, 19, 19 },
        // The progress dialog's close button sits at (308, 0) and its bar at (8, 24): a 300-pixel
        // bar with 5-pixel blocks holds 49 blocks.
        { "Corvane", 16025, 300, 14 }, { "Corvane", 16042, 5, 10 },
        { "Melodra", 141, 300, 14 }, { "Melodra", 142, 5, 10 }, { "Quillet", 16025, 300, 14 },
        // The wave display spans the 250-pixel slider under it.
        { "Melodra", 148, 250, 44 },
    };
    for (const Fixed& f : fixed) {
        const SkinBitmap* b = Find(SetOf(f.deliverable), f.id);
        // ASSERT ends the test at the first missing entry.
        ASSERT_NE(b, nullptr) << f.deliverable << " " << f.id;
        EXPECT_EQ(b->size, QSize(f.width, f.height)) << f.deliverable << " " << f.id;
    }
}

TEST(SkinCatalogue, IdsAreUniqueAndEveryWindowOfADeliverableIsThere)
{
    // Ids each listed deliverable must contain; duplicates are checked only for these
    // deliverables.
    const std::map<std::string, std::set<int>> required {
        { "Tavolin", { 16050, 172, 168, 169, 170, 171 } },
        { "Corvane", { 16017, 16016, 16025, 16042, 16026, 172, 168, 169, 170, 171, 16018, 16019, 16020, 16021, 16022,
                         16023, 16037, 16038, 16039, 16043, 16044, 16045, 16046, 16047, 16048 } },
        { "Melodra", { 136, 137, 138, 139, 140, 141, 142, 145, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156,
                         157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
                         176, 177, 178, 179, 180, 181, 182, 183, 184 } },
        { "Quillet", { 16016, 16025, 16042, 16026 } },
        { "Perchway", { 20001, 20002, 20003, 20004, 20005, 20006, 20007 } },
    };
    for (const auto& [deliverable, ids] : required) {
        std::set<int> seen;
        for (const SkinBitmap& b : SetOf(deliverable).bitmaps) {
            // insert reports false in .second for an id already seen.
            EXPECT_TRUE(seen.insert(b.id).second) << deliverable << " lists " << b.id << " twice";
        }
        for (int id : ids) {
            EXPECT_TRUE(seen.count(id)) << deliverable << " lacks " << id;
        }
    }
}

TEST(SkinCatalogue, ControlsLieOnTheOpaquePartOfTheirWindow)
{
    for (const SkinSet& set : Catalogue()) {
        for (const SkinBitmap& child : set.bitmaps) {
            // Every bitmap's committed file is loaded, even one with no placements, and a missing
            // file ends the test.
            const QImage face = LoadCommitted(set, child.id);
            ASSERT_FALSE(face.isNull()) << set.deliverable << " " << child.id;
            for (const Placement& at : child.placements) {
                const SkinBitmap* window = Find(set, at.windowId);
                ASSERT_NE(window, nullptr) << set.deliverable << " " << child.id;
                const QImage back = LoadCommitted(set, at.windowId);
                const QRect rect(QPoint(at.x, at.y), child.size);
                // The control's rectangle must lie inside the window picture before its pixels are
                // compared.
                ASSERT_TRUE(back.rect().contains(rect)) << set.deliverable << " " << child.id << " leaves "
                                                        << at.windowId;
                int cut = 0;
                for (int y = 0; y < face.height(); ++y) {
                    for (int x = 0; x < face.width(); ++x) {
                        // Counts pixels the control draws that fall on key colour in the window;
                        // any such pixel would be cut away by the window's shape.
                        cut += face.pixel(x, y) != kKeyColour && back.pixel(at.x + x, at.y + y) == kKeyColour;
                    }
                }
                EXPECT_EQ(cut, 0) << set.deliverable << " " << child.id << " is clipped by the shape of "
                                  << at.windowId;
            }
        }
    }
}

TEST(SkinBitmaps, CommittedFilesAre24BitWithTheirSizeAndKeyColour)
{
    for (const SkinSet& set : Catalogue()) {
        for (const SkinBitmap& b : set.bitmaps) {
            const std::string bytes = test::ReadFile(CommittedFile(set, b.id));
            // 54 bytes is the 14-byte file header plus the 40-byte info header, so an actual
            // picture is longer.
            ASSERT_GT(bytes.size(), 54u) << set.deliverable << " " << b.id << " is missing";
            EXPECT_EQ(bytes.substr(0, 2), "BM");
            // Offset 28 (14 + 14) holds the info header's bits per pixel.
            EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24u) << set.deliverable << " " << b.id;
            const QImage image = LoadCommitted(set, b.id);
            // The same inspection the generator runs, applied to the committed file.
            for (const std::string& problem : Inspect(b, image)) {
                ADD_FAILURE() << set.deliverable << " " << problem;
            }
        }
    }
}

TEST(SkinBitmaps, FoldersHoldNoBitmapOutsideTheCatalogue)
{
    for (const SkinSet& set : Catalogue()) {
        for (const auto& entry : fs::directory_iterator(SkinFolder(set))) {
            const std::string stem = entry.path().stem().string();
            // Mirrors the generator's numbered-name rule; any other file, numbered or not, fails
            // unless the catalogue lists it with that extension.
            const bool numbered = !stem.empty() && stem.find_first_not_of("0123456789") == std::string::npos;
            const bool known = numbered
                && ((entry.path().extension() == ".bmp" && Find(set, std::stoi(stem)))
                    || (entry.path().extension() == ".png" && FindIcon(set, std::stoi(stem))));
            EXPECT_TRUE(known) << entry.path();
        }
    }
}

// Mean colour difference (per channel) over the pixels both pictures show, 0 to 255.
double MeanColourDifference(const QImage& a, const QImage& b)
{
    double total = 0;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            // Pixels where either picture shows the key colour are skipped.
            if (a.pixel(x, y) != kKeyColour && b.pixel(x, y) != kKeyColour) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                total += (std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)))
                    / 3.0;
                ++count;
            }
        }
    }
    // With no pixel shown by both, the result is 0, which fails the button check below.
    return count ? total / count : 0;
}

TEST(SkinBitmaps, ButtonStatesLookDifferent)
{
    // Entries of one button share the role up to ", normal" / ", hover" / ", pressed".
    for (const SkinSet& set : Catalogue()) {
        std::map<std::string, std::map<std::string, QImage>> buttons;
        for (const SkinBitmap& b : set.bitmaps) {
            // Splits at the last ", ": "close button, hover" gives the button "close button" and
            // the state "hover". Roles without ", " take no part.
            const auto comma = b.role.rfind(", ");
            if (comma != std::string::npos) {
                buttons[b.role.substr(0, comma)][b.role.substr(comma + 2)] = LoadCommitted(set, b.id);
            }
        }
        for (const auto& [role, states] : buttons) {
            for (const auto& [a, imageA] : states) {
                for (const auto& [b, imageB] : states) {
                    // a < b compares each pair of states once.
                    if (a < b) {
                        ASSERT_EQ(imageA.size(), imageB.size()) << set.deliverable << " " << role;
                        // Clearly apart, not just a few pixels.
                        EXPECT_GE(MeanColourDifference(imageA, imageB), 10.0)
                            << set.deliverable << " " << role << ": " << a << " vs " << b;
                    }
                }
            }
        }
    }
}

TEST(SkinGenerator, ReproducesTheCommittedBytes)
{
    // A fresh folder, so nothing stale is removed and every file is newly written.
    const fs::path out = test::MakeTempDir("skins");
    const GenerateResult result = Generate(out);
    for (const std::string& error : result.errors) {
        ADD_FAILURE() << error;
    }
    for (const SkinSet& set : Catalogue()) {
        for (const SkinBitmap& b : set.bitmaps) {
            const fs::path name = fs::path(set.folder) / "skin" / (std::to_string(b.id) + ".bmp");
            // Byte-for-byte comparison with the committed file.
            EXPECT_TRUE(test::ReadFile(out / name) == test::ReadFile(test::SourceDir() / name))
                << name << " differs from what the generator draws; run zelvora-skins --out <source tree>";
        }
        for (const SkinIcon& icon : set.icons) {
            const fs::path name = fs::path(set.folder) / "skin" / (std::to_string(icon.id) + ".png");
            EXPECT_TRUE(test::ReadFile(out / name) == test::ReadFile(test::SourceDir() / name))
                << name << " differs from what the generator draws; run zelvora-skins --out <source tree>";
        }
    }
    // A second run gives the same bytes again.
    const fs::path again = test::MakeTempDir("skins-again");
    // The second run goes to another folder; only the icons are compared with the first run, since
    // the bitmaps were already compared with the committed files.
    EXPECT_TRUE(Generate(again).errors.empty());
    for (const SkinSet& set : Catalogue()) {
        for (const SkinIcon& icon : set.icons) {
            const fs::path name = fs::path(set.folder) / "skin" / (std::to_string(icon.id) + ".png");
            EXPECT_TRUE(test::ReadFile(out / name) == test::ReadFile(again / name)) << name;
        }
    }
}

TEST(SkinGenerator, RemovesBitmapsTheCatalogueDropped)
{
    const fs::path out = test::MakeTempDir("stale");
    // The test expects Generate to write 2000.png into this folder, so it must be the skin folder
    // of a catalogued set.
    fs::create_directories(out / "launcher" / "skin");
    test::WriteFile(out / "launcher" / "skin" / "99999.bmp", "old");
    test::WriteFile(out / "launcher" / "skin" / "99998.png", "old");
    test::WriteFile(out / "launcher" / "skin" / "notes.txt", "kept");
    const GenerateResult result = Generate(out);
    EXPECT_TRUE(result.errors.empty());
    // Exactly the two numbered stale files are removed, and notes.txt survives.
    EXPECT_EQ(result.removed, 2);
    EXPECT_FALSE(fs::exists(out / "launcher" / "skin" / "99999.bmp"));
    EXPECT_FALSE(fs::exists(out / "launcher" / "skin" / "99998.png"));
    EXPECT_TRUE(fs::exists(out / "launcher" / "skin" / "2000.png"));
    EXPECT_TRUE(fs::exists(out / "launcher" / "skin" / "notes.txt"));
}

// The chunk types of a PNG file in order, or empty when it is not one.
std::vector<std::string> PngChunks(const std::string& bytes)
{
    std::vector<std::string> chunks;
    if (bytes.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) {
        return chunks;
    }
    size_t at = 8;
    // Same layout as EncodePng uses: each chunk takes 12 + length bytes, and its type is recorded
    // before it is skipped.
    while (at + 12 <= bytes.size()) {
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        const size_t length = (size_t(b[0]) << 24) | (size_t(b[1]) << 16) | (size_t(b[2]) << 8) | b[3];
        chunks.push_back(bytes.substr(at + 4, 4));
        at += 12 + length;
    }
    return chunks;
}

TEST(SkinIcons, EveryWindowIconIsA32PixelPngWithAlpha)
{
    struct Wanted {
        const char* deliverable;
        int id;
    };
    // The window icon each deliverable must carry.
    const Wanted wanted[] = { { "Tavolin", 128 }, { "Corvane", 5 }, { "Melodra", 128 }, { "Quillet", 2000 } };
    for (const Wanted& w : wanted) {
        const SkinSet& set = SetOf(w.deliverable);
        const SkinIcon* icon = FindIcon(set, w.id);
        ASSERT_NE(icon, nullptr) << w.deliverable << " lacks icon " << w.id;
        EXPECT_EQ(icon->size, QSize(32, 32)) << w.deliverable << " " << w.id;
        const std::string bytes = test::ReadFile(CommittedIcon(set, w.id));
        const std::vector<std::string> chunks = PngChunks(bytes);
        // At least IHDR, IDAT and IEND.
        ASSERT_GE(chunks.size(), 3u) << w.deliverable << " " << w.id << " is missing or not a PNG";
        EXPECT_EQ(chunks.front(), "IHDR");
        EXPECT_EQ(chunks.back(), "IEND");
        for (const std::string& chunk : chunks) {
            // Nothing that depends on the machine or the time: no gamma, profile, text or time.
            EXPECT_TRUE(chunk == "IHDR" || chunk == "IDAT" || chunk == "IEND" || chunk == "tRNS" || chunk == "PLTE")
                << w.deliverable << " " << w.id << " carries " << chunk;
        }
        const QImage image = QImage::fromData(QByteArray::fromStdString(bytes), "PNG");
        ASSERT_FALSE(image.isNull()) << w.deliverable << " " << w.id;
        // Converted to ARGB32 so the alpha check sees an alpha channel however the PNG was
        // decoded.
        for (const std::string& problem : InspectIcon(*icon, image.convertToFormat(QImage::Format_ARGB32))) {
            ADD_FAILURE() << w.deliverable << " " << problem;
        }
    }
}

TEST(SkinIcons, IdsAreUniquePerDeliverable)
{
    for (const SkinSet& set : Catalogue()) {
        std::set<int> seen;
        for (const SkinIcon& icon : set.icons) {
            EXPECT_TRUE(seen.insert(icon.id).second) << set.deliverable << " lists icon " << icon.id << " twice";
        }
    }
}

TEST(SkinInspection, ReportsEachKindOfIconFault)
{
    // No paint function is given; InspectIcon never calls one.
    const SkinIcon icon { 1, { 8, 8 }, "test", {} };
    QImage good(8, 8, QImage::Format_ARGB32);
    good.fill(qRgba(10, 20, 30, 255));
    // One clear corner and 63 opaque pixels (at least the 32 required) give no problem.
    good.setPixel(0, 0, qRgba(0, 0, 0, 0));
    EXPECT_TRUE(InspectIcon(icon, good).empty());

    QImage solid(8, 8, QImage::Format_ARGB32);
    solid.fill(qRgba(10, 20, 30, 255));
    // Opaque at (0,0): only the corner problem.
    EXPECT_EQ(InspectIcon(icon, solid).size(), 1u);

    QImage empty(8, 8, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    // A clear corner but no opaque pixel, 0 < 32: only the coverage problem.
    EXPECT_EQ(InspectIcon(icon, empty).size(), 1u);

    QImage opaqueFormat(8, 8, QImage::Format_RGB32);
    opaqueFormat.fill(Qt::white);
    // RGB32 has no alpha channel, so InspectIcon returns after that single problem; the 9 x 8
    // image trips only the size check.
    EXPECT_EQ(InspectIcon(icon, opaqueFormat).size(), 1u);
    EXPECT_EQ(InspectIcon(icon, QImage(9, 8, QImage::Format_ARGB32)).size(), 1u);
}

TEST(SkinGenerator, CatalogueDocumentIsCurrent)
{
    // catalogue.md must equal the generated Markdown byte for byte.
    EXPECT_EQ(test::ReadFile(test::SourceDir() / "tools" / "skins" / "catalogue.md"), CatalogueMarkdown())
        << "run zelvora-skins --catalogue > tools/skins/catalogue.md";
}

TEST(SkinInspection, ReportsEachKindOfFault)
{
    // No paint or placements, since Inspect uses neither.
    const SkinBitmap shaped { 1, { 8, 8 }, Shaped::Yes, "test", {}, {}, false };
    const SkinBitmap plain { 2, { 8, 8 }, Shaped::No, "test", {}, {}, false };
    QImage good(8, 8, QImage::Format_RGB32);
    good.fill(Qt::white);
    good.setPixel(0, 0, kKeyColour);
    // Both key pixels lie on the top row and join the border, so neither is a hole.
    good.setPixel(1, 0, kKeyColour);
    EXPECT_TRUE(Inspect(shaped, good).empty());

    QImage hole = good;
    hole.setPixel(4, 4, kKeyColour); // an island of key colour inside the shape
    // Only the hole problem.
    EXPECT_EQ(Inspect(shaped, hole).size(), 1u);

    QImage unkeyed(8, 8, QImage::Format_RGB32);
    unkeyed.fill(Qt::white);
    // Shaped without any key pixel: only the (0,0) problem. The same image passes as unshaped.
    EXPECT_EQ(Inspect(shaped, unkeyed).size(), 1u);
    EXPECT_TRUE(Inspect(plain, unkeyed).empty());
    // An unshaped picture with key pixels gives one problem.
    EXPECT_EQ(Inspect(plain, good).size(), 1u);

    // The uninitialised 9 x 8 image reports only its size, since Inspect returns before reading
    // pixels.
    EXPECT_EQ(Inspect(shaped, QImage(9, 8, QImage::Format_RGB32)).size(), 1u);
}

} // namespace
} // namespace zelvora::skins
