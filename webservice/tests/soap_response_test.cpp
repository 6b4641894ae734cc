/*
 * Checks how ParseSoapResponse and ParseSoapFault turn the fixture bodies into results. The local
 * Parse helper runs one body through ParseSoapResponse with a fresh XmlReader and returns the
 * success flag together with the SoapResult. By default it parses a GetHostName record result. The
 * cases fix what is accepted and what is refused: elements are matched by namespace and local name
 * rather than by prefix, and null, empty and missing strings are told apart. Anything malformed,
 * ambiguous or from the wrong operation fails the whole parse.
 */
#include "webservice/soap_response.h"
#include "webservice/tests/soap_fixtures.h"

#include <gtest/gtest.h>

namespace zelvora::webservice {
namespace {

using test::Envelope;
using test::FaultEnvelope;
using test::ResultEnvelope;

struct Parsed {
    bool ok;
    SoapResult result;
};

Parsed Parse(const std::string& body, const std::string& operation = "GetHostName", ResultKind kind = ResultKind::Record)
{
    platform::XmlReader reader;
    // The result starts value-initialised, so a failed parse still leaves a defined SoapResult
    // behind.
    Parsed parsed { false, {} };
    parsed.ok = ParseSoapResponse(reader, body, operation, kind, parsed.result);
    return parsed;
}

TEST(SoapResponse, ReadsTheResultRecordWhateverThePrefixes)
{
    // Three bodies must give the same record: the plain fixture, one with other prefixes, a Header
    // and a nested bResult, and one that starts with a UTF-8 byte order mark.
    const std::string bodies[] = {
        ResultEnvelope("GetHostName", "<bResult>true</bResult><strMsg>http://p.example/x &amp; &#x4E2D;</strMsg>"),
        "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Header><t:x xmlns:t=\"urn:t\"/></e:Header>"
        "<e:Body><m:GetHostNameResponse xmlns:m=\"http://tempuri.org/\"><m:GetHostNameResult>"
        "<m:strMsg>http://p.example/x &amp; \xE4\xB8\xAD</m:strMsg><m:extra><m:bResult>false</m:bResult></m:extra>"
        "<m:bResult> 1 </m:bResult></m:GetHostNameResult></m:GetHostNameResponse></e:Body></e:Envelope>",
        "\xEF\xBB\xBF" + ResultEnvelope("GetHostName", "<bResult>1</bResult><strMsg>http://p.example/x &amp; \xE4\xB8\xAD</strMsg>"),
    };
    for (const auto& body : bodies) {
        const auto parsed = Parse(body);
        ASSERT_TRUE(parsed.ok) << body;
        EXPECT_TRUE(parsed.result.record.bResult);
        EXPECT_EQ(parsed.result.record.strMsg, u"http://p.example/x & \u4E2D");
    }
}

TEST(SoapResponse, NullEmptyAndMissingStrings)
{
    struct Case {
        std::string fields;
        NullableString expected;
    };
    // xsi:nil set to true or 1 gives null, while nil set to false lets the content through. An
    // empty element gives an empty string, and an absent element gives null.
    const Case cases[] = {
        { "<bResult>false</bResult><strMsg xsi:nil=\"true\"/>", std::nullopt },
        { "<bResult>false</bResult><strMsg xsi:nil=\"1\"></strMsg>", std::nullopt },
        { "<bResult>false</bResult><strMsg xsi:nil=\"false\">5</strMsg>", u"5" },
        { "<bResult>false</bResult><strMsg/>", u"" },
        { "<bResult>false</bResult>", std::nullopt },
    };
    for (const auto& c : cases) {
        const auto parsed = Parse(ResultEnvelope("GetHostName", c.fields));
        ASSERT_TRUE(parsed.ok) << c.fields;
        EXPECT_EQ(parsed.result.record.strMsg, c.expected) << c.fields;
    }
}

TEST(SoapResponse, RefusesEnvelopesThatDoNotMatchTheOperation)
{
    // Refused bodies: non-XML or truncated text, another operation's response, a wrong or missing
    // response namespace, the SOAP 1.2 envelope namespace, a fault, an empty body, and a response
    // without its result. Also refused is a result whose bResult is missing, repeated, not a
    // boolean, nil or in another namespace, or whose strMsg is nil yet has content or holds a
    // child element.
    const std::string bodies[] = {
        "",
        "not xml",
        "<html><body>500</body></html>",
        ResultEnvelope("GetHostName", "<bResult>true</bResult>").substr(0, 200), // truncated
        ResultEnvelope("GetSeqNO", "<bResult>true</bResult>"), // another operation
        Envelope("<GetHostNameResponse xmlns=\"http://tempuri.org/wrong\"><GetHostNameResult><bResult>true</bResult>"
                 "</GetHostNameResult></GetHostNameResponse>"),
        Envelope("<GetHostNameResponse><GetHostNameResult><bResult>true</bResult></GetHostNameResult></GetHostNameResponse>"),
        "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><GetHostNameResponse "
        "xmlns=\"http://tempuri.org/\"><GetHostNameResult><bResult>true</bResult></GetHostNameResult>"
        "</GetHostNameResponse></soap:Body></soap:Envelope>",
        FaultEnvelope("soap:Server", "boom"),
        Envelope(""),
        Envelope("<GetHostNameResponse xmlns=\"http://tempuri.org/\"/>"), // no result record
        ResultEnvelope("GetHostName", "<strMsg>x</strMsg>"), // bResult missing
        ResultEnvelope("GetHostName", "<bResult>true</bResult><bResult>true</bResult>"),
        ResultEnvelope("GetHostName", "<bResult>yes</bResult>"),
        ResultEnvelope("GetHostName", "<bResult xsi:nil=\"1\"/>"),
        ResultEnvelope("GetHostName", "<bResult>true</bResult><strMsg xsi:nil=\"1\">x</strMsg>"),
        ResultEnvelope("GetHostName", "<bResult>true</bResult><strMsg>a<b/>c</strMsg>"),
        ResultEnvelope("GetHostName", "<bResult xmlns=\"urn:other\">true</bResult>"),
    };
    for (const auto& body : bodies)
        EXPECT_FALSE(Parse(body).ok) << body;
}

TEST(SoapResponse, ReadsThePhoneListWithItsCount)
{
    // The unknown <other/> element between the items is skipped. The second item has no mediaType,
    // which reads as null, and +0 is accepted as 0.
    const auto body = ResultEnvelope("GetMobileStyle",
        "<tagMobileStyle><manuf>A</manuf><name>x</name><mediaType>jpg</mediaType><width>128</width><height>160</height>"
        "</tagMobileStyle><other/><tagMobileStyle><manuf>B</manuf><name xsi:nil=\"1\"/><width>-1</width><height>+0</height>"
        "</tagMobileStyle>");
    const auto parsed = Parse(body, "GetMobileStyle", ResultKind::MobileStyles);
    ASSERT_TRUE(parsed.ok);
    ASSERT_EQ(parsed.result.styles.size(), 2u);
    EXPECT_EQ(parsed.result.styles[0].manuf, u"A");
    EXPECT_EQ(parsed.result.styles[0].mediaType, u"jpg");
    EXPECT_EQ(parsed.result.styles[0].width, 128);
    EXPECT_EQ(parsed.result.styles[0].height, 160);
    EXPECT_EQ(parsed.result.styles[1].name, std::nullopt);
    EXPECT_EQ(parsed.result.styles[1].mediaType, std::nullopt);
    EXPECT_EQ(parsed.result.styles[1].width, -1);
    EXPECT_EQ(parsed.result.styles[1].height, 0);

    // An empty response element for a list result is accepted.
    EXPECT_TRUE(Parse(Envelope("<GetMobileStyleResponse xmlns=\"http://tempuri.org/\"/>"), "GetMobileStyle",
        ResultKind::MobileStyles)
                    .ok);
    // Width and height must be present whole numbers; 2147483648, one past the largest 32-bit
    // signed value, is rejected. One bad item fails the whole parse.
    const char* badItems[] = {
        "<tagMobileStyle><manuf>A</manuf><height>1</height></tagMobileStyle>", // width missing
        "<tagMobileStyle><width>2147483648</width><height>1</height></tagMobileStyle>", // out of range
        "<tagMobileStyle><width>1.5</width><height>1</height></tagMobileStyle>",
    };
    for (const char* item : badItems)
        EXPECT_FALSE(Parse(ResultEnvelope("GetMobileStyle", item), "GetMobileStyle", ResultKind::MobileStyles).ok) << item;
}

TEST(SoapResponse, ScalarResults)
{
    auto parsed = Parse(ResultEnvelope("GetSeqNO", "20240101"), "GetSeqNO", ResultKind::String);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.result.text, u"20240101");
    // For a string result, a missing result element gives null rather than a failure.
    parsed = Parse(Envelope("<GetSeqNOResponse xmlns=\"http://tempuri.org/\"/>"), "GetSeqNO", ResultKind::String);
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.result.text, std::nullopt);
    parsed = Parse(ResultEnvelope("CheckUser", "true"), "CheckUser", ResultKind::Boolean);
    ASSERT_TRUE(parsed.ok);
    EXPECT_TRUE(parsed.result.flag);
    // A boolean result has no null form, so a missing result element fails.
    EXPECT_FALSE(Parse(Envelope("<CheckUserResponse xmlns=\"http://tempuri.org/\"/>"), "CheckUser", ResultKind::Boolean).ok);
}

