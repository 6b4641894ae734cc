#pragma once

// Event-driven (SAX) XML reader on expat with namespace processing.
//
// Every element and attribute name reaches the handler split into its namespace URI and its
// local name, so a document matches by (namespace, local name) whatever prefixes it chose.
// Documents with a document type declaration are refused as malformed: no protocol the suite
// reads uses one, and refusing them keeps entity expansion out of the reader entirely.
//
//     class Handler : public XmlHandler { ... };
//     XmlReader reader;
//     if (!reader.IsValid()) ...;             // expat could not be set up
//     XmlStatus status = reader.Parse(bytes, handler);
//
// A reader is reused for any number of documents, one at a time, on one thread.

#include <span>
#include <string>
#include <string_view>
#include <vector>

struct XML_ParserStruct;

namespace zelvora::platform {

struct XmlName {
    std::string_view ns; // namespace URI, empty for none
    std::string_view local;

    bool Is(std::string_view wantNs, std::string_view wantLocal) const
    {
        return ns == wantNs && local == wantLocal;
    }
};

struct XmlAttribute {
    XmlName name;
    std::string_view value;
};

// The attributes of one start tag, valid during the StartElement call only.
class XmlAttributes {
public:
    explicit XmlAttributes(std::span<const XmlAttribute> items)
        : m_items(items)
    {
    }
    std::span<const XmlAttribute> Items() const { return m_items; }
    // The value of the attribute with that namespace and local name, or nullptr.
    const std::string_view* Find(std::string_view ns, std::string_view local) const;

private:
    std::span<const XmlAttribute> m_items;
};

// Receives the document's events. Returning false from any of them stops the parse, which
// then ends with XmlStatus::Stopped. Text arrives as UTF-8, possibly in several pieces.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual bool StartElement(const XmlName& name, const XmlAttributes& attributes) = 0;
    virtual bool EndElement(const XmlName& name) = 0;
    virtual bool Characters(std::string_view text) = 0;
};

enum class XmlStatus {
    Ok, // a complete, well-formed document
    Malformed, // not well-formed, truncated, or with a document type declaration
    Stopped, // the handler refused an event
    NoParser, // expat could not be created or reset
};

class XmlReader {
public:
    XmlReader();
    ~XmlReader();
    XmlReader(const XmlReader&) = delete;
    XmlReader& operator=(const XmlReader&) = delete;

    bool IsValid() const { return m_parser != nullptr; }

    // Parses one whole document. The encoding comes from the document (UTF-8 by default; a
    // byte-order mark is accepted).
    XmlStatus Parse(std::string_view document, XmlHandler& handler);

    // Line and column of the last error, for diagnostics.
    std::string ErrorText() const { return m_errorText; }

private:
    static void OnStart(void* self, const char* name, const char** attributes);
    static void OnEnd(void* self, const char* name);
    static void OnCharacters(void* self, const char* text, int length);
    static void OnDoctype(void* self, const char*, const char*, const char*, int);
    void Stop();
    bool Prepare();

    XML_ParserStruct* m_parser { nullptr };
    bool m_used { false };
    XmlHandler* m_handler { nullptr };
    bool m_stopped { false };
    bool m_refusedDoctype { false };
    std::string m_errorText;
    std::vector<XmlAttribute> m_attributes; // reused by every start tag
};

} // namespace zelvora::platform
