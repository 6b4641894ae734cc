#include "picture_composer/picture_file.h"

#include "picture_composer/picture_integrity.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

namespace zelvora::picture_composer {

namespace {

    // Room for the largest picture the limits let through, in the widest format it may decode to.
    constexpr int kAllocationLimitMegabytes = int(kMaxPicturePixels * 8 / (1024 * 1024));

    constexpr std::array<std::string_view, 6> kDecodedFormats { "jpeg", "gif", "png", "bmp", "tiff", "tif" };

    bool IsDecodedFormat(const QByteArray& format)
    {
        return std::find(kDecodedFormats.begin(), kDecodedFormats.end(), format.toLower().toStdString())
            != kDecodedFormats.end();
    }

    // The decoders of these formats hand back a truncated file's picture with the missing part
    // filled in grey or black; such a file is refused like any other damaged one.
    bool LooksComplete(const QByteArray& format, const QByteArray& bytes)
    {
        const std::span<const uint8_t> data(
            reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
        if (format == "jpeg")
            return IsCompleteJpeg(data);
        if (format == "gif")
            return IsCompleteGif(data);
        if (format == "bmp")
            return IsCompleteBmp(data);
        return true;
    }

    // Mapped rather than read where it can be, so a large JPEG costs no second copy in memory.
    bool CheckComplete(QFile& file, const QByteArray& format)
    {
        const qint64 length = file.size();
        if (uchar* mapped = file.map(0, length)) {
            const bool complete = LooksComplete(
                format, QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), length));
            file.unmap(mapped);
            return complete;
        }
        const bool complete = LooksComplete(format, file.readAll());
        return file.seek(0) && complete;
    }

} // namespace

bool IsPictureFileName(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    std::string extension(path.substr(dot));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](unsigned char c) { return char(std::tolower(c)); });
    return kPictureExtensions.find(extension) != std::string_view::npos;
}

DecodedPicture DecodePicture(const std::string& path)
{
    // Only regular files: opening a pipe or a device named like a picture would block the
    // window or never end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return { {}, PictureError::Unreadable };
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return { {}, PictureError::Unreadable };
    const QByteArray format = QImageReader::imageFormat(&file);
    if (format.isEmpty() || !IsDecodedFormat(format))
        return { {}, PictureError::Unsupported };

    if (format == "jpeg" || format == "gif" || format == "bmp") {
        if (!CheckComplete(file, format))
            return { {}, PictureError::Damaged };
    }

    QImageReader reader(&file, format);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return { {}, PictureError::Damaged };
    if (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || int64_t(size.width()) * size.height() > kMaxPicturePixels)
        return { {}, PictureError::TooLarge };

    QImage image;
    if (!reader.read(&image) || image.isNull())
        return { {}, PictureError::Damaged };
    const QImage::Format wanted
        = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != wanted)
        image.convertTo(wanted);
    if (image.isNull())
        return { {}, PictureError::TooLarge };
    return { std::move(image), PictureError::None };
}

} // namespace zelvora::picture_composer
