/*
 * Table-driven checks of the sender's input rules: phone-number detection, acceptance and decoding
 * of file references, quote trimming, picture detection by extension, atoi-style parsing, and
 * which controls each workflow state enables and shows. Each table pairs an input with its
 * expected result, and the input is streamed into the assertion message so a failing row can be
 * identified.
 */
#include "sender/logic/send_rules.h"
#include "sender/logic/send_states.h"

#include <gtest/gtest.h>

#include <map>

namespace zelvora::sender {
namespace {

TEST(PhoneNumber, NeedsThirteenAndNineDigitsAnywhere)
{
    // A number is valid when "13" followed by nine ASCII digits appears anywhere in the text.
    // Prefixes and trailing characters are allowed, but a separator or a letter inside those
    // eleven characters is not.
    const std::pair<std::string, bool> cases[] = {
        { "13812345678", true }, { "1381234567", false }, // ten digits
        { "15812345678", false }, // no 13 followed by nine digits
        { "8613812345678", true }, // country prefix in front
        { "+86 13812345678", true }, { "138123456789", true }, // extra digit after
        { "13812345678abc", true }, { "138 1234 5678", false }, // spaces inside
        { "1381234567x", false }, { "13a12345678", false }, { "", false },
        { "1313812345678", true }, // the match may start at the second "13"
        { "１３８１２３４５６７８", false }, // full-width digits are not decimal digits here
    };
    for (const auto& [text, valid] : cases)
        EXPECT_EQ(IsValidPhoneNumber(text), valid) << text;
}

TEST(FileReference, AcceptsAbsolutePathsAndWellFormedUrls)
{
    // Accepted are absolute paths, file URLs with an empty or localhost host, and http, https or
    // ftp URLs with a host, including a bracketed IPv6 host. Rejected are relative or drive-letter
    // paths, other file hosts, an encoded NUL, a port that is not a number from 1 to 65535, user
    // info, spaces, quotes, other schemes and raw control characters. The length argument in the
    // last case keeps its embedded NUL.
    const std::pair<std::string, bool> cases[] = {
        { "/tmp/zelvora.jpg", true },
        { "/home/user/My Pictures/图片.png", true },
        { "file:///tmp/a.jpg", true },
        { "FILE://localhost/tmp/a.jpg", true },
        { "http://www.brisvane.example/a.jpg", true },
        { "https://host:8443/a.amr?x=1", true },
        { "ftp://host/a.mid", true },
        { "http://[::1]:80/a", true },
        { "", false },
        { "zelvora.jpg", false }, // relative
        { "C:\\tmp\\a.jpg", false },
        { "file://tmp/a.jpg", false }, // a host, not a path
        { "file:///tmp/a%00.jpg", false },
        { "http:///a.jpg", false }, // no host
        { "http://host:0/a", false },
        { "http://host:65536/a", false },
        { "http://host:8o/a", false },
        { "http://user@host/a", false },
        { "http://host/a b.jpg", false },
        { "http://host/a\".jpg", false },
        { "gopher://host/a", false },
        { "/tmp/a\n.jpg", false },
        { std::string("/tmp/a\0.jpg", 11), false },
    };
    for (const auto& [reference, valid] : cases)
        EXPECT_EQ(IsValidFileReference(reference), valid) << reference;
}

TEST(FileReference, FileUrlsOpenAsTheirDecodedPath)
{
    // Only file URLs are percent-decoded, as UTF-8 bytes. A plain path comes back unchanged even
    // if it holds %20, and a trailing '%' without two hex digits stays literal.
    EXPECT_EQ(LocalPathOf("file:///tmp/a%20b.jpg"), "/tmp/a b.jpg");
    EXPECT_EQ(LocalPathOf("file://localhost/tmp/%E5%9B%BE.png"), "/tmp/图.png");
    EXPECT_EQ(LocalPathOf("/tmp/a%20b.jpg"), "/tmp/a%20b.jpg");
    EXPECT_EQ(LocalPathOf("file:///tmp/100%"), "/tmp/100%");
}

TEST(SendComponentText, TrimsQuotesAndTellsPicturesBySubstring)
{
    // Every leading and trailing double quote is removed, while inner quotes stay.
    EXPECT_EQ(TrimQuotes("\"\"/tmp/a b.jpg\""), "/tmp/a b.jpg");
    EXPECT_EQ(TrimQuotes("/tmp/\"a\".jpg"), "/tmp/\"a\".jpg");
    EXPECT_EQ(TrimQuotes("\"\""), "");
    // A reference counts as a picture when the text after its last dot, or the whole reference if
    // there is no dot, occurs as a substring of the extension list. "/tmp/dir.d/a" fails because
    // that text is "d/a".
    const std::pair<std::string, bool> cases[] = {
        { "/tmp/a.JPEG", true },
        { "/tmp/a.jpg", true },
        { "/tmp/a.bmp", true },
        { "/tmp/a.jp", true }, // a partial extension still occurs in the list
        { "/tmp/a.pn", true },
        { "/tmp/a.amr", false },
        { "/tmp/a.3gp", false },
        { "/tmp/a.jpgx", false },
        { "jpg", true }, // no dot: the whole reference occurs in the list
        { "/tmp/jpg", false },
        { "/tmp/dir.d/a", false },
    };
    for (const auto& [reference, picture] : cases)
        EXPECT_EQ(IsPictureReference(reference), picture) << reference;
}

TEST(SendComponentText, ReadsNumbersLikeAtoi)
{
    // Leading blanks and one sign are accepted, and parsing stops at the first non-digit. No
    // digits gives 0, and out-of-range values clamp to the int32_t limits.
    const std::pair<std::string, int32_t> cases[] = {
        { "12", 12 },
        { "  7", 7 },
        { "-3", -3 },
        { "+9x", 9 },
        { "12abc", 12 },
        { "abc", 0 },
        { "", 0 },
        { "99999999999", 2147483647 },
        { "-99999999999", -2147483647 - 1 },
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(AtoiLike(text), value) << text;
}

// Every control returned by ControlsForState must be enabled and shown exactly as the table says,
// so a control missing from a list must be off. State 2 enables nothing.
TEST(SendStates, EnableAndShowTheControlsOfEachState)
{
    using enum ControlId;
    // For each state: the enabled controls and the shown ones.
    const std::map<int, std::pair<std::vector<ControlId>, std::vector<ControlId>>> table = {
        { 0, { { Close, CodeRequest, SenderEdit }, { Close, CodeRequest, SenderEdit, LabelSender } } },
        { 1, { { Close, Send, CodeEdit }, { Close, Send, CodeEdit, LabelCode } } },
        { 2, { {}, { Close, Send, CodeEdit, LabelCode } } },
        { 3, { { Close, Send, CodeEdit, Back }, { Close, Send, CodeEdit, LabelCode } } },
        { 4, { { Close }, { Close, Send, CodeEdit, LabelCode } } },
        { 5, { { Close }, { Close, Send, CodeEdit, LabelCode } } },
    };
    const auto has = [](const std::vector<ControlId>& ids, ControlId id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    for (const auto& [state, expected] : table) {
        const auto controls = ControlsForState(state);
        for (const ControlState& control : controls) {
            SCOPED_TRACE("state " + std::to_string(state) + ", control "
                + std::to_string(static_cast<int>(control.id)));
            EXPECT_EQ(control.enabled, has(expected.first, control.id));
            EXPECT_EQ(control.shown, has(expected.second, control.id));
        }
        // This loop catches a shown control that is absent from the returned list, which the first
        // loop cannot notice.
        for (const ControlId id : expected.second) {
            EXPECT_TRUE(std::any_of(
                controls.begin(), controls.end(), [&](const ControlState& c) { return c.id == id; }));
        }
    }
}

} // namespace
} // namespace zelvora::sender
