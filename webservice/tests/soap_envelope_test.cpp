/*
 * Pins the exact bytes the request side produces: SoapEnvelopeWriter output for whole envelopes
 * and records, the XML escaping of UTF-16 text, the MediaStyle name mapping, Base64 and the
 * UTF-8/UTF-16 conversions. Each envelope test makes its calls in the same order: construct a
 * writer over an output string, call Begin with the operation name, add parameters or records,
 * then call End, whose result reports whether every value could be written. The failure cases, a
 * lone surrogate or an unknown MediaStyle, are checked only through End and not at the call that
 * meets the bad value.
 */
#include "webservice/base64.h"
#include "webservice/soap_envelope.h"
#include "webservice/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora::webservice {
namespace {

// Opening tag of every written envelope, with no XML declaration before it; besides soap, xsi and
// xsd it also declares the soapenc prefix.
const std::string kHead = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                          "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">";

TEST(SoapEnvelope, WritesTheEnvelopeByteForByte)
{
    // Pins the prefix length, so a change to the namespace declarations fails here as well as in
    // the full comparison below.
    ASSERT_EQ(kHead.size(), 227u);
    std::string body;
    SoapEnvelopeWriter writer(body);
    writer.Begin("CheckUser2");
    writer.String("mobil", u"13800000000");
    // A nullopt string is written as a self-closing element with xsi:nil="1" rather than being
    // left out.
    writer.String("password", std::nullopt);
    ASSERT_TRUE(writer.End());
    EXPECT_EQ(body,
        kHead + "<soap:Body><CheckUser2 xmlns=\"http://tempuri.org/\"><mobil>13800000000</mobil>"
                "<password xsi:nil=\"1\"/></CheckUser2></soap:Body></soap:Envelope>");
}

TEST(SoapEnvelope, OperationWithoutParametersIsAnEmptyPair)
{
    std::string body;
    SoapEnvelopeWriter writer(body);
    writer.Begin("GetSeqNO");
    ASSERT_TRUE(writer.End());
    // With no parameters, the operation element is still written as an open and a close tag, not
    // as a self-closing one.
    EXPECT_EQ(body, kHead + "<soap:Body><GetSeqNO xmlns=\"http://tempuri.org/\"></GetSeqNO></soap:Body></soap:Envelope>");
}

TEST(SoapEnvelope, OrderRecordKeepsNullAndEmptyApartAndWritesZero)
{
    // Fields left unset keep their defaults: the integer iCooperationID is written as 0 and the
    // unset strSerialNO as nil, while the empty strReciever gives an empty pair of tags, so null
    // and empty stay distinct on the wire.
    tagColorPic_Send order;
    order.strSender = u"13800000001";
    order.strReciever = u"";
    order.strPassword = u"1234";
    order.strSerial = u"U-1";
    std::string body;
    SoapEnvelopeWriter writer(body);
    writer.Begin("SendColorPic");
    WriteRecord(writer, "arg", order);
    ASSERT_TRUE(writer.End());
    // Uses find rather than a whole comparison, so only the record's element order and content are
    // pinned.
    EXPECT_NE(body.find("<arg><strSender>13800000001</strSender><iCooperationID>0</iCooperationID>"
                        "<strReciever></strReciever><strPassword>1234</strPassword><strSerial>U-1</strSerial>"
                        "<strSerialNO xsi:nil=\"1\"/></arg>"),
        std::string::npos)
        << body;
}

TEST(SoapEnvelope, UploadPieceCarriesBase64AndMemberName)
{
    // FF 00 FE encode to /wD+, covering 0xFF, a zero byte and both non-alphanumeric alphabet
    // characters, and the lone 'A' encodes to QQ== with two padding characters.
    const std::vector<uint8_t> bytes = { 0xFF, 0x00, 0xFE, 'A' };
    tagAdvanceUpFile piece;
    piece.szContent = bytes;
    piece.smStyle = MediaStyle::ARM;
    // A negative offset is written as signed decimal, -1.
    piece.beginPos = -1;
    piece.ID = u"";
    std::string body;
    SoapEnvelopeWriter writer(body);
    writer.Begin("AdvanceUpLoadFile");
    WriteRecord(writer, "file", piece);
    ASSERT_TRUE(writer.End());
    EXPECT_NE(body.find("<file><szContent>/wD+QQ==</szContent><smStyle>ARM</smStyle><strSender xsi:nil=\"1\"/>"
                        "<strPassword xsi:nil=\"1\"/><beginPos>-1</beginPos><ID></ID></file>"),
        std::string::npos)
        << body;
}

TEST(SoapEnvelope, EscapesFromUtf16)
{
    struct Case {
        std::u16string text;
        std::string wire;
    };
    // These cases give the escaping rules. The characters <, & and > become named entities, and
    // quotes pass through. Every other character outside the range space to tilde, controls and
    // DEL included, becomes a hex reference padded to four digits. A code point beyond U+FFFF is
    // first rebuilt from its surrogate pair and then padded to six digits.
    const Case cases[] = {
        { u"a<b&c>d", "a&lt;b&amp;c&gt;d" },
        { u"\"'", "\"'" },
        { u"\u4E2D", "&#x4E2D;" },
        { u"a\nb", "a&#x000A;b" },
        { u"\t\r\u007F\u00E9", "&#x0009;&#x000D;&#x007F;&#x00E9;" },
        { std::u16string(1, u'\0'), "&#x0000;" },
        { u" ~", " ~" },
        { u"\U0001F600", "&#x01F600;" },
        { u"\U0010FFFF", "&#x10FFFF;" },
        { u"\uFFFF", "&#xFFFF;" },
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_TRUE(AppendEscaped(out, c.text));
        EXPECT_EQ(out, c.wire);
    }
}

TEST(SoapEnvelope, LoneSurrogatesCannotBeWritten)
{
    // A high or a low surrogate with no partner, whether alone or next to a normal character,
    // makes End return false.
    const std::u16string texts[] = { std::u16string(1, char16_t(0xD800)), std::u16string(1, char16_t(0xDC00)),
        std::u16string { char16_t(0xD800), u'a' }, std::u16string { u'a', char16_t(0xDBFF) } };
    for (const auto& text : texts) {
        std::string body;
        SoapEnvelopeWriter writer(body);
        writer.Begin("GetHostName");
        writer.String("mobile", text);
        EXPECT_FALSE(writer.End());
    }
}

TEST(SoapEnvelope, MediaStyleOutsideTheEnumerationCannotBeWritten)
{
    tagMix_Send_Content frame;
    // A value outside the enumeration; the write is reported as failed by End instead of producing
    // a name.
    frame.smStyle = static_cast<MediaStyle>(14);
    std::string body;
    SoapEnvelopeWriter writer(body);
    writer.Begin("SendMix");
    WriteRecord(writer, "x", frame);
    EXPECT_FALSE(writer.End());
    EXPECT_EQ(MediaStyleName(MediaStyle::TEXT), "TEXT");
    EXPECT_EQ(MediaStyleFromName("AMR"), MediaStyle::AMR);
    // Name lookup is case-sensitive.
    EXPECT_EQ(MediaStyleFromName("amr"), std::nullopt);
}

TEST(Base64, EncodesWithPadding)
{
    const std::pair<std::string, std::string> cases[] = {
        { "", "" }, { "f", "Zg==" }, { "fo", "Zm8=" }, { "foo", "Zm9v" }, { "foob", "Zm9vYg==" },
        { "fooba", "Zm9vYmE=" }, { "foobar", "Zm9vYmFy" }, { "\xFB\xFF\xBF", "+/+/" },
    };
    for (const auto& [plain, encoded] : cases) {
        // Starting from a non-empty string shows that AppendBase64 appends to the contents rather
        // than replacing them.
        std::string out = "x";
        AppendBase64(out, std::span(reinterpret_cast<const uint8_t*>(plain.data()), plain.size()));
        EXPECT_EQ(out, "x" + encoded);
    }
}

TEST(TextEncoding, ConvertsBothWaysAndReplacesInvalidInput)
{
    EXPECT_EQ(Utf8ToUtf16("a\xE4\xB8\xAD\xF0\x9F\x98\x80"), u"a\u4E2D\U0001F600");
    EXPECT_EQ(Utf16ToUtf8(u"a\u4E2D\U0001F600"), "a\xE4\xB8\xAD\xF0\x9F\x98\x80");
    // Each bad byte costs one U+FFFD because the decoder moves past only the lead byte after a
    // failure. The overlong pair therefore gives two replacements, the encoded surrogate three and
    // the truncated sequence two.
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF|\xED\xA0\x80|\xE4\xB8"), u"\uFFFD\uFFFD|\uFFFD\uFFFD\uFFFD|\uFFFD\uFFFD");
    // A lone low surrogate comes out as EF BF BD, the UTF-8 form of U+FFFD.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16Strict("\xE4\xB8"), std::nullopt);
    EXPECT_EQ(Utf8ToUtf16Strict("ok"), u"ok");
}

} // namespace
} // namespace zelvora::webservice
