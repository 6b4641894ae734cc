#pragma once

// What leaves the composer: the phone-sized JPEG for the sending shell and its command line,
// the capture file, and the saved copy of the source picture.

#include "picture_composer/canvas_model.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

namespace zelvora::picture_composer {

inline constexpr std::string_view kSendFileName = "zelvora.jpg";
inline constexpr std::string_view kSendingShell = "Courivo.exe";
inline constexpr std::string_view kJpegMimeType = "image/jpeg";
inline constexpr std::string_view kDefaultSaveExtension = ".jpg";

// The temporary directory followed by "zelvora.jpg": the same file for every send.
std::string SendFilePath();
// The temporary directory, the tick count as a signed decimal number, then "zelvora.jpg".
std::string CaptureFilePath(int32_t tickCount);

// Courivo.exe -f "<file>" [-c <id>]. The id goes in unquoted as it came; only an id that
// would split into more arguments, or open a quote, is quoted so that it stays one argument.
std::string SendCommandLine(std::string_view sendFile, std::string_view cooperationId);

// The user's chosen name, with ".jpg" appended when its file name has no extension.
std::string SaveTargetPath(std::string_view chosen);

// The region of the picture under the frame, stretched to the output size.
QImage RenderOutput(const QImage& picture, SourceRect source, CSize output);

// Encodes with the first encoder whose MIME type is exactly "image/jpeg", default quality.
// The file is replaced in one step; when encoding or writing fails, no stale file of an
// earlier call is left behind under the name. False on failure.
bool WriteJpeg(const QImage& image, const std::string& path);

} // namespace zelvora::picture_composer
