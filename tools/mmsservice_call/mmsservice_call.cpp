/*
 * Runs one MMSService operation from the command line and prints its result. RunMmsServiceCall
 * splits the arguments into the tool's own options (--endpoint, --timeout), one operation name,
 * and the remaining --NAME VALUE pairs. PrepareCall then reads those pairs through Parameters into
 * a Call closure that holds the finished request, and collects the first problem from
 * Parameters::Error. That happens before any service is built, so a bad command line exits with
 * status 2 without contacting anything. Only then is the service set up and the Call run; Print
 * writes the Outcome according to its kind, and PrintFailure writes the service's last error.
 */
#include "tools/mmsservice_call/mmsservice_call.h"

#include "platform/registry/registry.h"
#include "settings/installation_settings.h"
#include "webservice/mms_service.h"
#include "webservice/text_encoding.h"

#include <charconv>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <ostream>
#include <set>

namespace zelvora::tools {

using namespace webservice;

namespace {

// Goes to standard output for --help with exit status 0, and after the problem line to standard
// error for every usage error.
constexpr std::string_view kUsage
    = "usage: mmsservice-call [--endpoint URL] [--timeout MS] OPERATION [--NAME VALUE]...\n"
      "operations and their parameters:\n"
      "  GetHostName --mobile\n"
      "  SendColorPic, SendColorPicSSO, SendColorPicMMS, SendColorPicHX\n"
      "      --strSender --iCooperationID --strReciever --strPassword --strSerial --strSerialNO\n"
      "  GetGraphSendMode, GetAudioSendMode, GetSendMode, GetSeqNO, GetMobileStyle (none)\n"
      "  Encrypt --str --direct\n"
      "  CheckUser2, CheckUser --mobil --password\n"
      "  UpLoadFile --szContent @FILE --smStyle --strSender --strPassword\n"
      "  AdvanceUpLoadFile --szContent @FILE --smStyle --strSender --strPassword --beginPos --ID\n"
      "  SendMix --strSender --iCooperationID --strReciever --strPassword --strMobileID\n"
      "      then per content item: --strContent --iFrame --smStyle\n"
      "  GetConfirmCode --tempCode\n"
      "  SendConfirmCode --mobile\n"
      "An omitted string is sent as null, --NAME '' as an empty string.\n";

// The --NAME VALUE pairs given for one record, read by name. Every pair must be used once.
class Parameters {
public:
    explicit Parameters(std::vector<std::pair<std::string, std::string>> items)
        : m_items(std::move(items))
    {
    }

    // An absent name gives nullopt, which is sent as null; a present value, even "", is converted
    // to UTF-16, so "--strSender ''" sends an empty string.
    NullableString String(std::string_view name)
    {
        const auto* value = Take(name);
        return value ? NullableString(Utf8ToUtf16(*value)) : std::nullopt;
    }

    // An absent name yields 0. A bad value is only recorded through Fail and 0 or the partly
    // parsed number is still returned, so callers must check Error afterwards. For example, "12x"
    // stops early and "99999999999" is out of range; both fail. "-5" parses, but "+5" and "" fail.
    int32_t Int(std::string_view name)
    {
        const auto* value = Take(name);
        int32_t number = 0;
        if (value) {
            const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
            if (value->empty() || error != std::errc() || end != value->data() + value->size())
                Fail("--" + std::string(name) + " needs a 32-bit decimal number, not '" + *value + "'");
        }
        return number;
    }

    // An absent name yields JPEG. A member name is tried first, then a plain number, which is
    // accepted only when MediaStyleName gives it a name; "BMP" or an unnamed number fails.
    MediaStyle Media(std::string_view name)
    {
        const auto* value = Take(name);
        if (!value)
            return MediaStyle::JPEG;
        if (const auto style = MediaStyleFromName(*value))
            return *style;
        int number = -1;
        const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), number);
        if (error == std::errc() && end == value->data() + value->size() && !MediaStyleName(MediaStyle(number)).empty())
            return MediaStyle(number);
        Fail("--" + std::string(name) + " needs a MediaStyle member (JPEG, GIF, PNG, ARM, MP3, MID, WMA, AMR, TGP, AVI, "
                                         "MPG, MP4, NIM, TEXT) or its number, not '"
            + *value + "'");
        // This return is reached only after Fail, so the call can still be assembled; Error
        // reports the problem before anything is sent.
        return MediaStyle::JPEG;
    }

