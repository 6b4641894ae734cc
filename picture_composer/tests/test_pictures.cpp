/*
 * Makes the pictures the composer's tests decode. It draws the quadrant image with QPainter and
 * saves pictures through Qt's encoders or a stored GIF. It also builds tiny PNG and JPEG files
 * whose headers announce a chosen size. Crc32 and BigEndian32 serve only the hand-built PNG
 * chunks.
 */
#include "picture_composer/tests/test_pictures.h"

#include "tests/support/test_env.h"

#include <QBuffer>
#include <QPainter>

#include <gtest/gtest.h>

namespace zelvora::picture_composer::test {

namespace {

    uint32_t Crc32(const std::string& bytes)
    {
        // This is the bitwise, reflected CRC-32 that PNG chunks carry. `0u - (crc & 1u)` is all
        // ones when the low bit is set and zero otherwise, so the polynomial is xored in only
        // after shifting out a 1.
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char byte : bytes) {
            crc ^= byte;
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }

    std::string BigEndian32(uint32_t value)
    {
        // The most significant byte comes first, so 13 becomes 00 00 00 0D as PNG lengths require.
        return { char(value >> 24), char(value >> 16), char(value >> 8), char(value) };
    }

} // namespace

QImage QuadrantPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    // For an odd width such as 61, halfW is 30 and the right quadrants take 61 - 30 = 31 columns,
    // so the four rectangles cover every pixel.
    const int halfW = width / 2;
    const int halfH = height / 2;
    painter.fillRect(0, 0, halfW, halfH, Qt::red);
    painter.fillRect(halfW, 0, width - halfW, halfH, Qt::green);
    painter.fillRect(0, halfH, halfW, height - halfH, Qt::blue);
    painter.fillRect(halfW, halfH, width - halfW, height - halfH, Qt::yellow);
    return image;
}

void SavePicture(const QImage& image, const std::filesystem::path& path, const char* format)
{
    if (std::string_view(format) == "gif") {
        // Qt has no GIF encoder: the quadrant picture comes as a file made beforehand.
        ASSERT_EQ(image.size(), QSize(60, 40)) << "only the 60 x 40 quadrant picture exists as GIF";
        std::filesystem::copy_file(
            zelvora::test::SourceDir() / "picture_composer/tests/testdata/quadrants.gif", path,
            std::filesystem::copy_options::overwrite_existing);
        return;
    }
    ASSERT_TRUE(image.save(QString::fromStdString(path.string()), format)) << path << " as " << format;
}

void Truncate(const std::filesystem::path& path, size_t keep)
{
    std::filesystem::resize_file(path, keep);
}

std::string PngHeaderClaiming(int width, int height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    const std::string ihdr = "IHDR" + BigEndian32(uint32_t(width)) + BigEndian32(uint32_t(height))
        + std::string("\x08\x02\x00\x00\x00", 5);
    // Each chunk is its length, then its type and data, then a CRC over the type and data. IHDR's
    // 13 data bytes are width, height, bit depth 8, colour type 2 and three zero method bytes.
    png += BigEndian32(13) + ihdr + BigEndian32(Crc32(ihdr));
    // The header is only read up to the first data chunk.
    const std::string idat = std::string("IDAT\x78\x9c", 6);
    // Two bytes of image data are far too few for the announced pixels, so decoding them would
    // fail rather than report the size.
    png += BigEndian32(2) + idat + BigEndian32(Crc32(idat));
    const std::string iend = "IEND";
    // A zero-length IEND closes the file so that it is structurally whole.
    png += BigEndian32(0) + iend + BigEndian32(Crc32(iend));
    return png;
}

std::string JpegClaiming(int width, int height)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A 16 x 16 JPEG is encoded into memory only to obtain valid tables and a frame header to
    // patch.
    QImage(16, 16, QImage::Format_RGB32).save(&buffer, "jpeg");
    std::string jpeg = bytes.toStdString();
    const size_t frame = jpeg.find("\xFF\xC0");
    // EXPECT rather than ASSERT lets the function still return a value: the unpatched JPEG.
    EXPECT_NE(frame, std::string::npos);
    if (frame == std::string::npos)
        return jpeg;
    // Marker (2), length (2), precision (1), then height and width.
    jpeg[frame + 5] = char(height >> 8);
    jpeg[frame + 6] = char(height);
    jpeg[frame + 7] = char(width >> 8);
    jpeg[frame + 8] = char(width);
    return jpeg;
}

} // namespace zelvora::picture_composer::test
