/*
 * Builds the response bodies that the parser tests feed in. Envelope wraps any body content in an
 * XML declaration and a SOAP Envelope and Body, and ResultEnvelope and FaultEnvelope fill that
 * body with a result or a fault. Arguments are pasted in unescaped, so callers pass ready-made XML
 * text.
 */
#pragma once

// Response envelopes for the client's tests.

#include <string>

namespace zelvora::webservice::test {

inline std::string Envelope(const std::string& bodyContent)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
           "<soap:Body>"
        + bodyContent + "</soap:Body></soap:Envelope>";
}

// The response of `operation` whose result element holds `result`.
inline std::string ResultEnvelope(const std::string& operation, const std::string& result)
{
    // The result element is named after the operation plus Result and sits inside the operation
    // plus Response, which declares the default namespace.
    return Envelope("<" + operation + "Response xmlns=\"http://tempuri.org/\"><" + operation + "Result>" + result + "</"
        + operation + "Result></" + operation + "Response>");
}

inline std::string FaultEnvelope(const std::string& code, const std::string& text)
{
    // Every fault carries the same detail element, whose text the fault test expects to read back
    // as the detail.
    return Envelope("<soap:Fault><faultcode>" + code + "</faultcode><faultstring>" + text
        + "</faultstring><detail><e>why</e></detail></soap:Fault>");
}

} // namespace zelvora::webservice::test
