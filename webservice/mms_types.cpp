/*
 * Converts MediaStyle values to and from their wire names through one table in which a name's
 * position is the enumerator's value.
 */
#include "webservice/mms_types.h"

#include <array>

namespace zelvora::webservice {

namespace {

constexpr std::array<std::string_view, 14> kMediaStyleNames = {
    "JPEG", "GIF", "PNG", "ARM", "MP3", "MID", "WMA", "AMR", "TGP", "AVI", "MPG", "MP4", "NIM", "TEXT",
};

} // namespace

std::string_view MediaStyleName(MediaStyle style)
{
    const auto value = static_cast<int32_t>(style);
    // Out-of-range values, e.g. -1 or 14, give an empty view, which SoapEnvelopeWriter::Media
    // treats as a failure.
    if (value < 0 || value >= static_cast<int32_t>(kMediaStyleNames.size()))
        return {};
    return kMediaStyleNames[static_cast<size_t>(value)];
}

std::optional<MediaStyle> MediaStyleFromName(std::string_view name)
{
    // Linear, case-sensitive search; "jpeg" finds nothing.
    for (size_t i = 0; i < kMediaStyleNames.size(); ++i) {
        if (kMediaStyleNames[i] == name)
            return static_cast<MediaStyle>(i);
    }
    return std::nullopt;
}

} // namespace zelvora::webservice
