/*
 * Client calls for the web service's operations, each sent as one SOAP request over an HttpClient
 * connection that is kept between calls. Each public operation hands Call an operation name, a
 * lambda that writes its parameters and the kind of result to expect. Call builds the envelope
 * into m_body, posts it, maps the exchange outcome and HTTP status to a SoapError, and parses a
 * 200 answer. Per-call state is reset when Call starts, while the XML reader, request buffer and
 * connection persist. Result arguments are written only after Call succeeds with a parsed answer.
 */
#include "webservice/mms_service.h"

#include <array>
#include <exception>

namespace zelvora::webservice {

namespace {

// Indexed by the SoapError value, so the entries must stay in the enumeration's order, 0 to 10.
constexpr std::array<std::string_view, 11> kErrorNames = {
    "success",
    "initialise error",
    "out of memory",
    "generate error",
    "connect error",
    "send error",
    "server error",
    "SOAP fault",
    "fault parse error",
    "read error",
    "parse error",
};

// A null connector means real TCP sockets; a test's connector is passed through as given.
std::shared_ptr<platform::Connector> ConnectorOrTcp(std::shared_ptr<platform::Connector> connector)
{
    return connector ? std::move(connector) : std::make_shared<platform::TcpConnector>();
}

// Only the body limit comes from the options; the line, head, header-count and interim limits keep
// HttpReadLimits' defaults.
HttpReadLimits LimitsFor(const MMSServiceOptions& options)
{
    HttpReadLimits limits;
    limits.maxBody = options.maxResponseBytes;
    return limits;
}

} // namespace

std::string_view SoapErrorName(SoapError error)
{
    const auto index = static_cast<size_t>(error);
    // A value past 10, or a negative one (it converts to a huge size_t), reads as "unknown error".
    return index < kErrorNames.size() ? kErrorNames[index] : std::string_view("unknown error");
}

MMSService::MMSService(std::string_view url, MMSServiceOptions options)
    : m_options(std::move(options))
    , m_http(ConnectorOrTcp(m_options.connector), m_options.timeouts, LimitsFor(m_options))
{
    SetUrl(url);
}

MMSService::~MMSService() = default;

void MMSService::SetUrl(std::string_view url)
{
    m_url = std::string(url);
    m_endpoint = ParseEndpoint(url);
    // Dropping the kept-alive connection keeps a later call from reusing a socket opened to the
    // previous URL.
    m_http.Disconnect();
}

bool MMSService::Fail(SoapError error)
{
    // Records the code and returns false, so each failure path is a single return Fail(...).
    m_lastError = error;
    return false;
}

bool MMSService::Call(std::string_view operation, const WriteParameters& write, ResultKind kind, std::optional<SoapResult>& parsed)
{
    // Cleared first so the getters describe only this call, whatever earlier calls left behind.
    m_lastError = SoapError::Success;
    m_lastFault = SoapFault();
    m_lastStatus = 0;
    parsed.reset();
    m_response = HttpResponse();
    bool parametersReady = false;
    try {
        // The reader is made once and reused; an invalid one is dropped so the next call tries
        // again.
        if (!m_reader)
            m_reader = std::make_unique<platform::XmlReader>();
        if (!m_reader->IsValid()) {
            m_reader.reset();
            return Fail(SoapError::InitializeError);
        }

        // The writer appends, so the previous call's request is emptied first.
        m_body.clear();
        SoapEnvelopeWriter writer(m_body);
        writer.Begin(operation);
        write(writer);
        if (!writer.End())
            return Fail(SoapError::GenerateError);
        // From here on, a thrown exception is reported as a read error rather than out of memory.
        parametersReady = true;

        // Checked after the envelope is built, so a parameter that cannot be encoded reports
        // GenerateError even when there is no endpoint.
        if (!m_endpoint)
            return Fail(SoapError::SendError);
        // The SOAPAction is the namespace and the operation name joined with no separator added.
        const std::string action = std::string(kServiceNamespace) + std::string(operation);
        const auto outcome = m_http.Post(*m_endpoint, action, m_body, m_response);
        switch (outcome) {
        case ExchangeOutcome::ConnectFailed:
            return Fail(SoapError::ConnectError);
        case ExchangeOutcome::SendFailed:
            return Fail(SoapError::SendError);
        // The head arrived, so its status is kept: 200 becomes a read error, 500 a fault parse
        // error, and any other status a send error.
        case ExchangeOutcome::BodyFailed:
            m_lastStatus = m_response.status;
            if (m_response.status == 200)
                return Fail(SoapError::ReadError);
            return Fail(m_response.status == 500 ? SoapError::FaultParseError : SoapError::SendError);
        case ExchangeOutcome::Completed:
            break;
        }

        m_lastStatus = m_response.status;
        switch (m_response.status) {
        case 200:
            // The result is parsed in place and dropped on failure, so wrappers never copy a
            // partial result.
            parsed.emplace();
            if (!ParseSoapResponse(*m_reader, m_response.body, operation, kind, *parsed)) {
                parsed.reset();
                return Fail(SoapError::ParseError);
            }
            return true;
        // Success with nothing parsed: wrappers leave the caller's result as it was.
        case 202:
            return true;
        case 500:
            // A fault body that parses is kept in m_lastFault for GetLastFault.
            return Fail(ParseSoapFault(*m_reader, m_response.body, m_lastFault) ? SoapError::SoapFault
                                                                                 : SoapError::FaultParseError);
        default:
            return Fail(SoapError::ServerError);
        }
    } catch (const std::exception&) {
        // Only allocation can throw here; nothing escapes a call.
        m_http.Disconnect();
        parsed.reset();
        // parametersReady separates a throw while the envelope was being built (out of memory)
        // from one during the exchange or parsing (read error).
        return Fail(parametersReady ? SoapError::ReadError : SoapError::OutOfMemory);
    }
}

bool MMSService::CallForRecord(std::string_view operation, const WriteParameters& write, tagResult& result)
{
    std::optional<SoapResult> parsed;
    if (!Call(operation, write, ResultKind::Record, parsed))
        return false;
    // On a 202 answer parsed is empty, and result keeps what the caller put in it.
    if (parsed)
        result = std::move(parsed->record);
    return true;
}

bool MMSService::GetHostName(const NullableString& mobile, tagResult& result)
{
    return CallForRecord("GetHostName", [&](SoapEnvelopeWriter& w) { w.String("mobile", mobile); }, result);
}

bool MMSService::SendColorPic(const tagColorPic_Send& arg, tagResult& result)
{
    return CallForRecord("SendColorPic", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "arg", arg); }, result);
}

