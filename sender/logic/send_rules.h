#pragma once

// The small checks of the send component and its window: the phone-number pattern, the file
// reference, the picture test and the number conversion of the cooperation id.
//
//     IsValidPhoneNumber("+8613812345678")      // true: "13" and nine digits anywhere
//     IsValidFileReference("/tmp/zelvora.jpg")  // true: an absolute local path
//     LocalPathOf("file:///tmp/a%20b.jpg")      // "/tmp/a b.jpg": what the upload opens
//     TrimQuotes("\"/tmp/x.amr\"")              // "/tmp/x.amr"
//     IsPictureReference("/tmp/x.JPEG")         // true
//     AtoiLike("12abc")                         // 12

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::sender {

// The extension list the picture test searches, as the suite has it (stars included).
inline constexpr std::string_view kPictureExtensions = ".jpg;.jpeg;*.gif;*.png;*.bmp;*.tiff;*.emf";

// True when "13" followed by nine decimal digits occurs anywhere in the text; whatever stands
// before or after those eleven characters is not looked at.
bool IsValidPhoneNumber(std::string_view text);

// True for an absolute local path ("/..."), a "file:" URL naming one ("file:///..."), and an
// absolute http, https or ftp URL with a host (and, if given, a port of 1 to 65535). Control
// characters make any reference invalid; URLs may not hold spaces, quotes or angle brackets.
bool IsValidFileReference(std::string_view reference);

// The local file the upload opens for a reference: a "file:" URL becomes its percent-decoded
// path; anything else is used as it stands.
std::string LocalPathOf(std::string_view reference);

// Removes every '"' from both ends.
std::string TrimQuotes(std::string_view text);

// The text from the last '.' of the reference, in lower case (ASCII letters only); the whole
// reference, lowered, when it has no '.'.
std::string LoweredTailFromLastDot(std::string_view reference);

// True when LoweredTailFromLastDot(reference) occurs anywhere in kPictureExtensions. It is a
// substring test on purpose: ".jp" and ".pn" count as pictures.
bool IsPictureReference(std::string_view reference);

// The decimal value of the text as atoi reads it: leading blanks, an optional sign, then
// digits up to the first other byte; no digits give 0. Values beyond 32 bits are clamped.
int32_t AtoiLike(std::string_view text);

} // namespace zelvora::sender
