// Parses arbitrary bytes as the response of an operation of each result kind, and as a fault.
#include "webservice/soap_response.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvora::webservice;
    static zelvora::platform::XmlReader reader;
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const std::pair<const char*, ResultKind> operations[] = {
        { "GetHostName", ResultKind::Record },
        { "GetSeqNO", ResultKind::String },
        { "CheckUser", ResultKind::Boolean },
        { "GetMobileStyle", ResultKind::MobileStyles },
    };
    for (const auto& [operation, kind] : operations) {
        SoapResult result;
        ParseSoapResponse(reader, body, operation, kind, result);
    }
    SoapFault fault;
    ParseSoapFault(reader, body, fault);
    return 0;
}