    // Each call appends its own buffer to m_blobs, so the returned span stays valid only while
    // this Parameters object lives. Callers that outlive it must copy the bytes.
    std::span<const uint8_t> Binary(std::string_view name)
    {
        const auto* value = Take(name);
        auto& bytes = m_blobs.emplace_back();
        // An absent name gives an empty span, not a failure.
        if (!value)
            return bytes;
        // "@PATH" sends the file's raw bytes; any other value sends the argument's own bytes
        // unchanged. An unreadable file is recorded as the error and yields an empty span.
        if (value->starts_with('@')) {
            std::ifstream in(value->substr(1), std::ios::binary);
            if (!in)
                Fail("cannot read " + value->substr(1));
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            bytes.assign(value->begin(), value->end());
        }
        return bytes;
    }

    // The first problem: a bad value, or a name the operation does not have.
    std::string Error() const
    {
        // A recorded value error wins over name problems, because Fail keeps only the first
        // message.
        if (!m_error.empty())
            return m_error;
        // Returns the first unused pair, so it is only meaningful after every name the operation
        // reads has been taken. For example, with "--mobile 1 --mobile 2", Take used index 0,
        // index 1 is left over, and the earlier pair with the same name turns the error into
        // "given twice" instead of "no parameter".
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_used.contains(i))
                continue;
            for (size_t j = 0; j < i; ++j) {
                if (m_items[j].first == m_items[i].first)
                    return "--" + m_items[i].first + " is given twice";
            }
            return "the operation has no parameter --" + m_items[i].first;
        }
        // An empty string means every pair was used and every value parsed.
        return {};
    }

private:
    // Takes the first not-yet-used pair with this name and marks it used. The returned pointer
    // stays valid because m_items is never changed after construction.
    const std::string* Take(std::string_view name)
    {
        for (size_t i = 0; i < m_items.size(); ++i) {
            if (m_items[i].first == name && !m_used.contains(i)) {
                m_used.insert(i);
                return &m_items[i].second;
            }
        }
        return nullptr;
    }

    void Fail(std::string message)
    {
        // Only the first failure is kept; later ones are dropped.
        if (m_error.empty())
            m_error = std::move(message);
    }

    std::vector<std::pair<std::string, std::string>> m_items;
    // Indexes into m_items that Take has handed out; Error treats the rest as unknown or repeated
    // names.
    std::set<size_t> m_used;
    // A deque keeps the earlier elements in place when one is added at the end, which a vector
    // would not guarantee.
    std::deque<std::vector<uint8_t>> m_blobs; // stable addresses for the spans handed out
    std::string m_error;
};

// What a call brought back, printed after it.
struct Outcome {
    // Stays Record unless a Call lambda sets another kind before calling the service, and Print
    // picks its output format from it.
    enum class Kind { Record, String, Boolean, MobileStyles } kind { Kind::Record };
    tagResult record;
    NullableString text;
    bool flag { false };
    std::vector<tagMobileStyle> styles;
};

using Call = std::function<bool(MMSService&, Outcome&)>;

// An omitted iCooperationID becomes 0, and omitted strings stay null.
tagColorPic_Send ReadOrder(Parameters& p)
{
    tagColorPic_Send order;
    order.strSender = p.String("strSender");
    order.iCooperationID = p.Int("iCooperationID");
    order.strReciever = p.String("strReciever");
    order.strPassword = p.String("strPassword");
    order.strSerial = p.String("strSerial");
    order.strSerialNO = p.String("strSerialNO");
    return order;
}

using Send = bool (MMSService::*)(const tagColorPic_Send&, tagResult&);
using NoArguments = bool (MMSService::*)(tagResult&);
using OneString = bool (MMSService::*)(const NullableString&, tagResult&);

// The order is read now, while Parameters is alive, and captured by value; that marks its names as
// used before PrepareCall asks for Error.
Call OrderCall(Send send, Parameters& p)
{
    return [send, order = ReadOrder(p)](MMSService& s, Outcome& o) { return (s.*send)(order, o.record); };
}

// No names are read here, so any --NAME given with these operations is reported as an unknown
// parameter.
Call NoArgumentCall(NoArguments call)
{
    return [call](MMSService& s, Outcome& o) { return (s.*call)(o.record); };
}

