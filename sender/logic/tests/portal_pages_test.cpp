/*
 * Checks the text handling for portal pages and URLs: percent-encoding, building the pre-order and
 * sign-on URLs, and the marker scans that pull the form action, verification-image token and image
 * code out of a page. It also covers the refused and accepted sign-on checks and how a settings
 * map overrides the PortalConfig defaults. Each test feeds fixed strings and compares exact
 * outputs, so the expected strings fix the parameter order, which characters get encoded and where
 * each scan gives up. The scans are probed at the kMaxPageValue boundary and with missing closing
 * markers.
 */
#include "sender/logic/portal_config.h"
#include "sender/logic/portal_pages.h"

#include <gtest/gtest.h>

namespace zelvora::sender {
namespace {

TEST(PortalUrls, PercentEncodesTheFiveReservedCharactersOnly)
{
    // PercentEncodeUrl encodes only ':', '/', '?', '=' and '&'. The second case shows that space,
    // '%' and '#' pass through unchanged, so its output is not a full query encoding.
    EXPECT_EQ(PercentEncodeUrl("http://h:80/p?a=1&b=2"), "http%3A%2F%2Fh%3A80%2Fp%3Fa%3D1%26b%3D2");
    EXPECT_EQ(PercentEncodeUrl("a b%#"), "a b%#");
    // EncodeQueryValue is stricter: it also encodes '+' and space, and it works on UTF-8 bytes, so
    // the one CJK character becomes three %XX groups.
    EXPECT_EQ(EncodeQueryValue("13800000000"), "13800000000");
    EXPECT_EQ(EncodeQueryValue("+86 138&x=1"), "%2B86%20138%26x%3D1");
    EXPECT_EQ(EncodeQueryValue("图"), "%E5%9B%BE");
}

TEST(PortalUrls, BuildsThePreOrderOfEachParameterSet)
{
    const PortalConfig config;
    // With the default PortalConfig, set A repeats ICPCode and msisdn and percent-encodes both
    // BackURL and DeliverURL. Set B repeats only msisdn and leaves DeliverURL raw. The sequence
    // number goes into SeqNo unchanged.
    EXPECT_EQ(BuildPreOrderUrl(PortalParameterSet::A, config, "http://portal.example", "13800000000", "4711"),
        "http://portal.example/pressoorder?msisdn=13800000000&ICPCode=100271&ActionID=10&ICPCode=100271"
        "&ICPServID=DY&msisdn=13800000000&BackURL=http%3A%2F%2F192.0.2.17%3A8080%2Fbkurl&ItemID=DIY&"
        "SeqNo=4711"
        "&DeliverURL=http%3A%2F%2Fwww.brisvane.example%2Fcooperation%2Fdiy_insert_linkID.asp");
    EXPECT_EQ(BuildPreOrderUrl(PortalParameterSet::B, config, "http://portal.example", "13800000000", "4711"),
        "http://portal.example/pressoorder?msisdn=13800000000&ActionID=10&ICPCode=801136&ICPServID=500237"
        "&msisdn=13800000000&BackURL=http%3A%2F%2Fwww.brisvane.example%2Fsend_endpage%2Fend_url.asp%"
        "3Fstyle%3Dphoto"
        "%26f%3D0&ItemID=DIY&SeqNo=4711&DeliverURL=http://www.brisvane.example/cooperation/"
        "diy_insert_linkID.asp");
}

TEST(PortalUrls, BuildsTheSignOnForms)
{
    // The action path is appended directly after the host, which is why FindFormAction requires a
    // leading '/'.
    EXPECT_EQ(BuildSignOnUrl("http://sso.example", "/login?T=1", "13800000000"),
        "http://sso.example/login?T=1&MSISDN=13800000000&needSend2Self=true");
    // Receivers are trimmed first. An empty result or one equal to the sender falls back to the
    // send-to-self tail, and any other number adds the friend flag with the trimmed number.
    const struct {
        std::string receiver;
        std::string tail;
    } cases[] = {
        { "", "&needSend2Self=true" },
        { "  ", "&needSend2Self=true" },
        { "13800000000", "&needSend2Self=true" },
        { " 13800000000 ", "&needSend2Self=true" },
        { "13900000000", "&needSend2Friend=true&strFriendMSISDN=13900000000" },
        { " 13900000000\t", "&needSend2Friend=true&strFriendMSISDN=13900000000" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildRetrySignOnUrl("http://portal.example", "/login?T=2", "13800000000", c.receiver),
            "http://portal.example/login?T=2&MSISDN=13800000000" + c.tail)
            << c.receiver;
    }
    EXPECT_EQ(BuildSignOnRequest("http://sso.example/login?T=1", "123456", ""),
        "http://sso.example/login?T=1&password=123456&imgCode=");
    // Password and image code are query-encoded: "12 34&x" becomes 12%2034%26x and "a/b" becomes
    // a%2Fb. An empty image code still leaves imgCode= in the request.
    EXPECT_EQ(BuildSignOnRequest("u", "12 34&x", "a/b"), "u&password=12%2034%26x&imgCode=a%2Fb");
}

TEST(PortalPages, FindTheFormActionBetweenItsMarkers)
{
    // The action is the text between action=" and the next quote-and-bracket. It is rejected when
    // that span holds a space, quote or tab, is empty, does not start with '/', or is longer than
    // kMaxPageValue. The last two long cases sit one character either side of that limit.
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        { R"(<form method="get" action="/sso/login?a=1&b=2">)", "/sso/login?a=1&b=2" },
        { R"(<form action="/a">x<img src="/b">)", "/a" },
        { R"(<form action="/a" method="get"><p>)", std::nullopt }, // spaces and quotes between the markers
        { R"(<form action='/a'>)", std::nullopt },
        { R"(<form action="/a)", std::nullopt }, // no closing marker
        { R"(<form action="">)", std::nullopt },
        { R"(<form action="@evil.example/x">)", std::nullopt },
        { R"(<form action="login.jsp">)", std::nullopt },
        { "<form action=\"/a\tb\">", std::nullopt },
        { "<form action=\"/" + std::string(kMaxPageValue, 'a') + "\">", std::nullopt },
        { "<form action=\"/" + std::string(kMaxPageValue - 1, 'a') + "\">",
            "/" + std::string(kMaxPageValue - 1, 'a') },
        { "no form here", std::nullopt },
        { "", std::nullopt },
    };
    // The page is cut to 80 characters in the failure output because the long cases exceed
    // kMaxPageValue.
    for (const auto& [page, action] : cases)
        EXPECT_EQ(FindFormAction(page), action) << page.substr(0, 80);
}

TEST(PortalPages, FindTheVerificationImageAndTheImageCode)
{
    // The token is the text after ".pa=" up to the closing quote-and-bracket, with blanks trimmed.
    // An empty token still counts as found, but a missing closing marker or a quote inside gives
    // nullopt.
    EXPECT_EQ(FindVerifyImageToken(R"(<img src="/generateVerifyImg?.pa= abc123 ">)"), "abc123");
    EXPECT_EQ(FindVerifyImageToken(R"(<img src="/generateVerifyImg?.pa=">)"), "");
    EXPECT_EQ(FindVerifyImageToken(R"(<img src="/generateVerifyImg?.pa=abc)"), std::nullopt);
    EXPECT_EQ(FindVerifyImageToken(R"(<img src="/generateVerifyImg?.pa=a"b">)"), std::nullopt);
    EXPECT_EQ(FindVerifyImageToken("<p>nothing</p>"), std::nullopt);

    // The image code lies between "image_code:" and the next 'l', trimmed of blanks and line
    // breaks. Without that 'l', without the marker, or when longer than kMaxPageValue, the result
    // is an empty string rather than an error.
    EXPECT_EQ(FindImageCode("<p>image_code: 4711 lifetime: 300</p>"), "4711");
    EXPECT_EQ(FindImageCode("image_code:0042\r\nlifetime"), "0042");
    EXPECT_EQ(FindImageCode("image_code: 4711"), ""); // no "l" after it
    EXPECT_EQ(FindImageCode("<p>utils ready</p>"), "");
    EXPECT_EQ(FindImageCode("image_code:" + std::string(kMaxPageValue + 1, '9') + "l"), "");
}

TEST(PortalPages, TellRefusedAndAcceptedSignOnsAfterTheFirstCharacter)
{
    // Both checks only count a marker found after position 0. The title at the very start is
    // ignored, and so is "&ResultID=0" as the whole page.
    EXPECT_TRUE(IsRefusedSignOn("<html><title>服务信息</title>"));
    EXPECT_FALSE(IsRefusedSignOn("<title>服务信息</title><html>")); // at the very first character
    EXPECT_FALSE(IsRefusedSignOn("<title>登录成功</title>"));
    EXPECT_TRUE(IsAcceptedSignOn(R"(<a href="/bkurl?SeqNo=1&ResultID=0">)"));
    EXPECT_FALSE(IsAcceptedSignOn("&ResultID=0"));
    EXPECT_FALSE(IsAcceptedSignOn("ResultID=0"));
}

TEST(PortalConfig, TakesTheSettingsSectionOverTheDefaults)
{
    const PortalConfig defaults;
    // The two default provider codes have six characters each and differ, so swapping sets A and B
    // would show up in the pre-order test.
    EXPECT_EQ(defaults.providerCodeA.size(), 6u);
    EXPECT_EQ(defaults.providerCodeB.size(), 6u);
    EXPECT_NE(defaults.providerCodeA, defaults.providerCodeB);
    // An empty value keeps the default and an unknown key is ignored. Fields absent from the map,
    // such as statisticsUrl, keep their defaults.
    const PortalConfig config = PortalConfigFromSettings({
        { "signonhost", "http://127.0.0.1:8080" },
        { "ProviderCodeA", "123456" },
        { "ServiceIdB", "" }, // empty: the default stays
        { "Unknown", "x" },
    });
    EXPECT_EQ(config.signOnHost, "http://127.0.0.1:8080");
    EXPECT_EQ(config.providerCodeA, "123456");
    EXPECT_EQ(config.serviceIdB, defaults.serviceIdB);
    EXPECT_EQ(config.statisticsUrl, defaults.statisticsUrl);
}

} // namespace
} // namespace zelvora::sender
