/*
 * Tests which paths count as picture file names and how DecodePicture reads files. The format is
 * judged by content rather than name, and opaque pictures come back as RGB32 while transparent
 * ones keep their alpha. Refusals fall into four kinds: Unreadable for things that cannot be
 * opened as regular files, Unsupported for content in no accepted format, Damaged for cut files
 * and TooLarge for oversized headers. DecodeRefusal gives each test a fresh temporary folder, and
 * test_pictures supplies pictures both honest and forged.
 */
#include "picture_composer/picture_file.h"
#include "picture_composer/tests/test_pictures.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;
    using zelvora::test::MakeTempDir;
    using zelvora::test::ReadFile;
    using zelvora::test::WriteFile;

    // The text after the last dot of the whole path is lower-cased and then looked for inside the
    // list. That is why "jp" and "g" pass, while "a.jpg.txt" is judged by "txt".
    TEST(PictureFileName, TakesExtensionsFoundInTheListAfterLowerCasing)
    {
        const struct {
            const char* path;
            bool accepted;
        } cases[] = {
            { "/p/a.jpg", true },
            { "/p/a.JPG", true },
            { "/p/a.jpeg", true },
            { "/p/a.Gif", true },
            { "/p/a.png", true },
            { "/p/a.bmp", true },
            { "/p/a.tiff", true },
            { "/p/a.emf", true },
            // A substring test: shortened extensions pass too.
            { "/p/photo.tif", true },
            { "/p/a.jp", true },
            { "/p/a.g", true },
            { "/p/photo.ico", false },
            { "/p/a.webp", false },
            { "/p/noextension", false },
            { "/p/a.jpg.txt", false },
            // The last dot of the whole path counts, also in a folder name.
            { "/p/pictures.d/readme", false },
        };
        for (const auto& c : cases)
            EXPECT_EQ(IsPictureFileName(c.path), c.accepted) << c.path;
    }

    TEST(DecodePicture, ReadsEachFormatByContent)
    {
        const fs::path dir = MakeTempDir("decode");
        const QImage picture = test::QuadrantPicture(60, 40);
        const struct {
            const char* name;
            const char* format;
        } cases[] = {
            { "a.jpg", "jpeg" },
            { "a.png", "png" },
            { "a.gif", "gif" },
            { "a.bmp", "bmp" },
            { "a.tiff", "tiff" },
            { "png-inside.jpg", "png" },
        };
        for (const auto& c : cases) {
            // Each case stays at 60 x 40 because SavePicture's GIF path only has a stored file of
            // that size.
            test::SavePicture(picture, dir / c.name, c.format);
            // "png-inside.jpg" holds PNG bytes, so its success shows the extension plays no part
            // in choosing the decoder.
            const DecodedPicture decoded = DecodePicture((dir / c.name).string());
            EXPECT_EQ(decoded.error, PictureError::None) << c.name;
            EXPECT_EQ(decoded.image.size(), QSize(60, 40)) << c.name;
            EXPECT_EQ(decoded.image.format(), QImage::Format_RGB32) << c.name;
            // The top-left quadrant stays red whatever the encoding.
            EXPECT_GT(qRed(decoded.image.pixel(5, 5)), 200) << c.name;
            EXPECT_LT(qGreen(decoded.image.pixel(5, 5)), 60) << c.name;
        }
    }

    TEST(DecodePicture, KeepsTransparency)
    {
        const fs::path dir = MakeTempDir("alpha");
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(QColor(0, 0, 255, 100));
        test::SavePicture(picture, dir / "a.png", "png");
        const DecodedPicture decoded = DecodePicture((dir / "a.png").string());
        ASSERT_EQ(decoded.error, PictureError::None);
        // Transparency is kept by decoding into premultiplied ARGB, and the alpha of 100 survives
        // the trip.
        EXPECT_EQ(decoded.image.format(), QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(qAlpha(decoded.image.pixel(3, 3)), 100);
    }

    TEST(DecodePicture, JpegWithDataAfterItsEndIsComplete)
    {
        const fs::path dir = MakeTempDir("trailer");
        test::SavePicture(test::QuadrantPicture(40, 40), dir / "a.jpg", "jpeg");
        // The appended text follows the JPEG's end marker, and the file must still count as
        // complete, not Damaged.
        WriteFile(dir / "a.jpg", ReadFile(dir / "a.jpg") + "camera maker trailer");
        EXPECT_EQ(DecodePicture((dir / "a.jpg").string()).error, PictureError::None);
    }

    // Google Test builds a new fixture for each test, so each test gets its own temporary folder
    // in m_dir.
    class DecodeRefusal : public testing::Test {
    protected:
        // Writes the quadrant picture under m_dir and returns its path, at 200 x 150 unless a size
        // is given.
        fs::path Saved(const char* name, const char* format, int width = 200, int height = 150)
        {
            const fs::path path = m_dir / name;
            test::SavePicture(test::QuadrantPicture(width, height), path, format);
            return path;
        }
        PictureError ErrorOf(const fs::path& path) { return DecodePicture(path.string()).error; }

        fs::path m_dir { MakeTempDir("refusal") };
    };

    TEST_F(DecodeRefusal, MissingEmptyOrForeignFiles)
    {
        EXPECT_EQ(ErrorOf(m_dir / "missing.jpg"), PictureError::Unreadable);
        // Neither a pipe nor a device is waited on.
        ASSERT_EQ(mkfifo((m_dir / "pipe.jpg").c_str(), 0600), 0);
        EXPECT_EQ(ErrorOf(m_dir / "pipe.jpg"), PictureError::Unreadable);
        fs::create_symlink("/dev/zero", m_dir / "zero.png");
        EXPECT_EQ(ErrorOf(m_dir / "zero.png"), PictureError::Unreadable);
        fs::create_directory(m_dir / "folder.jpg");
        EXPECT_EQ(ErrorOf(m_dir / "folder.jpg"), PictureError::Unreadable);
        WriteFile(m_dir / "empty.jpg", "");
        // An empty file is readable but matches no format, so it counts as Unsupported rather than
        // Unreadable.
        EXPECT_EQ(ErrorOf(m_dir / "empty.jpg"), PictureError::Unsupported);
        WriteFile(m_dir / "text.jpg", "not a picture at all, just some words\n");
        EXPECT_EQ(ErrorOf(m_dir / "text.jpg"), PictureError::Unsupported);
        // An enhanced metafile header (record type 1, " EMF" signature at offset 40).
        std::string emf(88, '\0');
        emf[0] = 1;
        emf.replace(40, 4, " EMF");
        WriteFile(m_dir / "a.emf", emf);
        // IsPictureFileName accepts ".emf", yet its content is refused here, so passing the name
        // check does not mean the content will decode.
        EXPECT_EQ(ErrorOf(m_dir / "a.emf"), PictureError::Unsupported);
        // Formats Qt reads but the composer does not take.
        test::SavePicture(test::QuadrantPicture(16, 16), m_dir / "icon.jpg", "ico");
        // An ICO file under a ".jpg" name is refused because its content, not its name, decides.
        EXPECT_EQ(ErrorOf(m_dir / "icon.jpg"), PictureError::Unsupported);
    }

    TEST_F(DecodeRefusal, TruncatedFilesOfEveryFormat)
    {
        for (const char* format : { "jpeg", "png", "gif", "bmp", "tiff" }) {
            const fs::path path = Saved((std::string("cut.") + format).c_str(), format, 60, 40);
            // Keeping two thirds of each file removes its end, so every format must report Damaged
            // rather than Unsupported.
            test::Truncate(path, fs::file_size(path) * 2 / 3);
            EXPECT_EQ(ErrorOf(path), PictureError::Damaged) << format;
        }
    }

    TEST_F(DecodeRefusal, TruncatedJpegWhoseThumbnailEndsProperly)
    {
        // An embedded thumbnail carries its own end-of-image marker before the main picture.
        std::string jpeg = ReadFile(Saved("thumb.jpg", "jpeg"));
        const std::string thumbnail = std::string("Exif\0\0", 6) + "\xFF\xD8 thumbnail \xFF\xD9";
        // The segment length is two big-endian bytes that count themselves plus the payload. That
        // payload is 6 + 15 = 21 bytes, giving a high byte of 0 and a low byte of 23.
        const std::string app1 = std::string("\xFF\xE1") + char(0) + char(thumbnail.size() + 2) + thumbnail;
        // Offset 2 is right after the start-of-image marker, where the APP1 segment belongs.
        jpeg.insert(2, app1);
        // After the cut, the thumbnail's end marker remains while the main picture's is gone. The
        // check must therefore not accept the first end marker it meets.
        jpeg.resize(jpeg.size() * 2 / 3);
        WriteFile(m_dir / "thumb.jpg", jpeg);
        EXPECT_EQ(ErrorOf(m_dir / "thumb.jpg"), PictureError::Damaged);
    }

    TEST_F(DecodeRefusal, HugeDimensionsAreRefusedBeforeDecoding)
    {
        WriteFile(m_dir / "huge.png", test::PngHeaderClaiming(20000, 20000));
        // The file holds only a header and two bytes of data, so TooLarge can come only from the
        // announced size, before any pixels are decoded.
        EXPECT_EQ(ErrorOf(m_dir / "huge.png"), PictureError::TooLarge);
        WriteFile(m_dir / "wide.png", test::PngHeaderClaiming(40000, 10));
        // 40000 x 10 is just 400,000 pixels, so this refusal comes from the limit on a single
        // side.
        EXPECT_EQ(ErrorOf(m_dir / "wide.png"), PictureError::TooLarge);
        WriteFile(m_dir / "huge.jpg", test::JpegClaiming(30000, 30000));
        EXPECT_EQ(ErrorOf(m_dir / "huge.jpg"), PictureError::TooLarge);
        // Just over the pixel limit, every side well within its own.
        WriteFile(m_dir / "many.jpg", test::JpegClaiming(8200, 8200));
        // 8200 x 8200 is 67,240,000 pixels.
        EXPECT_EQ(ErrorOf(m_dir / "many.jpg"), PictureError::TooLarge);
    }

} // namespace
} // namespace zelvora::picture_composer
