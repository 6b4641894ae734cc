// The text form of the store and the edits on its parsed tree.
//
//   ZELVORA REGISTRY 1
//
//   [HKEY_LOCAL_MACHINE\software\zelvora]
//   "path"="/opt/zelvora/"
//   @="the default value"
//
// Inside quotes a backslash and a quote are escaped with a backslash, and every control byte
// is written as \xHH, so each value stays on its own line. Key names cannot hold backslashes
// (they separate the names) or control bytes.

#include "platform/registry/registry.h"

#include "platform/registry/reg_names.h"
#include "platform/system/ascii.h"

#include <algorithm>

namespace zelvora::platform {

namespace {

// Parse skips this line only while no non-blank line has come before it, so the header is
// optional; anywhere later it is read as an ordinary line and rejected.
constexpr std::string_view kHeader = "ZELVORA REGISTRY 1";

std::string_view Trim(std::string_view text) { return ascii::Trim(text); }

using ascii::HexDigit;

// Reads a quoted string at the start of `text` and removes it from `text`.
std::optional<std::string> TakeQuoted(std::string_view& text)
{
    // `text` is shortened only when a complete string is read; every failure returns nullopt with
    // `text` as it was.
    if (text.empty() || text.front() != '"')
        return std::nullopt;
    std::string out;
    size_t i = 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"') {
            text.remove_prefix(i + 1);
            return out;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= text.size())
            return std::nullopt;
        const char escaped = text[i + 1];
        if (escaped == '\\' || escaped == '"') {
            out += escaped;
            i += 2;
        } else if (escaped == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 4;
        } else {
            // Any other escape, such as \n or \t, is rejected rather than kept literally.
            return std::nullopt;
        }
    }
    return std::nullopt; // no closing quote
}

void AppendQuoted(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
}

// Accepts the long and the short root names in any case; Serialize always writes the long spelling
// held in each root Key.
std::optional<RegRoot> RootNamed(std::string_view name)
{
    if (reg_names::Equal(name, "HKEY_LOCAL_MACHINE") || reg_names::Equal(name, "HKLM"))
        return RegRoot::LocalMachine;
    if (reg_names::Equal(name, "HKEY_CLASSES_ROOT") || reg_names::Equal(name, "HKCR"))
        return RegRoot::ClassesRoot;
    return std::nullopt;
}

// Returns a pointer into `subKeys`, which a later push_back on that vector can invalidate.
RegTree::Key* FindChild(RegTree::Key& key, std::string_view name)
{
    for (auto& child : key.subKeys) {
        if (reg_names::Equal(child.name, name))
            return &child;
    }
    return nullptr;
}

// `path` is the full bracketed path, so the child "software" of HKEY_LOCAL_MACHINE becomes
// "[HKEY_LOCAL_MACHINE\software]"; the default value, named "", is written as @, and each section
// ends with a blank line.
void SerializeKey(const RegTree::Key& key, const std::string& path, bool isRoot, std::string& out)
{
    // Every key gets its header, so empty keys survive; a root only when it holds values.
    if (!isRoot || !key.values.empty()) {
        out += '[' + path + "]\n";
        for (const auto& [name, value] : key.values) {
            if (name.empty())
                out += '@';
            else
                AppendQuoted(out, name);
            out += '=';
            AppendQuoted(out, value);
            out += '\n';
        }
        out += '\n';
    }
    for (const auto& child : key.subKeys)
        SerializeKey(child, path + '\\' + child.name, false, out);
}

// Checks every name below the two roots; the root names themselves are fixed and not checked.
bool KeyNamesValid(const RegTree::Key& key)
{
    return std::all_of(key.subKeys.begin(), key.subKeys.end(), [](const RegTree::Key& child) {
        return reg_names::ValidKeyName(child.name) && KeyNamesValid(child);
    });
}

// Keeps the key the last key line named in `m_key`; each value line is attached to it, so lines
// must be fed in file order.
class Parser {
public:
    explicit Parser(RegTree& tree)
        : m_tree(tree)
    {
    }

    bool Line(std::string_view line, std::string& error)
    {
        // The whole untrimmed line is checked, quoted parts included, and only tab is let through;
        // AppendQuoted never writes a raw control byte.
        for (const char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t') {
                error = "a control character outside quotes";
                return false;
            }
        }
        line = Trim(line);
        // Lines starting with ';' are comments. They are not kept in the tree, so the next write
        // drops them.
        if (line.empty() || line.front() == ';')
            return true;
        if (line.front() == '[')
            return KeyLine(line, error);
        if (!m_key) {
            error = "a value before the first key";
            return false;
        }
        return ValueLine(line, error);
    }