TEST(SoapFaultParse, ReadsTheFaultParts)
{
    platform::XmlReader reader;
    // The same reader and fault object are reused for every call below, so each parse is checked
    // against leftovers from the one before.
    SoapFault fault;
    // faultcode is kept verbatim, while code comes from its local name up to the first dot.
    // faultstring is entity-decoded, and detail holds the text of the detail element.
    ASSERT_TRUE(ParseSoapFault(reader, FaultEnvelope("soap:Client.Auth", "bad &lt;code&gt;"), fault));
    EXPECT_EQ(fault.code, FaultCode::Client);
    EXPECT_EQ(fault.faultcode, u"soap:Client.Auth");
    EXPECT_EQ(fault.faultstring, u"bad <code>");
    EXPECT_EQ(fault.detail, u"why");

    // The prefix is optional, and unrecognised names map to Unknown.
    const std::pair<std::string, FaultCode> codes[] = {
        { "s:VersionMismatch", FaultCode::VersionMismatch },
        { "MustUnderstand", FaultCode::MustUnderstand },
        { "soap:Server", FaultCode::Server },
        { "x:Other", FaultCode::Unknown },
    };
    for (const auto& [text, code] : codes) {
        ASSERT_TRUE(ParseSoapFault(reader, FaultEnvelope(text, "t"), fault));
        EXPECT_EQ(fault.code, code) << text;
    }

    // Refused bodies: empty or non-XML text, a body with no fault, a fault lacking faultcode, a
    // Fault element outside the SOAP namespace, and a truncated envelope.
    const std::string broken[] = {
        "",
        "Internal Server Error",
        Envelope(""),
        Envelope("<soap:Fault><faultstring>only</faultstring></soap:Fault>"),
        Envelope("<Fault><faultcode>c</faultcode><faultstring>s</faultstring></Fault>"),
        FaultEnvelope("soap:Server", "cut").substr(0, 150),
    };
    for (const auto& body : broken)
        EXPECT_FALSE(ParseSoapFault(reader, body, fault)) << body;
}

} // namespace
} // namespace zelvora::webservice
