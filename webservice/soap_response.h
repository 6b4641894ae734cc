#pragma once

// Parses SOAP 1.1 response envelopes and faults with the SAX reader. Elements are matched by
// namespace and local name, so any choice of prefixes parses the same.
//
// A response is soap:Envelope / soap:Body / {http://tempuri.org/}<Operation>Response /
// <Operation>Result, the result and its fields in the service namespace. A soap:Header is
// skipped, as are elements the operation does not know (a newer service may add fields); a
// field given twice, a missing boolean or integer field, or a value that does not read as its
// type does not match. A string field that is absent or carries xsi:nil reads as null.

#include "platform/xml/xml_reader.h"
#include "webservice/mms_types.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelvora::webservice {

// The shape of an operation's result element.
enum class ResultKind {
    Record, // tagResult
    String, // string, null when absent
    Boolean,
    MobileStyles, // array of tagMobileStyle, empty when absent or nil
};

struct SoapResult {
    tagResult record;
    NullableString text;
    bool flag { false };
    std::vector<tagMobileStyle> styles;
};

enum class FaultCode {
    Unknown,
    VersionMismatch,
    MustUnderstand,
    Client,
    Server,
};

struct SoapFault {
    FaultCode code { FaultCode::Unknown };
    std::u16string faultcode; // as sent, for instance "soap:Server.Busy"
    std::u16string faultstring;
    std::u16string faultactor;
    std::u16string detail; // the text inside detail, markup left out
};

// True when `body` is the response of `operation` with a result of that kind.
bool ParseSoapResponse(platform::XmlReader& reader, std::string_view body, std::string_view operation, ResultKind kind,
    SoapResult& result);

// True when `body` is an envelope whose body holds a fault with at least faultcode and
// faultstring.
bool ParseSoapFault(platform::XmlReader& reader, std::string_view body, SoapFault& fault);

} // namespace zelvora::webservice