private:
    bool KeyLine(std::string_view line, std::string& error)
    {
        // Here the line is trimmed, non-empty and starts with '['; "[" fails this test and "[]"
        // fails the empty-name check below.
        if (line.back() != ']') {
            error = "a key line without its closing ']'";
            return false;
        }
        const auto path = line.substr(1, line.size() - 2);
        const auto names = reg_names::Split(path);
        // Split skips empty names, so comparing with the backslash count catches them: "HKLM\\a"
        // has two backslashes but two names, not three, and is rejected, as are leading or
        // trailing backslashes.
        if (names.empty() || names.size() != static_cast<size_t>(std::count(path.begin(), path.end(), '\\')) + 1) {
            error = "an empty key name";
            return false;
        }
        if (!std::all_of(names.begin(), names.end(), reg_names::ValidKeyName)) {
            error = "a key name with a control character";
            return false;
        }
        const auto root = RootNamed(names.front());
        if (!root) {
            error = "an unknown root \"" + std::string(names.front()) + "\"";
            return false;
        }
        // With no empty names, `path` starts with the root name, so "HKLM\software" leaves
        // "\software", whose leading backslash Split skips. A repeated section reaches the
        // existing key, so its values merge into it.
        m_key = &m_tree.Create(*root, path.substr(names.front().size()));
        return true;
    }

    bool ValueLine(std::string_view line, std::string& error)
    {
        std::string name;
        // '@' is the default value, whose name is ""; an empty quoted name is refused because ""
        // is kept for that value.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else if (auto quoted = TakeQuoted(line)) {
            if (quoted->empty()) {
                error = "an empty value name (the default value is written @)";
                return false;
            }
            name = std::move(*quoted);
        } else {
            error = "a line that is neither a key, a value nor a comment";
            return false;
        }
        line = Trim(line);
        if (line.empty() || line.front() != '=') {
            error = "a value without '='";
            return false;
        }
        line = Trim(line.substr(1));
        auto value = TakeQuoted(line);
        // Text after the closing quote, a comment included, makes the line malformed.
        if (!value || !Trim(line).empty()) {
            error = "a value that is not one quoted string";
            return false;
        }
        // A repeated value name in a section, in any case, overwrites the earlier value and keeps
        // the first spelling.
        RegTree::SetValue(*m_key, name, *value);
        return true;
    }

    RegTree& m_tree;
    RegTree::Key* m_key { nullptr };
};

} // namespace

std::optional<RegTree> RegTree::Parse(std::string_view text, std::string* error)
{
    RegTree tree;
    Parser parser(tree);
    // A UTF-8 byte order mark is skipped only at the very start of the text.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    bool first = true;
    size_t lineNumber = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        auto line = text.substr(0, end);
        // A last line without a newline is still parsed; the '\r' of CRLF endings is removed next.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (first && Trim(line) == kHeader) {
            first = false;
            continue;
        }
        if (!Trim(line).empty())
            first = false;
        // The reported line number is 1-based and counts the header, blank and comment lines.
        std::string why;
        if (!parser.Line(line, why)) {
            if (error)
                *error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        }
    }
    return tree;
}

std::string RegTree::Serialize() const
{
    std::string out;
    out += kHeader;
    out += "\n\n";
    // An empty tree serializes to the header and a blank line only, because a root's section is
    // written just when it holds values.
    SerializeKey(m_localMachine, m_localMachine.name, true, out);
    SerializeKey(m_classesRoot, m_classesRoot.name, true, out);
    return out;
}

// Each name is matched case-insensitively; an empty path or one of only backslashes returns the
// root.
RegTree::Key* RegTree::Find(RegRoot root, std::string_view path)
{
    Key* key = root == RegRoot::LocalMachine ? &m_localMachine : &m_classesRoot;
    for (const auto name : reg_names::Split(path)) {
        key = FindChild(*key, name);
        if (!key)
            return nullptr;
    }
    return key;
}

const RegTree::Key* RegTree::Find(RegRoot root, std::string_view path) const
{
    // The non-const Find only reads the tree, so this overload delegates to it.
    return const_cast<RegTree*>(this)->Find(root, path);
}

// Existing keys keep their spelling; missing keys along the path are appended at the end of their
// parent's list, so creation order is file order.
RegTree::Key& RegTree::Create(RegRoot root, std::string_view path)
{
    Key* key = root == RegRoot::LocalMachine ? &m_localMachine : &m_classesRoot;
    for (const auto name : reg_names::Split(path)) {
        Key* child = FindChild(*key, name);
        if (!child) {
            key->subKeys.push_back(Key { std::string(name), {}, {} });
            child = &key->subKeys.back();
        }
        key = child;
    }
    return *key;
}

// Erasing the Key removes its whole subtree, since children are held by value; an empty path is
// refused so the roots are never removed.
bool RegTree::DeleteTree(RegRoot root, std::string_view path)
{
    const auto names = reg_names::Split(path);
    if (names.empty())
        return false; // the roots themselves stay
    Key* parent = root == RegRoot::LocalMachine ? &m_localMachine : &m_classesRoot;
    for (size_t i = 0; i + 1 < names.size(); ++i) {
        parent = FindChild(*parent, names[i]);
        if (!parent)
            return false;
    }
    auto& children = parent->subKeys;
    const auto it = std::find_if(children.begin(), children.end(),
        [&](const Key& child) { return reg_names::Equal(child.name, names.back()); });
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

// An existing value is replaced where it stands, keeping its spelling and position; a new one is
// appended.
void RegTree::SetValue(Key& key, std::string_view name, std::string_view value)
{
    for (auto& [existing, stored] : key.values) {
        if (reg_names::Equal(existing, name)) {
            stored = value;
            return;
        }
    }
    key.values.emplace_back(std::string(name), std::string(value));
}

// Removes the first case-insensitive match; SetValue never adds a second one with the same name.
bool RegTree::DeleteValue(Key& key, std::string_view name)
{
    const auto it = std::find_if(key.values.begin(), key.values.end(),
        [&](const auto& entry) { return reg_names::Equal(entry.first, name); });
    if (it == key.values.end())
        return false;
    key.values.erase(it);
    return true;
}

// Create takes whatever names Split yields, control bytes included, which Parse would reject when
// reading back; Update calls this before writing.
bool RegTree::NamesValid() const { return KeyNamesValid(m_localMachine) && KeyNamesValid(m_classesRoot); }

} // namespace zelvora::platform
