#pragma once

// MMSService: the client of the provider's web service (SOAP 1.1 over HTTP/1.1).
//
// Usage:
//
//     MMSService service;                          // default endpoint, real TCP
//     service.SetUrl(settings.webServiceUrl);      // always re-point before calling
//     tagResult result;                            // bResult false, strMsg "" by default
//     if (!service.SendConfirmCode(Utf8ToUtf16(sender), result))
//         ...service.GetLastError()...            // SoapError 1..10; result is untouched
//     else if (result.bResult) ...
//
//     std::vector<tagMobileStyle> phones;
//     service.GetMobileStyle(phones);              // the array and its count in one vector
//
// Every operation returns true on success and false on failure, keeping the error code of the
// last call (GetLastError, codes 0 to 10, names from SoapErrorName) and, for a SOAP fault, the
// fault (GetLastFault). On failure, and on an HTTP 202 answer, the result arguments keep what
// the caller put in them. No call throws.
//
// Strings are UTF-16 (NullableString, see webservice/mms_types.h): std::nullopt is sent as
// xsi:nil, an empty string as an empty element. Convert window text with Utf8ToUtf16.
//
// One client serves one call at a time on one thread and keeps its connection open between
// calls while the server allows it. Each thread that calls (the upload thread, a window) makes
// its own client. Tests pass MMSServiceOptions with their own connector and short time-outs.

#include "platform/net/byte_stream.h"
#include "platform/xml/xml_reader.h"
#include "webservice/endpoint.h"
#include "webservice/http_client.h"
#include "webservice/mms_types.h"
#include "webservice/soap_envelope.h"
#include "webservice/soap_response.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::webservice {

// The error code of the last call.
enum class SoapError : int {
    Success = 0,
    InitializeError = 1, // the XML reader could not be created
    OutOfMemory = 2, // the call's parameters could not be set up
    GenerateError = 3, // the request envelope could not be written
    ConnectError = 4, // no connection to the endpoint
    SendError = 5, // the exchange failed (no endpoint, request not sent, no whole answer) and the status was not 500
    ServerError = 6, // a complete answer with a status other than 200, 202 and 500
    SoapFault = 7, // status 500 with a SOAP fault
    FaultParseError = 8, // status 500 but no readable fault
    ReadError = 9, // status 200 but the body could not be read
    ParseError = 10, // the response envelope did not match the operation
};

// "success", "initialise error", ..., "parse error".
std::string_view SoapErrorName(SoapError error);

struct MMSServiceOptions {
    std::shared_ptr<platform::Connector> connector; // nullptr: TCP sockets
    HttpTimeouts timeouts; // 10000 ms each unless a test shortens them
    size_t maxResponseBytes { 64u << 20 }; // a larger body is a read error
};

class MMSService {
public:
    static constexpr std::string_view kDefaultUrl = "http://localhost/Brisvane/MMSService.asmx";

    explicit MMSService(std::string_view url = kDefaultUrl, MMSServiceOptions options = {});
    ~MMSService();
    MMSService(const MMSService&) = delete;
    MMSService& operator=(const MMSService&) = delete;

    // Replaces the whole endpoint URL. An empty or unreadable URL (anything but an absolute
    // http URL) leaves the client without an endpoint: every call then fails with SendError.
    void SetUrl(std::string_view url);
    const std::string& GetUrl() const { return m_url; }

    SoapError GetLastError() const { return m_lastError; }
    const SoapFault& GetLastFault() const { return m_lastFault; }
    // HTTP status of the last call's final answer; 0 when none came.
    int GetLastStatus() const { return m_lastStatus; }

    bool GetHostName(const NullableString& mobile, tagResult& result);
    bool SendColorPic(const tagColorPic_Send& arg, tagResult& result);
    bool GetGraphSendMode(tagResult& result);
    bool Encrypt(const NullableString& str, int32_t direct, NullableString& result);
    bool CheckUser2(const NullableString& mobil, const NullableString& password, tagResult& result);
    bool UpLoadFile(const tagUpFile& file, tagResult& result);
    bool CheckUser(const NullableString& mobil, const NullableString& password, bool& result);
    bool SendMix(const tagMix_Send& head, std::span<const tagMix_Send_Content> content, tagResult& result);
    bool GetConfirmCode(const NullableString& tempCode, tagResult& result);
    bool GetSeqNO(NullableString& result);
    bool GetAudioSendMode(tagResult& result);
    bool GetMobileStyle(std::vector<tagMobileStyle>& result);
    bool SendColorPicMMS(const tagColorPic_Send& arg, tagResult& result);
    bool GetSendMode(tagResult& result);
    bool AdvanceUpLoadFile(const tagAdvanceUpFile& file, tagResult& result);
    bool SendConfirmCode(const NullableString& mobile, tagResult& result);
    bool SendColorPicHX(const tagColorPic_Send& arg, tagResult& result);
    bool SendColorPicSSO(const tagColorPic_Send& arg, tagResult& result);

private:
    using WriteParameters = std::function<void(SoapEnvelopeWriter&)>;

    // One call: envelope, exchange, result. True with `parsed` filled when the status was 200,
    // true with `parsed` unset when it was 202.
    bool Call(std::string_view operation, const WriteParameters& write, ResultKind kind, std::optional<SoapResult>& parsed);
    bool CallForRecord(std::string_view operation, const WriteParameters& write, tagResult& result);
    bool Fail(SoapError error);

    std::string m_url;
    std::optional<Endpoint> m_endpoint;
    MMSServiceOptions m_options;
    HttpClient m_http;
    std::unique_ptr<platform::XmlReader> m_reader;
    std::string m_body;
    HttpResponse m_response;
    SoapError m_lastError { SoapError::Success };
    SoapFault m_lastFault;
    int m_lastStatus { 0 };
};

} // namespace zelvora::webservice