Call OneStringCall(OneString call, Parameters& p, std::string_view name)
{
    return [call, value = p.String(name)](MMSService& s, Outcome& o) { return (s.*call)(value, o.record); };
}

// SendMix: head fields, then content items; a content field seen again starts the next item.
Call SendMixCall(const std::vector<std::pair<std::string, std::string>>& items, std::string& error)
{
    // Grouping example: "--strContent a --iFrame 1 --strContent b --smStyle GIF --iFrame 2" gives
    // the items {a,1} and {b,GIF,2}, because the second strContent is already in `current`. Head
    // fields may appear anywhere, even after the items.
    static const std::set<std::string> kContentFields = { "strContent", "iFrame", "smStyle" };
    std::vector<std::pair<std::string, std::string>> headItems;
    std::vector<std::vector<std::pair<std::string, std::string>>> frameItems;
    std::set<std::string> current;
    for (const auto& item : items) {
        if (!kContentFields.contains(item.first)) {
            headItems.push_back(item);
            continue;
        }
        // The first content field opens the first item. A field already present in the current
        // item closes it, so repeated content fields are never reported as "given twice".
        if (frameItems.empty() || current.contains(item.first)) {
            frameItems.emplace_back();
            current.clear();
        }
        current.insert(item.first);
        frameItems.back().push_back(item);
    }
    // Head fields are checked separately; a repeated head field such as strSender is still
    // reported as given twice.
    Parameters headParameters(headItems);
    tagMix_Send head;
    head.strSender = headParameters.String("strSender");
    head.iCooperationID = headParameters.Int("iCooperationID");
    head.strReciever = headParameters.String("strReciever");
    head.strPassword = headParameters.String("strPassword");
    head.strMobileID = headParameters.String("strMobileID");
    // Assigned unconditionally, so an error left in `error` from before is cleared. Head problems
    // take priority over any content item's problem.
    error = headParameters.Error();
    std::vector<tagMix_Send_Content> frames;
    for (const auto& frameItem : frameItems) {
        Parameters p(frameItem);
        // Within a braced list the reads run left to right. A missing smStyle defaults to JPEG and
        // a missing iFrame to 0, and no content fields at all gives an empty content list.
        frames.push_back({ p.String("strContent"), p.Int("iFrame"), p.Media("smStyle") });
        // Keeps the first error across items, so an earlier item's problem is reported before a
        // later one's.
        if (error.empty())
            error = p.Error();
    }
    // Never returns an empty Call, so SendMix cannot reach the unknown-operation branch in
    // PrepareCall.
    return [head, frames](MMSService& s, Outcome& o) { return s.SendMix(head, frames, o.record); };
}

