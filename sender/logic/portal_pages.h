#pragma once

// The operator portal's URLs and the markers the send window picks out of its pages. Pages are
// read as one text (lines joined); nothing here reads past the text it is given.
//
//     std::string url = BuildPreOrderUrl(PortalParameterSet::A, config, portalBase, sender, seqNo);
//     if (auto action = FindFormAction(page)) signOnUrl = config.signOnHost + *action + ...;
//
// Values that come from pages are checked before they go into a URL: a form action must start
// with '/' and hold only bytes a URL may carry (no blanks, quotes, angle brackets, backslashes
// or control characters); anything else counts as a missing marker. Values typed by the user
// or read from a page (numbers, the code, the image code) are percent-encoded as query values,
// which leaves digits and letters as they are.

#include "sender/logic/portal_config.h"

#include <optional>
#include <string>
#include <string_view>

namespace zelvora::sender {

enum class PortalParameterSet {
    A, // modes "3" and "4"
    B, // mode "2"
};

// Longest form action or verification-image token taken from a page.
inline constexpr size_t kMaxPageValue = 2048;

// ":" "/" "?" "=" "&" become "%3A" "%2F" "%3F" "%3D" "%26"; every other byte stays.
std::string PercentEncodeUrl(std::string_view url);

// Every byte but ASCII letters, digits and "-_.~" as %XX.
std::string EncodeQueryValue(std::string_view value);

// portalBase + "/pressoorder?msisdn=" + sender + the set's query + sender + "&BackURL=" + back
// URL + "&ItemID=DIY&SeqNo=" + sequence number + "&DeliverURL=" + delivery URL.
std::string BuildPreOrderUrl(PortalParameterSet set, const PortalConfig& config, std::string_view portalBase,
    std::string_view sender, std::string_view sequenceNo);

// The text between `action="` and the next `">` after it.
std::optional<std::string> FindFormAction(std::string_view page);

// The trimmed text between "/generateVerifyImg?.pa=" and the next `">` after it.
std::optional<std::string> FindVerifyImageToken(std::string_view page);

// The trimmed text between "image_code:" and the next 'l' after it; empty when either marker
// is missing.
std::string FindImageCode(std::string_view page);

// "<title>服务信息" whose first occurrence stands after the page's first character.
bool IsRefusedSignOn(std::string_view page);

// "&ResultID=" whose first occurrence stands after the page's first character.
bool IsAcceptedSignOn(std::string_view page);

// The sign-on form after the pre-order page: host + action + "&MSISDN=" + sender +
// "&needSend2Self=true".
std::string BuildSignOnUrl(std::string_view host, std::string_view action, std::string_view sender);

// The sign-on form rebuilt after a refusal: portalBase + action + "&MSISDN=" + sender, then
// "&needSend2Friend=true&strFriendMSISDN=" + receiver when the trimmed receiver is neither empty
// nor the sender, else "&needSend2Self=true".
std::string BuildRetrySignOnUrl(
    std::string_view portalBase, std::string_view action, std::string_view sender, std::string_view receiver);

// signOnUrl + "&password=" + code + "&imgCode=" + image code.
std::string BuildSignOnRequest(std::string_view signOnUrl, std::string_view code, std::string_view imageCode);

} // namespace zelvora::sender