bool MMSService::GetGraphSendMode(tagResult& result)
{
    // No parameters: the envelope holds only the empty operation element.
    return CallForRecord("GetGraphSendMode", [](SoapEnvelopeWriter&) {}, result);
}

bool MMSService::Encrypt(const NullableString& str, int32_t direct, NullableString& result)
{
    std::optional<SoapResult> parsed;
    const auto write = [&](SoapEnvelopeWriter& w) {
        w.String("str", str);
        w.Int("direct", direct);
    };
    if (!Call("Encrypt", write, ResultKind::String, parsed))
        return false;
    if (parsed)
        result = std::move(parsed->text);
    return true;
}

bool MMSService::CheckUser2(const NullableString& mobil, const NullableString& password, tagResult& result)
{
    const auto write = [&](SoapEnvelopeWriter& w) {
        w.String("mobil", mobil);
        w.String("password", password);
    };
    return CallForRecord("CheckUser2", write, result);
}

bool MMSService::UpLoadFile(const tagUpFile& file, tagResult& result)
{
    return CallForRecord("UpLoadFile", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "file", file); }, result);
}

bool MMSService::CheckUser(const NullableString& mobil, const NullableString& password, bool& result)
{
    std::optional<SoapResult> parsed;
    const auto write = [&](SoapEnvelopeWriter& w) {
        w.String("mobil", mobil);
        w.String("password", password);
    };
    if (!Call("CheckUser", write, ResultKind::Boolean, parsed))
        return false;
    if (parsed)
        result = parsed->flag;
    return true;
}

bool MMSService::SendMix(const tagMix_Send& head, std::span<const tagMix_Send_Content> content, tagResult& result)
{
    const auto write = [&](SoapEnvelopeWriter& w) {
        WriteRecord(w, "head", head);
        // Frames go inside one content element, each frame named tagMix_Send_Content; an empty
        // span writes an empty content element.
        w.Open("content");
        for (const auto& frame : content)
            WriteRecord(w, "tagMix_Send_Content", frame);
        w.Close("content");
    };
    return CallForRecord("SendMix", write, result);
}

bool MMSService::GetConfirmCode(const NullableString& tempCode, tagResult& result)
{
    return CallForRecord("GetConfirmCode", [&](SoapEnvelopeWriter& w) { w.String("tempCode", tempCode); }, result);
}

bool MMSService::GetSeqNO(NullableString& result)
{
    std::optional<SoapResult> parsed;
    if (!Call("GetSeqNO", [](SoapEnvelopeWriter&) {}, ResultKind::String, parsed))
        return false;
    if (parsed)
        result = std::move(parsed->text);
    return true;
}

bool MMSService::GetAudioSendMode(tagResult& result)
{
    return CallForRecord("GetAudioSendMode", [](SoapEnvelopeWriter&) {}, result);
}

bool MMSService::GetMobileStyle(std::vector<tagMobileStyle>& result)
{
    std::optional<SoapResult> parsed;
    if (!Call("GetMobileStyle", [](SoapEnvelopeWriter&) {}, ResultKind::MobileStyles, parsed))
        return false;
    // Move-assignment replaces the caller's whole vector with the parsed styles.
    if (parsed)
        result = std::move(parsed->styles);
    return true;
}

bool MMSService::SendColorPicMMS(const tagColorPic_Send& arg, tagResult& result)
{
    return CallForRecord("SendColorPicMMS", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "arg", arg); }, result);
}

bool MMSService::GetSendMode(tagResult& result)
{
    return CallForRecord("GetSendMode", [](SoapEnvelopeWriter&) {}, result);
}

bool MMSService::AdvanceUpLoadFile(const tagAdvanceUpFile& file, tagResult& result)
{
    return CallForRecord("AdvanceUpLoadFile", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "file", file); }, result);
}

bool MMSService::SendConfirmCode(const NullableString& mobile, tagResult& result)
{
    return CallForRecord("SendConfirmCode", [&](SoapEnvelopeWriter& w) { w.String("mobile", mobile); }, result);
}

bool MMSService::SendColorPicHX(const tagColorPic_Send& arg, tagResult& result)
{
    return CallForRecord("SendColorPicHX", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "arg", arg); }, result);
}

bool MMSService::SendColorPicSSO(const tagColorPic_Send& arg, tagResult& result)
{
    return CallForRecord("SendColorPicSSO", [&](SoapEnvelopeWriter& w) { WriteRecord(w, "arg", arg); }, result);
}

} // namespace zelvora::webservice