// The call of `operation` with its parameters read, or an empty Call with `error` set.
Call PrepareCall(const std::string& operation, const std::vector<std::pair<std::string, std::string>>& items,
    std::string& error)
{
    // SendMix groups its pairs itself before reading them, so it does not use the single
    // Parameters object below.
    if (operation == "SendMix")
        return SendMixCall(items, error);
    Parameters p(items);
    Call call;
    // Operation names are distinct, so at most one entry in these tables, or one branch below,
    // assigns `call`.
    const std::pair<std::string_view, Send> sends[] = {
        { "SendColorPic", &MMSService::SendColorPic },
        { "SendColorPicSSO", &MMSService::SendColorPicSSO },
        { "SendColorPicMMS", &MMSService::SendColorPicMMS },
        { "SendColorPicHX", &MMSService::SendColorPicHX },
    };
    const std::pair<std::string_view, NoArguments> queries[] = {
        { "GetGraphSendMode", &MMSService::GetGraphSendMode },
        { "GetAudioSendMode", &MMSService::GetAudioSendMode },
        { "GetSendMode", &MMSService::GetSendMode },
    };
    for (const auto& [name, send] : sends) {
        if (operation == name)
            call = OrderCall(send, p);
    }
    for (const auto& [name, query] : queries) {
        if (operation == name)
            call = NoArgumentCall(query);
    }
    if (operation == "GetHostName") {
        call = OneStringCall(&MMSService::GetHostName, p, "mobile");
    } else if (operation == "SendConfirmCode") {
        call = OneStringCall(&MMSService::SendConfirmCode, p, "mobile");
    } else if (operation == "GetConfirmCode") {
        call = OneStringCall(&MMSService::GetConfirmCode, p, "tempCode");
    } else if (operation == "CheckUser2" || operation == "CheckUser") {
        // Both names are read before branching, so CheckUser and CheckUser2 accept the same two
        // parameters.
        const auto mobil = p.String("mobil");
        const auto password = p.String("password");
        if (operation == "CheckUser2") {
            call = [=](MMSService& s, Outcome& o) { return s.CheckUser2(mobil, password, o.record); };
        } else {
            call = [=](MMSService& s, Outcome& o) {
                o.kind = Outcome::Kind::Boolean;
                return s.CheckUser(mobil, password, o.flag);
            };
        }
    } else if (operation == "Encrypt") {
        const auto str = p.String("str");
        const auto direct = p.Int("direct");
        call = [=](MMSService& s, Outcome& o) {
            o.kind = Outcome::Kind::String;
            return s.Encrypt(str, direct, o.text);
        };
    } else if (operation == "GetSeqNO") {
        call = [](MMSService& s, Outcome& o) {
            o.kind = Outcome::Kind::String;
            return s.GetSeqNO(o.text);
        };
    } else if (operation == "GetMobileStyle") {
        call = [](MMSService& s, Outcome& o) {
            o.kind = Outcome::Kind::MobileStyles;
            return s.GetMobileStyle(o.styles);
        };
    } else if (operation == "UpLoadFile") {
        // The span from Binary points into p's storage, which ends when PrepareCall returns. The
        // bytes are copied into a shared vector so that copies of the Call share them.
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        const auto content = p.Binary("szContent");
        bytes->assign(content.begin(), content.end());
        tagUpFile file { {}, p.Media("smStyle"), p.String("strSender"), p.String("strPassword") };
        // mutable is needed because the captured copy of `file` gets its szContent assigned from
        // the shared bytes each time the Call runs.
        call = [bytes, file](MMSService& s, Outcome& o) mutable {
            file.szContent = *bytes;
            return s.UpLoadFile(file, o.record);
        };
    } else if (operation == "AdvanceUpLoadFile") {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        const auto content = p.Binary("szContent");
        bytes->assign(content.begin(), content.end());
        tagAdvanceUpFile file;
        file.smStyle = p.Media("smStyle");
        file.strSender = p.String("strSender");
        file.strPassword = p.String("strPassword");
        file.beginPos = p.Int("beginPos");
        file.ID = p.String("ID");
        call = [bytes, file](MMSService& s, Outcome& o) mutable {
            file.szContent = *bytes;
            return s.AdvanceUpLoadFile(file, o.record);
        };
    }
    // An unknown operation reports only that; parameter problems are not checked for it.
    if (!call) {
        error = "unknown operation '" + operation + "'";
        return {};
    }
    // Must follow every read above, otherwise names still to be read would show up as unknown. The
    // Call is returned even when `error` is set, so callers test `error` rather than the Call.
    error = p.Error();
    return call;
}

std::string Text(const NullableString& value)
{
    // Prints "(null)" so a null string is distinguishable from an empty one.
    return value ? Utf16ToUtf8(*value) : "(null)";
}

void Print(std::ostream& out, const std::string& operation, const Outcome& o)
{
    // Non-record results are named after the operation; GetSeqNO, for example, prints
    // "GetSeqNOResult: value".
    const std::string result = operation + "Result";
    switch (o.kind) {
    case Outcome::Kind::Record:
        out << "bResult: " << (o.record.bResult ? "true" : "false") << "\n";
        out << "strMsg: " << Text(o.record.strMsg) << "\n";
        break;
    case Outcome::Kind::String:
        out << result << ": " << Text(o.text) << "\n";
        break;
    case Outcome::Kind::Boolean:
        out << result << ": " << (o.flag ? "true" : "false") << "\n";
        break;
    case Outcome::Kind::MobileStyles:
        // With two models this prints "__GetMobileStyleResult_nSizeIs: 2" and then five lines each
        // for "GetMobileStyleResult[0]." and "GetMobileStyleResult[1]."; tests look fields up by
        // these exact names.
        out << "__" << result << "_nSizeIs: " << o.styles.size() << "\n";
        for (size_t i = 0; i < o.styles.size(); ++i) {
            const auto& style = o.styles[i];
            const std::string item = result + "[" + std::to_string(i) + "].";
            out << item << "manuf: " << Text(style.manuf) << "\n";
            out << item << "name: " << Text(style.name) << "\n";
            out << item << "mediaType: " << Text(style.mediaType) << "\n";
            out << item << "width: " << style.width << "\n";
            out << item << "height: " << style.height << "\n";
        }
        break;
    }
}

