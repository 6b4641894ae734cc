/*
 * Reads, writes and checks type library descriptions in a line-based text format whose fields are
 * separated by tabs. SerializeTypeLib writes a magic line, the library line, records with their
 * fields, interfaces with their methods and parameters, and then coclasses. TypeLibParser reads
 * the lines back in one pass, attaching each field or param line to the record or method line
 * before it. ValidateTypeLib holds the rules both sides rely on, such as unique names and ids and
 * known types, and the parser runs it last, so a file loads only if CreateTypeLib would also
 * accept its description. Escape and Unescape keep tabs and line breaks in help text from
 * splitting fields or lines.
 */
#include "platform/com/type_library.h"

#include "platform/system/ascii.h"

#include <charconv>
#include <set>

namespace zelvora::platform::com {

namespace {

// The first line must be exactly these two fields.
constexpr std::string_view kMagic = "ZELVORA-TYPELIB";
constexpr std::string_view kFormatVersion = "1";
// Bounds on outside input; real libraries stay far below them.
constexpr size_t kMaxParams = 32;
// SplitFields stops at nine fields, and no line kind takes more than six, so a line with extra
// tabs is refused without splitting the rest of it.
constexpr size_t kMaxLineFields = 8;

struct TypeNameEntry {
    std::string_view name;
    VARTYPE type;
};

// Used in both directions: names to types when parsing, types to names when writing; a type not
// listed here has no text form.
constexpr TypeNameEntry kTypeNames[] = {
    { "int", VT_I4 },
    { "byte", VT_UI1 },
    { "byte*", VT_UI1 | VT_BYREF },
    { "bstr", VT_BSTR },
    { "bool", VT_BOOL },
    { "dispatch", VT_DISPATCH },
};

// A record parameter is written as this prefix followed by the record's name, for example
// "record:Point".
constexpr std::string_view kRecordPrefix = "record:";

// Refuses empty names and names with any control character or a space, so a name can never hold
// the tab or line break that separate fields and lines; this is why names are written without
// escaping.
bool NameValid(std::string_view name)
{
    if (name.empty())
        return false;
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == ' ')
            return false;
    }
    return true;
}

// Always returns false, so a check can return Fail(...) directly; the message is stored only when
// the caller passed a place for it.
bool Fail(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
    return false;
}

// A bare "record:" is refused; whether the named record exists is left to ValidateParams.
std::optional<ParamDesc> ParseParamType(std::string_view name, std::string_view type)
{
    ParamDesc param;
    param.name = name;
    for (const auto& entry : kTypeNames) {
        if (entry.name == type) {
            param.type = entry.type;
            return param;
        }
    }
    if (type.starts_with(kRecordPrefix) && type.size() > kRecordPrefix.size()) {
        param.type = VT_RECORD;
        param.recordName = type.substr(kRecordPrefix.size());
        return param;
    }
    return std::nullopt;
}

// Only the backslash and the three separators are escaped: a tab becomes a backslash followed by
// t, and a backslash becomes two.
std::string Escape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

// Reverses Escape; a lone trailing backslash or any other escaped character makes the whole text
// invalid.
std::optional<std::string> Unescape(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size())
            return std::nullopt;
        switch (text[i]) {
        case '\\':
            out += '\\';
            break;
        case 't':
            out += '\t';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

// An empty line yields one empty field, which ParseLine treats as blank.
std::vector<std::string_view> SplitFields(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    // The loop can push at most kMaxLineFields + 1 fields, and the last of them ends at the next
    // tab rather than at the end of the line.
    while (fields.size() <= kMaxLineFields) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
        if (tab == std::string_view::npos)
            break;
        start = tab + 1;
    }
    return fields;
}

