/*
 * Reads a SOAP 1.1 response or fault into SoapResult or SoapFault in one SAX pass of
 * platform::XmlReader. EnvelopeWalker keeps a stack of roles, one per open element. It admits the
 * soap:Envelope root and the first soap:Body, skips everything else in the envelope, and hands
 * each tag below the body to a derived walker. ResponseHandler matches <operation>Response and
 * <operation>Result and writes each leaf straight into the caller's SoapResult when its end tag
 * arrives. FaultHandler gathers the text of the four fault parts. Values written before a parse
 * fails stay in the caller's struct.
 */
#include "webservice/soap_response.h"

#include "webservice/soap_envelope.h"
#include "webservice/text_encoding.h"

#include <charconv>
#include <variant>

namespace zelvora::webservice {

using platform::XmlAttributes;
using platform::XmlName;
using platform::XmlStatus;

namespace {

// Strips XML whitespace from both ends; empty or all-space input gives an empty view. Example: "
// \r\n42 " gives "42". Once `first` is found, find_last_not_of cannot be npos.
std::string_view TrimXmlSpace(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\r\n";
    const auto first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// True only for an xsi:nil attribute, matched by namespace, whose trimmed value is "1" or "true".
// "false", "0" or no attribute all read as not nil.
bool IsNil(const XmlAttributes& attributes)
{
    const auto* value = attributes.Find(kSchemaInstanceNamespace, "nil");
    if (!value)
        return false;
    const auto text = TrimXmlSpace(*value);
    return text == "1" || text == "true";
}

// Accepts the four xsd:boolean forms after trimming. On anything else `value` keeps its old
// content and false is returned.
bool ParseBoolean(std::string_view text, bool& value)
{
    text = TrimXmlSpace(text);
    if (text == "true" || text == "1")
        value = true;
    else if (text == "false" || text == "0")
        value = false;
    else
        return false;
    return true;
}

// Reads a decimal int32 that must fill the whole trimmed text. One leading '+' is dropped because
// from_chars accepts '-' but not '+'; a second '+' or an empty rest is refused. Example: " +176 "
// gives 176, while "++1", "17x" and "2147483648" (out of range) give false.
bool ParseInt(std::string_view text, int32_t& value)
{
    text = TrimXmlSpace(text);
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

using Target = std::variant<NullableString*, int32_t*, bool*>;

// One expected child of a record: its local name, where its value is stored, and whether it must
// appear before the record closes.
struct Field {
    std::string_view name;
    Target target;
    bool required;
};

// Walks the envelope common to responses and faults: the root must be soap:Envelope, its first
// soap:Body is entered, anything else in the envelope (a soap:Header) is skipped. What the body
// holds is for the derived walker.
class EnvelopeWalker : public platform::XmlHandler {
public:
    // The stack is empty only before the root, so a second root or a root other than soap:Envelope
    // fails the parse. Under the envelope only the first Body counts; a later Body becomes Skip,
    // like a Header. Skip swallows whole subtrees.
    bool StartElement(const XmlName& name, const XmlAttributes& attributes) final
    {
        if (m_stack.empty()) {
            if (m_sawEnvelope || !name.Is(kSoapEnvelopeNamespace, "Envelope"))
                return false;
            m_sawEnvelope = true;
            return Push(Role::Envelope);
        }
        switch (m_stack.back()) {
        case Role::Envelope:
            if (!m_sawBody && name.Is(kSoapEnvelopeNamespace, "Body")) {
                m_sawBody = true;
                return Push(Role::Body);
            }
            return Push(Role::Skip);
        case Role::Skip:
            return Push(Role::Skip);
        default:
            return StartInBody(m_stack.back(), name, attributes);
        }
    }

    // The reader balances tags, so the stack is not empty here. The parent is read after the pop,
    // and the root's parent is reported as Skip, which neither derived walker acts on.
    bool EndElement(const XmlName&) final
    {
        const Role role = m_stack.back();
        m_stack.pop_back();
        return EndInBody(role, m_stack.empty() ? Role::Skip : m_stack.back());
    }

    // Text is collected only while the innermost open element's role asks for it. Text anywhere
    // else is dropped and is never an error.
    bool Characters(std::string_view text) final
    {
        if (!m_stack.empty() && CollectsText(m_stack.back()))
            m_text += text;
        return true;
    }

protected:
    // Envelope, Body and Skip belong to this walker; the other roles mark positions the derived
    // walkers push.
    enum class Role { Envelope, Body, Skip, Operation, Record, Array, Leaf, Fault, Part, Detail };

    // A start tag inside the body, whose parent has `parent` (Body or deeper).
    virtual bool StartInBody(Role parent, const XmlName& name, const XmlAttributes& attributes) = 0;
    // The end of an element of `role`, whose parent has `parent`.
    virtual bool EndInBody(Role role, Role parent) = 0;
    virtual bool CollectsText(Role role) const = 0;

    // Always true, so a start handler can push and report success in one return.
    bool Push(Role role)
    {
        m_stack.push_back(role);
        return true;
    }
    bool SawBody() const { return m_sawBody; }

    // The text of the current leaf or fault part. The derived walker clears it when that element
    // begins, and Characters appends to it.
    std::string m_text;

private:
    std::vector<Role> m_stack;
    bool m_sawEnvelope { false };
    bool m_sawBody { false };
};

// Walks a response envelope; every field of the result lands in `result`.
class ResponseHandler : public EnvelopeWalker {
public:
    // Example: operation "GetSeqNO" expects a GetSeqNOResponse element holding GetSeqNOResult.
    ResponseHandler(std::string_view operation, ResultKind kind, SoapResult& result)
        : m_responseName(std::string(operation) + "Response")
        , m_resultName(std::string(operation) + "Result")
        , m_kind(kind)
        , m_result(result)
    {
    }

    // After a well-formed parse: did the document hold this operation's response?
    bool Matched() const
    {
        // The response element must have appeared. An absent result element is accepted only for
        // the String and MobileStyles kinds, which then keep whatever the caller's SoapResult
        // held; Record and Boolean need it.
        if (!SawBody() || !m_sawResponse)
            return false;
        return m_sawResult || m_kind == ResultKind::String || m_kind == ResultKind::MobileStyles;
    }

private:
    // The first child of Body must be this operation's response, or the parse fails; later body
    // children are skipped. Inside the response, unknown children are skipped but a second result
    // element fails. Inside an array only tagMobileStyle items count, and each one starts a fresh
    // record.
    bool StartInBody(Role parent, const XmlName& name, const XmlAttributes& attributes) override
    {
        switch (parent) {
        case Role::Body:
            if (m_sawResponse)
                return Push(Role::Skip);
            if (!name.Is(kServiceNamespace, m_responseName))
                return false;
            m_sawResponse = true;
            return Push(Role::Operation);
        case Role::Operation:
            if (!name.Is(kServiceNamespace, m_resultName))
                return Push(Role::Skip);
            if (m_sawResult)
                return false;
            m_sawResult = true;
            return BeginResult(attributes);
        case Role::Record:
            return BeginField(name, attributes);
        case Role::Array:
            if (!name.Is(kServiceNamespace, "tagMobileStyle"))
                return Push(Role::Skip);
            // The item is reset so that fields absent from this item do not carry over from the
            // previous one. Only width and height are required.
            m_item = tagMobileStyle();
            BeginRecord({ { "manuf", &m_item.manuf, false }, { "name", &m_item.name, false },
                { "mediaType", &m_item.mediaType, false }, { "width", &m_item.width, true },
                { "height", &m_item.height, true } });
            return Push(Role::Record);
        default:
            return false; // markup inside a value
        }
    }

    // Closing a record checks the bit of each required field. Example: a tagMobileStyle without
    // height has bit 4 (value 16) clear and fails. Array items are moved into styles only after
    // this check; the result record needs no move because its fields were written in place.
    bool EndInBody(Role role, Role parent) override
    {
        if (role == Role::Leaf)
            return EndLeaf();
        if (role == Role::Record) {
            for (size_t i = 0; i < m_fields.size(); ++i) {
                if (m_fields[i].required && !(m_seen & (1u << i)))
                    return false;
            }
            if (parent == Role::Array)
                m_result.styles.push_back(std::move(m_item));
        }
        return true;
    }

    bool CollectsText(Role role) const override { return role == Role::Leaf; }

    // Records never nest, so one field table and one bitmask serve whichever record is open. Bit i
    // marks field i as seen, which limits a table to 32 fields.
    void BeginRecord(std::vector<Field> fields)
    {
        m_fields = std::move(fields);
        m_seen = 0;
    }

    // Remembers where the value goes and whether xsi:nil was given; EndLeaf stores the value at
    // the end tag.
    bool BeginLeaf(Target target, const XmlAttributes& attributes)
    {
        m_leaf = target;
        m_leafNil = IsNil(attributes);
        m_text.clear();
        return Push(Role::Leaf);
    }

    // A nil Record result fails because its bResult is required. The record is reset first, so a
    // strMsg from an earlier parse cannot survive. A MobileStyles result pushes Array even when
    // nil; with no items, styles is left as it was.
    bool BeginResult(const XmlAttributes& attributes)
    {
        switch (m_kind) {
        case ResultKind::Record:
            if (IsNil(attributes))
                return false;
            m_result.record = tagResult { false, std::nullopt };
            BeginRecord({ { "bResult", &m_result.record.bResult, true }, { "strMsg", &m_result.record.strMsg, false } });
            return Push(Role::Record);
        case ResultKind::String:
            return BeginLeaf(&m_result.text, attributes);
        case ResultKind::Boolean:
            return BeginLeaf(&m_result.flag, attributes);
        case ResultKind::MobileStyles:
            return Push(Role::Array);
        }
        // Reached only for a ResultKind outside the enumeration.
        return false;
    }

    // Fields must be in the service namespace. Other namespaces and unknown names are skipped, so
    // added fields do not break parsing. A known field given twice fails the parse.
    bool BeginField(const XmlName& name, const XmlAttributes& attributes)
    {
        if (name.ns != kServiceNamespace)
            return Push(Role::Skip);
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (m_fields[i].name != name.local)
                continue;
            if (m_seen & (1u << i))
                return false;
            m_seen |= 1u << i;
            return BeginLeaf(m_fields[i].target, attributes);
        }
        return Push(Role::Skip);
    }

    // A nil leaf may hold only whitespace. A string takes nil as nullopt and otherwise takes the
    // raw, untrimmed text converted from UTF-8. Integers and booleans refuse nil and must parse
    // fully. Example: <width xsi:nil="true"/> fails the record, while <strMsg xsi:nil="1"/> sets
    // strMsg to nullopt.
    bool EndLeaf()
    {
        if (m_leafNil && !TrimXmlSpace(m_text).empty())
            return false;
        if (auto** text = std::get_if<NullableString*>(&m_leaf)) {
            if (m_leafNil)
                **text = std::nullopt;
            else
                **text = Utf8ToUtf16(m_text);
            return true;
        }
        if (m_leafNil)
            return false;
        if (auto** number = std::get_if<int32_t*>(&m_leaf))
            return ParseInt(m_text, **number);
        return ParseBoolean(m_text, *std::get<bool*>(m_leaf));
    }

    std::string m_responseName;
    std::string m_resultName;
    ResultKind m_kind;
    SoapResult& m_result;
    bool m_sawResponse { false };
    bool m_sawResult { false };
    std::vector<Field> m_fields;
    uint32_t m_seen { 0 };
    // The array item being filled. The field targets point into it, so it stays in place until its
    // record closes.
    tagMobileStyle m_item;
    Target m_leaf;
    bool m_leafNil { false };
};

// Drops any prefix up to the last ':' and any dotted subcode, then maps the SOAP 1.1 code names.
// Example: "soap:Server.Busy" becomes "Server" and maps to Server, while "env:Receiver" gives
// Unknown.
FaultCode FaultCodeOf(std::string_view text)
{
    text = TrimXmlSpace(text);
    if (const auto colon = text.rfind(':'); colon != std::string_view::npos)
        text.remove_prefix(colon + 1);
    text = text.substr(0, text.find('.'));
    if (text == "VersionMismatch")
        return FaultCode::VersionMismatch;
    if (text == "MustUnderstand")
        return FaultCode::MustUnderstand;
    if (text == "Client")
        return FaultCode::Client;
    if (text == "Server")
        return FaultCode::Server;
    return FaultCode::Unknown;
}

// Walks a fault envelope. The fault's parts are unqualified; the envelope namespace is
// accepted on them too.
class FaultHandler : public EnvelopeWalker {
public:
    // Needs a Fault element with faultcode (bit 0) and faultstring (bit 1); faultactor and detail
    // stay empty when absent. `fault` is written only when this check passes.
    bool Fill(SoapFault& fault) const
    {
        if (!m_sawFault || !(m_seen & 1u) || !(m_seen & 2u))
            return false;
        fault.faultcode = m_parts[0];
        fault.faultstring = m_parts[1];
        fault.faultactor = m_parts[2];
        fault.detail = m_parts[3];
        fault.code = FaultCodeOf(Utf16ToUtf8(fault.faultcode));
        return true;
    }

private:
    // Index i is bit i in m_seen and slot i in m_parts. Index 3, detail, is the only part allowed
    // to contain markup.
    static constexpr std::string_view kParts[] = { "faultcode", "faultstring", "faultactor", "detail" };

    // Only the first soap:Fault in the body is read, and other body children are skipped. Elements
    // nested in detail push Detail again, so their text keeps adding to m_text.
    bool StartInBody(Role parent, const XmlName& name, const XmlAttributes&) override
    {
        switch (parent) {
        case Role::Body:
            if (m_sawFault || !name.Is(kSoapEnvelopeNamespace, "Fault"))
                return Push(Role::Skip);
            m_sawFault = true;
            return Push(Role::Fault);
        case Role::Fault:
            return BeginPart(name);
        case Role::Detail:
            return Push(Role::Detail);
        default:
            return false; // markup inside faultcode, faultstring or faultactor
        }
    }

    // Only a part directly under Fault stores its text. A nested detail element ends with parent
    // Detail and stores nothing, so detail receives the text of all its descendants in document
    // order.
    bool EndInBody(Role role, Role parent) override
    {
        if ((role == Role::Part || role == Role::Detail) && parent == Role::Fault)
            m_parts[m_part] = Utf8ToUtf16(m_text);
        return true;
    }

    bool CollectsText(Role role) const override { return role == Role::Part || role == Role::Detail; }

    // Names that are unqualified or in the envelope namespace are accepted; other namespaces and
    // unknown names are skipped. A repeated part fails the parse. m_text is cleared here, so each
    // part's text starts empty.
    bool BeginPart(const XmlName& name)
    {
        if (!name.ns.empty() && name.ns != kSoapEnvelopeNamespace)
            return Push(Role::Skip);
        for (size_t i = 0; i < std::size(kParts); ++i) {
            if (kParts[i] != name.local)
                continue;
            if (m_seen & (1u << i))
                return false;
            m_seen |= 1u << i;
            m_part = i;
            m_text.clear();
            return Push(i == 3 ? Role::Detail : Role::Part);
        }
        return Push(Role::Skip);
    }

    bool m_sawFault { false };
    uint32_t m_seen { 0 };
    size_t m_part { 0 };
    std::u16string m_parts[4];
};

} // namespace

// The parse must succeed and the response must match. A fault envelope fails here, because the
// first child of its body is not the response element.
bool ParseSoapResponse(platform::XmlReader& reader, std::string_view body, std::string_view operation, ResultKind kind,
    SoapResult& result)
{
    ResponseHandler handler(operation, kind, result);
    return reader.Parse(body, handler) == XmlStatus::Ok && handler.Matched();
}

// A body can pass here and still fail ParseSoapResponse, since each call builds its own handler
// over the same bytes.
bool ParseSoapFault(platform::XmlReader& reader, std::string_view body, SoapFault& fault)
{
    FaultHandler handler;
    return reader.Parse(body, handler) == XmlStatus::Ok && handler.Fill(fault);
}

} // namespace zelvora::webservice
