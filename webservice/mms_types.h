#pragma once

// Records and enumeration of the provider's MMSService contract.
//
// Strings are wide (UTF-16, std::u16string) as the contract has them, and nullable: a null
// string (std::nullopt) goes on the wire as an empty element with xsi:nil="1", an empty
// string as an empty element without it. Convert narrow UTF-8 text with Utf8ToUtf16 and
// back with Utf16ToUtf8 (webservice/text_encoding.h).
//
// Field names are the contract's, Hungarian prefixes included, and fields are declared in
// wire order.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zelvora::webservice {

using NullableString = std::optional<std::u16string>;

// Kind of an uploaded file. ARM (3) and AMR (7) are distinct members; ".amr" files are sent
// as ARM.
enum class MediaStyle : int32_t {
    JPEG = 0,
    GIF = 1,
    PNG = 2,
    ARM = 3,
    MP3 = 4,
    MID = 5,
    WMA = 6,
    AMR = 7,
    TGP = 8,
    AVI = 9,
    MPG = 10,
    MP4 = 11,
    NIM = 12,
    TEXT = 13,
};

// The member's wire name ("JPEG"), or an empty view for a value outside the enumeration.
std::string_view MediaStyleName(MediaStyle style);
// The member with that wire name (exact spelling).
std::optional<MediaStyle> MediaStyleFromName(std::string_view name);

// The result of most operations. The defaults are what every caller sets before a call, so a
// failed call reads as a refusal with an empty text.
struct tagResult {
    bool bResult { false };
    NullableString strMsg { std::u16string() };
};

// The order for one multimedia message (SendColorPic, SendColorPicSSO, SendColorPicMMS,
// SendColorPicHX).
struct tagColorPic_Send {
    NullableString strSender;
    int32_t iCooperationID { 0 };
    NullableString strReciever;
    NullableString strPassword;
    NullableString strSerial;
    NullableString strSerialNO;
};

// One piece of a file upload. szContent only refers to the caller's bytes, which must stay
// alive until the call returns.
struct tagAdvanceUpFile {
    std::span<const uint8_t> szContent;
    MediaStyle smStyle { MediaStyle::JPEG };
    NullableString strSender;
    NullableString strPassword;
    int32_t beginPos { 0 };
    NullableString ID;
};

// Whole-file upload of the older single-call operation.
struct tagUpFile {
    std::span<const uint8_t> szContent;
    MediaStyle smStyle { MediaStyle::JPEG };
    NullableString strSender;
    NullableString strPassword;
};

// Header of a mixed message.
struct tagMix_Send {
    NullableString strSender;
    int32_t iCooperationID { 0 };
    NullableString strReciever;
    NullableString strPassword;
    NullableString strMobileID;
};

// One frame of a mixed message.
struct tagMix_Send_Content {
    NullableString strContent;
    int32_t iFrame { 0 };
    MediaStyle smStyle { MediaStyle::JPEG };
};

// One phone model with its screen size in pixels.
struct tagMobileStyle {
    NullableString manuf;
    NullableString name;
    NullableString mediaType;
    int32_t width { 0 };
    int32_t height { 0 };
};

} // namespace zelvora::webservice