// The whole text must be a number: "12" passes, while "12a", " 12" and an empty string fail, and
// so does a value outside T's range.
template <class T>
bool ParseNumber(std::string_view text, T& value)
{
    if (text.empty())
        return false;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Decimal here, unlike the hexadecimal registry keys: "1.10" is minor 10, and "1." and "1.2.3"
// fail because one part is empty or is not entirely a number.
bool ParseVersion(std::string_view text, uint16_t& major, uint16_t& minor)
{
    size_t dot = text.find('.');
    return dot != std::string_view::npos && ParseNumber(text.substr(0, dot), major)
        && ParseNumber(text.substr(dot + 1), minor);
}

std::optional<InterfaceKind> ParseKind(std::string_view text)
{
    if (text == "dual")
        return InterfaceKind::Dual;
    if (text == "dispatch")
        return InterfaceKind::Dispatch;
    if (text == "custom")
        return InterfaceKind::Custom;
    return std::nullopt;
}

// Dual, and any value outside the enum, is written as "dual".
std::string_view KindName(InterfaceKind kind)
{
    switch (kind) {
    case InterfaceKind::Custom:
        return "custom";
    case InterfaceKind::Dispatch:
        return "dispatch";
    case InterfaceKind::Dual:
        break;
    }
    return "dual";
}

// Parameter names are compared in lowercase, so two names that differ only in case are refused.
bool ValidateParams(const TypeLibDesc& lib, const std::vector<ParamDesc>& params, const std::string& owner,
    std::string* error)
{
    if (params.size() > kMaxParams)
        return Fail(error, owner + ": too many parameters");
    std::set<std::string> names;
    for (const auto& param : params) {
        if (!NameValid(param.name))
            return Fail(error, owner + ": a parameter has no valid name");
        std::string lower;
        for (char c : param.name)
            lower += ascii::Lower(c);
        if (!names.insert(lower).second)
            return Fail(error, owner + ": parameter " + param.name + " appears twice");
        // A record parameter must name a record of this library. Every other type is checked by
        // turning it to text and back, which fails for types outside kTypeNames because TypeName
        // gives "?".
        if (param.type == VT_RECORD) {
            bool known = false;
            for (const auto& record : lib.records)
                known = known || record.name == param.recordName;
            if (!known)
                return Fail(error, owner + ": unknown record " + param.recordName);
        } else if (!ParseParamType(param.name, TypeName(param))) {
            return Fail(error, owner + ": unsupported type of " + param.name);
        }
    }
    return true;
}

bool ValidateInterface(const TypeLibDesc& lib, const InterfaceDesc& face, std::string* error)
{
    if (!NameValid(face.name))
        return Fail(error, "an interface has no valid name");
    // Method names (compared without case) and dispatch ids must each be unique within one
    // interface; the same id may still appear in another interface.
    std::set<DISPID> ids;
    std::set<std::string> names;
    for (const auto& func : face.funcs) {
        std::string owner = face.name + "." + func.name;
        if (!NameValid(func.name))
            return Fail(error, face.name + ": a method has no valid name");
        std::string lower;
        for (char c : func.name)
            lower += ascii::Lower(c);
        if (!names.insert(lower).second)
            return Fail(error, owner + " appears twice");
        if (!ids.insert(func.id).second)
            return Fail(error, owner + ": dispatch id " + std::to_string(func.id) + " is taken");
        if (!ValidateParams(lib, func.params, owner, error))
            return false;
    }
    return true;
}

} // namespace

// Returns the first interface with this iid; a validated library has at most one.
const InterfaceDesc* TypeLibDesc::FindInterface(const IID& iid) const
{
    for (const auto& face : interfaces) {
        if (face.iid == iid)
            return &face;
    }
    return nullptr;
}

// For example, VT_UI1 | VT_BYREF gives "byte*"; "?" marks a type without a name, which
// ParseParamType refuses.
std::string TypeName(const ParamDesc& param)
{
    if (param.type == VT_RECORD)
        return std::string(kRecordPrefix) + param.recordName;
    for (const auto& entry : kTypeNames) {
        if (entry.type == param.type)
            return std::string(entry.name);
    }
    return "?";
}

bool ValidateTypeLib(const TypeLibDesc& lib, std::string* error)
{
    if (!NameValid(lib.name))
        return Fail(error, "the library has no valid name");
    // Record names are compared with case, unlike method and parameter names.
    std::set<std::string> recordNames;
    for (const auto& record : lib.records) {
        if (!NameValid(record.name) || !recordNames.insert(record.name).second)
            return Fail(error, "record name missing or taken: " + record.name);
        if (!ValidateParams(lib, record.fields, record.name, error))
            return false;
    }
    std::set<std::string> faceNames;
    std::set<IID> faceIds;
    for (const auto& face : lib.interfaces) {
        if (!ValidateInterface(lib, face, error))
            return false;
        // Interface names and iids must both be unique, and the names collected here are what
        // coclasses refer to.
        if (!faceNames.insert(face.name).second || !faceIds.insert(face.iid).second)
            return Fail(error, "interface " + face.name + " appears twice");
    }
    for (const auto& coclass : lib.coclasses) {
        if (!NameValid(coclass.name))
            return Fail(error, "a coclass has no valid name");
        // The default interface is required; the source interface is optional and may be empty.
        if (!faceNames.contains(coclass.defaultInterface))
            return Fail(error, coclass.name + ": unknown default interface " + coclass.defaultInterface);
        if (!coclass.defaultSource.empty() && !faceNames.contains(coclass.defaultSource))
            return Fail(error, coclass.name + ": unknown source interface " + coclass.defaultSource);
    }
    return true;
}

