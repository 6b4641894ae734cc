#pragma once

// The phone models the provider offers, as the composer's two lists show them: makers in the
// service's order with consecutive repeats dropped, the models of a maker, and the output
// size a model gives.

#include "picture_composer/canvas_model.h"
#include "webservice/mms_types.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::picture_composer {

// Index 0 of every phone list.
inline constexpr std::string_view kPlaceholderMaker = "请选择手机厂商";
inline constexpr std::string_view kPlaceholderModel = "请选择手机型号";

// The largest screen side taken from the provider; sizes beyond it, like zero or negative
// ones, fall back to the start size.
inline constexpr int kMaxOutputSide = 4096;

class PhoneList {
public:
    // The service's records in the order received, after the placeholder entry.
    explicit PhoneList(std::vector<webservice::tagMobileStyle> serviceRecords = {});

    const std::vector<webservice::tagMobileStyle>& Records() const { return m_records; }

    // Maker names (UTF-8), each added when it differs from the one added before it: a maker
    // whose models are not together in the service's list appears more than once.
    std::vector<std::string> Makers() const;
    // Names of the models whose maker is exactly `maker`, in list order.
    std::vector<std::string> ModelsOf(std::string_view maker) const;
    // The output size for a model name, whatever its maker: the last record of that name
    // wins. Nullopt when no record has the name.
    std::optional<CSize> OutputSizeFor(std::string_view model) const;

private:
    std::vector<webservice::tagMobileStyle> m_records;
};

// Asks the provider's service at `endpoint` for its phone models, once, with a client made for
// the call. A failed call is not examined: the list then holds only the placeholder.
PhoneList FetchPhoneList(const std::string& endpoint);

} // namespace zelvora::picture_composer
