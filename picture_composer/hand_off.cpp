/*
 * Builds what the composer hands on: the temporary file paths for sending and screen captures, the
 * sending shell's command line with its quoting, the save path with a default extension, the
 * rendered phone-sized image and its JPEG file. The send file is always quoted, while the
 * cooperation id is quoted only when NeedsQuoting finds a blank, control character or quote in it.
 * WriteJpeg encodes into memory first and writes the file only after encoding has succeeded.
 */
#include "picture_composer/hand_off.h"

#include "platform/system/atomic_file.h"
#include "platform/system/system.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <filesystem>
#include <optional>

namespace zelvora::picture_composer {

namespace {

    // A cooperation id is inserted without quotes. One that holds a blank or a quote would change
    // how the sending shell's command line splits, so it is quoted by the splitting rules instead.
    bool NeedsQuoting(std::string_view argument)
    {
        for (unsigned char c : argument) {
            // Space, tab and every other byte up to 0x20, DEL and the double quote force quoting;
            // bytes of 0x80 and above do not, since they are compared as unsigned.
            if (c == '"' || c <= ' ' || c == 0x7F)
                return true;
        }
        return false;
    }

    // The argument between double quotes, with quotes and the backslashes before them escaped
    // (2n backslashes before a quote give n, 2n+1 give n and a literal quote).
    std::string Quote(std::string_view argument)
    {
        std::string quoted = "\"";
        size_t backslashes = 0;
        for (char c : argument) {
            if (c == '\\') {
                ++backslashes;
                continue;
            }
            // Backslashes are only counted until the next character shows whether they stand
            // before a quote. For example a\"b becomes "a\\\"b": one backslash before the quote
            // gives three and then the quote.
            if (c == '"')
                quoted.append(backslashes * 2 + 1, '\\');
            else
                quoted.append(backslashes, '\\');
            backslashes = 0;
            quoted += c;
        }
        quoted.append(backslashes * 2, '\\');
        quoted += '"';
        return quoted;
    }

    std::optional<QByteArray> JpegEncoderFormat()
    {
        // Asks Qt for the writer formats registered for the JPEG MIME type; nullopt when no JPEG
        // plugin is present.
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(
            QByteArray(kJpegMimeType.data(), qsizetype(kJpegMimeType.size())));
        if (formats.isEmpty())
            return std::nullopt;
        return formats.first();
    }

} // namespace

std::string SendFilePath()
{
    return platform::TempDirectory() + std::string(kSendFileName);
}

std::string CaptureFilePath(int32_t tickCount)
{
    return platform::TempDirectory() + std::to_string(tickCount) + std::string(kSendFileName);
}

std::string SendCommandLine(std::string_view sendFile, std::string_view cooperationId)
{
    // For example a send file /tmp/zelvora.jpg with id abc gives Courivo.exe -f "/tmp/zelvora.jpg"
    // -c abc; an empty id leaves out -c.
    std::string line = std::string(kSendingShell) + " -f " + Quote(sendFile);
    if (!cooperationId.empty())
        line += " -c " + (NeedsQuoting(cooperationId) ? Quote(cooperationId) : std::string(cooperationId));
    return line;
}

std::string SaveTargetPath(std::string_view chosen)
{
    const std::string name = platform::FileNameOf(chosen);
    // The dot is looked for only in the file name, so a dot in a directory name does not count as
    // an extension: "photo" becomes "photo.jpg", while "a.png" stays as it is.
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return std::string(chosen) + std::string(kDefaultSaveExtension);
    return std::string(chosen);
}

QImage RenderOutput(const QImage& picture, SourceRect source, CSize output)
{
    QImage result(output.cx, output.cy, QImage::Format_ARGB32_Premultiplied);
    // An output size that QImage cannot allocate, zero for example, gives a null image, which is
    // returned as it is.
    if (result.isNull())
        return result;
    result.fill(Qt::transparent);
    // An empty source region or a missing picture leaves the output fully transparent rather than
    // null.
    if (source.width <= 0 || source.height <= 0 || picture.isNull())
        return result;
    QPainter painter(&result);
    // Smooth transformation filters the image when the source region is scaled up or down to the
    // output size.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(
        QRectF(0, 0, output.cx, output.cy), picture, QRectF(source.x, source.y, source.width, source.height));
    return result;
}

bool WriteJpeg(const QImage& image, const std::string& path)
{
    QByteArray encoded;
    bool ok = false;
    if (const std::optional<QByteArray> format = JpegEncoderFormat()) {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, *format);
        ok = !image.isNull() && writer.write(image);
    }
    // The file is touched only after encoding has succeeded, so a failed encoding never writes a
    // partial JPEG.
    if (ok)
        ok = platform::WriteFileAtomically(
            path, std::string_view(encoded.constData(), size_t(encoded.size())));
    if (!ok) {
        std::error_code ignored;
        // Removal errors are ignored; the result is already false.
        std::filesystem::remove(path, ignored);
    }
    return ok;
}

} // namespace zelvora::picture_composer