// Help texts are escaped, while names and type names are written as they are; the version is
// decimal, for example "1.0".
std::string SerializeTypeLib(const TypeLibDesc& lib)
{
    std::string out;
    auto line = [&out](std::initializer_list<std::string_view> fields) {
        bool first = true;
        for (auto field : fields) {
            if (!first)
                out += '\t';
            out += field;
            first = false;
        }
        out += '\n';
    };
    auto params = [&line](const std::vector<ParamDesc>& list, std::string_view keyword) {
        for (const auto& param : list)
            line({ keyword, param.name, TypeName(param) });
    };
    line({ kMagic, kFormatVersion });
    std::string version = std::to_string(lib.major) + "." + std::to_string(lib.minor);
    line({ "library", lib.name, FormatGuid(lib.libid), version, Escape(lib.help) });
    for (const auto& record : lib.records) {
        line({ "record", record.name });
        params(record.fields, "field");
    }
    for (const auto& face : lib.interfaces) {
        line({ "interface", face.name, FormatGuid(face.iid), KindName(face.kind), Escape(face.help) });
        for (const auto& func : face.funcs) {
            line({ "method", func.name, std::to_string(func.id), Escape(func.help) });
            params(func.params, "param");
        }
    }
    for (const auto& coclass : lib.coclasses) {
        // A coclass line always has six fields, the last one empty when there is no source
        // interface.
        line({ "coclass", coclass.name, FormatGuid(coclass.clsid), Escape(coclass.help), coclass.defaultInterface,
            coclass.defaultSource });
    }
    return out;
}

namespace {

// Parses one text, carrying state from line to line, so each parser is used once; ParseTypeLib
// makes a fresh one for every call.
class TypeLibParser {
public:
    std::optional<TypeLibDesc> Parse(std::string_view text, std::string* error);

private:
    using Fields = std::vector<std::string_view>;
    bool ParseLine(const Fields& fields);
    bool ParseLibrary(const Fields& fields);
    bool ParseInterface(const Fields& fields);
    bool ParseMethod(const Fields& fields);
    bool ParseParam(const Fields& fields);
    bool ParseCoclass(const Fields& fields);

    TypeLibDesc m_lib;
    bool m_haveLibrary { false };
    // Points at the last record's fields or the last method's params, where field and param lines
    // go. Each line that appends to the vector holding that element resets the pointer, so it
    // never points at a moved element; interface and coclass lines clear it.
    std::vector<ParamDesc>* m_paramsTarget { nullptr };
    // Tells whether m_paramsTarget belongs to a record, so field and param lines cannot be
    // attached to the wrong kind of owner.
    bool m_paramsAreFields { false };
    // The reason for the failing line when a check sets one; otherwise the line is reported as
    // "malformed".
    std::string m_why;
};

std::optional<TypeLibDesc> TypeLibParser::Parse(std::string_view text, std::string* error)
{
    size_t lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        // Lines may end in CRLF, so the carriage return is dropped before splitting.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        auto fields = SplitFields(line);
        // The first line must be the magic line and nothing else, and every later line goes to
        // ParseLine.
        bool good = lineNumber == 1 ? fields.size() == 2 && fields[0] == kMagic && fields[1] == kFormatVersion
                                    : ParseLine(fields);
        if (!good) {
            Fail(error, "line " + std::to_string(lineNumber) + ": " + (m_why.empty() ? "malformed" : m_why));
            return std::nullopt;
        }
    }
    // Empty text, or a text with only the magic line, ends here.
    if (!m_haveLibrary) {
        Fail(error, "no library line");
        return std::nullopt;
    }
    // Parsing checks only the shape of each line; names, duplicates and references are checked
    // here on the whole description.
    if (!ValidateTypeLib(m_lib, error))
        return std::nullopt;
    return std::move(m_lib);
}

