#pragma once

// Writes the SOAP 1.1 request envelope of one operation, byte for byte as the service expects:
// no XML declaration, no line breaks, no soap:Header, the operation element with a default
// namespace declaration for "http://tempuri.org/", and its parameters as unprefixed children.
//
//     std::string body;
//     SoapEnvelopeWriter writer(body);
//     writer.Begin("CheckUser2");
//     writer.String("mobil", mobile);
//     writer.String("password", password);
//     if (!writer.End()) ...;              // a value could not be written
//
// Text is plain ASCII: strings are escaped from UTF-16 with entity references for '&', '<' and
// '>' and hexadecimal character references for everything outside 0x20..0x7E (four upper-case
// digits, six for a character beyond the basic plane).

#include "webservice/mms_types.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zelvora::webservice {

inline constexpr std::string_view kServiceNamespace = "http://tempuri.org/";
inline constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kSchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Appends `text` escaped as element text. False (with nothing sensible appended) when it holds
// a lone surrogate, which no character reference can carry.
bool AppendEscaped(std::string& out, std::u16string_view text);

class SoapEnvelopeWriter {
public:
    // Appends to `out`, which the writer does not clear.
    explicit SoapEnvelopeWriter(std::string& out)
        : m_out(out)
    {
    }

    void Begin(std::string_view operation);
    void String(std::string_view name, const NullableString& value);
    void Int(std::string_view name, int32_t value);
    void Boolean(std::string_view name, bool value);
    void Binary(std::string_view name, std::span<const uint8_t> bytes);
    void Media(std::string_view name, MediaStyle value);
    // A struct-typed parameter or field: an element around its fields.
    void Open(std::string_view name);
    void Close(std::string_view name);
    // Closes the operation, body and envelope. False when any value could not be written (a
    // lone surrogate, a MediaStyle outside the enumeration).
    bool End();

private:
    void OpenTag(std::string_view name);
    void CloseTag(std::string_view name);

    std::string& m_out;
    std::string m_operation;
    bool m_failed { false };
};

// The fields of each request record, in wire order, inside an element called `name`.
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagColorPic_Send& record);
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagAdvanceUpFile& record);
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagUpFile& record);
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagMix_Send& record);
void WriteRecord(SoapEnvelopeWriter& writer, std::string_view name, const tagMix_Send_Content& record);

} // namespace zelvora::webservice