void PrintFailure(std::ostream& err, const MMSService& service)
{
    const auto error = service.GetLastError();
    err << "error " << static_cast<int>(error) << ": " << SoapErrorName(error) << "\n";
    // A status of 0 is left out, as in failures where the service reports no status.
    if (service.GetLastStatus() != 0)
        err << "HTTP status: " << service.GetLastStatus() << "\n";
    // Fault details are printed only for SOAP faults; faultactor and detail are printed only when
    // non-empty.
    if (error == SoapError::SoapFault) {
        const auto& fault = service.GetLastFault();
        err << "faultcode: " << Utf16ToUtf8(fault.faultcode) << "\n";
        err << "faultstring: " << Utf16ToUtf8(fault.faultstring) << "\n";
        if (!fault.faultactor.empty())
            err << "faultactor: " << Utf16ToUtf8(fault.faultactor) << "\n";
        if (!fault.detail.empty())
            err << "detail: " << Utf16ToUtf8(fault.detail) << "\n";
    }
}

int Usage(std::ostream& err, const std::string& problem)
{
    err << "mmsservice-call: " << problem << "\n" << kUsage;
    // Exit status 2 marks a usage error, which callers can tell apart from 1 for a failed call.
    return 2;
}

} // namespace

int RunMmsServiceCall(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::optional<std::string> endpoint;
    std::optional<int> timeoutMs;
    std::string operation;
    std::vector<std::pair<std::string, std::string>> items;
    // Options and pairs may appear before or after the operation. --help returns at once unless an
    // earlier argument already produced a usage error.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--help" || arg == "-h") {
            out << kUsage;
            return 0;
        }
        // Any argument without "--" is taken as the operation; a second one, such as "GetSeqNO
        // extra", is a usage error.
        if (!arg.starts_with("--")) {
            if (!operation.empty())
                return Usage(err, "unexpected '" + arg + "'");
            operation = arg;
            continue;
        }
        // Every "--" argument takes the next argument as its value, even one that starts with
        // "--"; only a final argument with no value fails.
        if (i + 1 >= args.size())
            return Usage(err, arg + " needs a value");
        const std::string name = arg.substr(2);
        const std::string& value = args[++i];
        // endpoint and timeout are consumed here and never reach the operation's parameters.
        if (name == "endpoint") {
            endpoint = value;
        } else if (name == "timeout") {
            int ms = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), ms);
            // Zero, negative and trailing characters are all rejected; "3000" gives a 3000 ms
            // limit.
            if (error != std::errc() || end != value.data() + value.size() || ms <= 0)
                return Usage(err, "--timeout needs a positive number of milliseconds");
            timeoutMs = ms;
        } else {
            items.emplace_back(name, value);
        }
    }
    if (operation.empty())
        return Usage(err, "no operation given");

    std::string problem;
    // All parameter checking happens here, before any service exists, so a rejected command line
    // sends nothing.
    const Call call = PrepareCall(operation, items, problem);
    if (!problem.empty())
        return Usage(err, problem);

    // The installation settings are read only when --endpoint is absent.
    if (!endpoint)
        endpoint = settings::ReadCorvaneSettings(platform::Registry::Default()).webServiceUrl;
    MMSServiceOptions options;
    // The one given value is used for all three timeouts.
    if (timeoutMs)
        options.timeouts = { std::chrono::milliseconds(*timeoutMs), std::chrono::milliseconds(*timeoutMs),
            std::chrono::milliseconds(*timeoutMs) };
    // The service is built with its default URL and then pointed at the chosen endpoint.
    MMSService service(MMSService::kDefaultUrl, options);
    service.SetUrl(*endpoint);

    Outcome outcome;
    // A false return means the call failed; the service's last error is printed instead of the
    // outcome, and the exit status is 1.
    if (!call(service, outcome)) {
        PrintFailure(err, service);
        return 1;
    }
    // A 202 reply is reported as accepted rather than printing the Outcome fields.
    if (service.GetLastStatus() == 202)
        out << "accepted: no result\n";
    else
        Print(out, operation, outcome);
    return 0;
}

} // namespace zelvora::tools