bool TypeLibParser::ParseLine(const Fields& fields)
{
    std::string_view keyword = fields[0];
    // A blank line is exactly one empty field, so a line of only tabs has several fields and is
    // refused.
    if (keyword.empty() && fields.size() == 1)
        return true; // blank line
    // A second library line is refused.
    if (keyword == "library")
        return !m_haveLibrary && ParseLibrary(fields);
    if (!m_haveLibrary) {
        m_why = "the library line must come first";
        return false;
    }
    // A record line with any other field count falls through every keyword and is refused.
    if (keyword == "record" && fields.size() == 2) {
        m_lib.records.push_back({ std::string(fields[1]), {} });
        m_paramsTarget = &m_lib.records.back().fields;
        m_paramsAreFields = true;
        return true;
    }
    if (keyword == "interface")
        return ParseInterface(fields);
    if (keyword == "method")
        return ParseMethod(fields);
    if (keyword == "param" || keyword == "field")
        return ParseParam(fields);
    if (keyword == "coclass")
        return ParseCoclass(fields);
    return false;
}

// Expects five fields: library, name, guid, decimal version and escaped help.
bool TypeLibParser::ParseLibrary(const Fields& fields)
{
    if (fields.size() != 5)
        return false;
    auto libid = ParseGuid(fields[2]);
    auto help = Unescape(fields[4]);
    if (!libid || !help || !ParseVersion(fields[3], m_lib.major, m_lib.minor))
        return false;
    m_lib.name = fields[1];
    m_lib.libid = *libid;
    m_lib.help = *help;
    m_haveLibrary = true;
    return true;
}

bool TypeLibParser::ParseInterface(const Fields& fields)
{
    if (fields.size() != 5)
        return false;
    auto iid = ParseGuid(fields[2]);
    auto kind = ParseKind(fields[3]);
    auto help = Unescape(fields[4]);
    if (!iid || !kind || !help)
        return false;
    m_lib.interfaces.push_back({ std::string(fields[1]), *iid, *kind, *help, {} });
    m_paramsTarget = nullptr;
    return true;
}

bool TypeLibParser::ParseMethod(const Fields& fields)
{
    // A method joins the last interface line seen, even when record lines came between them; a
    // method before any interface is refused.
    if (fields.size() != 4 || m_lib.interfaces.empty())
        return false;
    FuncDesc func;
    auto help = Unescape(fields[3]);
    if (!help || !ParseNumber(fields[2], func.id))
        return false;
    func.name = fields[1];
    func.help = *help;
    auto& funcs = m_lib.interfaces.back().funcs;
    funcs.push_back(std::move(func));
    m_paramsTarget = &funcs.back().params;
    m_paramsAreFields = false;
    return true;
}

// Both keywords share this parser, and the keyword must match the kind of owner in m_paramsTarget.
bool TypeLibParser::ParseParam(const Fields& fields)
{
    // Fields belong to records, params to methods.
    if (fields.size() != 3 || !m_paramsTarget || m_paramsAreFields != (fields[0] == "field"))
        return false;
    auto param = ParseParamType(fields[1], fields[2]);
    if (!param) {
        m_why = "unknown type " + std::string(fields[2]);
        return false;
    }
    // Capping here bounds memory for outside input before ValidateParams applies the same limit to
    // the whole description.
    if (m_paramsTarget->size() >= kMaxParams) {
        m_why = "too many parameters";
        return false;
    }
    m_paramsTarget->push_back(std::move(*param));
    return true;
}

// Expects six fields: coclass, name, clsid, escaped help, default interface and source interface;
// the source may be an empty field.
bool TypeLibParser::ParseCoclass(const Fields& fields)
{
    if (fields.size() != 6)
        return false;
    auto clsid = ParseGuid(fields[2]);
    auto help = Unescape(fields[3]);
    if (!clsid || !help)
        return false;
    m_lib.coclasses.push_back({ std::string(fields[1]), *clsid, *help, std::string(fields[4]), std::string(fields[5]) });
    m_paramsTarget = nullptr;
    return true;
}

} // namespace

// Uses a fresh parser for each call, so no state passes from one text to the next.
std::optional<TypeLibDesc> ParseTypeLib(std::string_view text, std::string* error)
{
    return TypeLibParser().Parse(text, error);
}

} // namespace zelvora::platform::com
