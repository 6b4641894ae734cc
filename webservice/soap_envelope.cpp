/*
 * Builds SOAP 1.1 request envelopes as text appended to a caller's string. Begin opens the
 * envelope, the Body and the operation element in the service namespace. The value writers then
 * append one child element each, and End closes all three and reports whether every value could be
 * encoded. An encoding problem only sets m_failed, so the markup stays balanced and the caller
 * decides by End's result. The WriteRecord overloads write each contract record's fields as nested
 * elements.
 */
#include "webservice/soap_envelope.h"

#include "webservice/base64.h"

#include <array>
#include <charconv>

namespace zelvora::webservice {

namespace {

constexpr std::string_view kEnvelopeStart
    = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
      "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\">";

// Writes a hexadecimal character reference with a fixed, zero-padded number of digits: 0xE9 with 4
// digits gives &#x00E9;. Eleven chars hold the longest form: &#x, six digits and ;.
void AppendReference(std::string& out, char32_t value, int digits)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::array<char, 11> text {};
    size_t length = 0;
    text[length++] = '&';
    text[length++] = '#';
    text[length++] = 'x';
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
        text[length++] = kHex[(value >> shift) & 0xF];
    text[length++] = ';';
    out.append(text.data(), length);
}

} // namespace

// Printable ASCII is copied as is, apart from &, < and >; every other UTF-16 unit becomes a
// character reference, so the output is plain ASCII. Returns false on a lone surrogate, leaving
// what was appended so far in out.
bool AppendEscaped(std::string& out, std::u16string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0x20 && c <= 0x7E) {
            switch (c) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            default:
                out.push_back(static_cast<char>(c));
            }
        } else if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return false;
            // For U+1F600, sent as D83D DE00: ((0xD83D - 0xD800) << 10) + 0x10000 + (0xDE00 -
            // 0xDC00) = 0xF400 + 0x10000 + 0x200 = 0x1F600, written as &#x01F600;.
            AppendReference(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00), 6);
            // Skips the low surrogate just consumed.
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            // A low surrogate with no high one before it.
            return false;
        } else {
            AppendReference(out, c, 4);
        }
    }
    return true;
}

void SoapEnvelopeWriter::Begin(std::string_view operation)
{
    // The operation name is kept for End to close, and m_out is appended to, not cleared.
    m_operation = operation;
    m_failed = false;
    m_out += kEnvelopeStart;
    m_out += "<soap:Body><";
    m_out += operation;
    m_out += " xmlns=\"";
    m_out += kServiceNamespace;
    m_out += "\">";
}

void SoapEnvelopeWriter::OpenTag(std::string_view name)
{
    m_out.push_back('<');
    m_out += name;
    m_out.push_back('>');
}

void SoapEnvelopeWriter::CloseTag(std::string_view name)
{
    m_out += "</";
    m_out += name;
    m_out.push_back('>');
}

void SoapEnvelopeWriter::String(std::string_view name, const NullableString& value)
{
    if (!value) {
        m_out.push_back('<');
        m_out += name;
        // Null is a self-closing element with xsi:nil, distinct from an empty string's
        // <name></name>.
        m_out += " xsi:nil=\"1\"/>";
        return;
    }
    OpenTag(name);
    // The element is still closed on failure, so the output stays nested.
    if (!AppendEscaped(m_out, *value))
        m_failed = true;
    CloseTag(name);
}

void SoapEnvelopeWriter::Int(std::string_view name, int32_t value)
{
    OpenTag(name);
    char digits[16];
    // Sixteen chars hold any int32_t, whose longest form, -2147483648, has 11.
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    m_out.append(digits, end);
    CloseTag(name);
}

void SoapEnvelopeWriter::Boolean(std::string_view name, bool value)
{
    OpenTag(name);
    m_out += value ? "true" : "false";
    CloseTag(name);
}

void SoapEnvelopeWriter::Binary(std::string_view name, std::span<const uint8_t> bytes)
{
    OpenTag(name);
    AppendBase64(m_out, bytes);
    CloseTag(name);
}

void SoapEnvelopeWriter::Media(std::string_view name, MediaStyle value)
{
    const auto text = MediaStyleName(value);
    // An unnamed value fails the envelope but still writes an empty element, which keeps the
    // markup whole.
    if (text.empty())
        m_failed = true;
    OpenTag(name);
    m_out += text;
    CloseTag(name);
}

void SoapEnvelopeWriter::Open(std::string_view name)
{
    OpenTag(name);
}

void SoapEnvelopeWriter::Close(std::string_view name)
{
    CloseTag(name);
}

bool SoapEnvelopeWriter::End()
{
    // Closes the operation element named at Begin.
    CloseTag(m_operation);
    m_out += "</soap:Body></soap:Envelope>";
    return !m_failed;
}

// Each overload writes the record's fields in declaration order, which the types header gives as
// wire order.
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagColorPic_Send& record)
{
    writer.Open(name);
    writer.String("strSender", record.strSender);
    writer.Int("iCooperationID", record.iCooperationID);
    writer.String("strReciever", record.strReciever);
    writer.String("strPassword", record.strPassword);
    writer.String("strSerial", record.strSerial);
    writer.String("strSerialNO", record.strSerialNO);
    writer.Close(name);
}

void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagAdvanceUpFile& record)
{
    writer.Open(name);
    // The file bytes come first, as base64, before the style and the credentials.
    writer.Binary("szContent", record.szContent);
    writer.Media("smStyle", record.smStyle);
    writer.String("strSender", record.strSender);
    writer.String("strPassword", record.strPassword);
    writer.Int("beginPos", record.beginPos);
    writer.String("ID", record.ID);
    writer.Close(name);
}

void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagUpFile& record)
{
    writer.Open(name);
    writer.Binary("szContent", record.szContent);
    writer.Media("smStyle", record.smStyle);
    writer.String("strSender", record.strSender);
    writer.String("strPassword", record.strPassword);
    writer.Close(name);
}

void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagMix_Send& record)
{
    writer.Open(name);
    writer.String("strSender", record.strSender);
    writer.Int("iCooperationID", record.iCooperationID);
    writer.String("strReciever", record.strReciever);
    writer.String("strPassword", record.strPassword);
    writer.String("strMobileID", record.strMobileID);
    writer.Close(name);
}

void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagMix_Send_Content& record)
{
    writer.Open(name);
    writer.String("strContent", record.strContent);
    writer.Int("iFrame", record.iFrame);
    writer.Media("smStyle", record.smStyle);
    writer.Close(name);
}

} // namespace zelvora::webservice
