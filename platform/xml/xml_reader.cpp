#include "platform/xml/xml_reader.h"

#include <expat.h>

#include <algorithm>

namespace zelvora::platform {

namespace {

// Joins namespace URI and local name in expat's names. It is not an XML character, so it can
// appear neither in a URI nor in a name.
constexpr char kSeparator = '\x01';

XmlName SplitName(const char* raw)
{
    const std::string_view text(raw);
    const auto at = text.find(kSeparator);
    if (at == std::string_view::npos)
        return { {}, text };
    return { text.substr(0, at), text.substr(at + 1) };
}

} // namespace

const std::string_view* XmlAttributes::Find(std::string_view ns, std::string_view local) const
{
    for (const auto& item : m_items) {
        if (item.name.Is(ns, local))
            return &item.value;
    }
    return nullptr;
}

XmlReader::XmlReader()
{
    m_parser = XML_ParserCreateNS(nullptr, kSeparator);
}

XmlReader::~XmlReader()
{
    if (m_parser)
        XML_ParserFree(m_parser);
}

bool XmlReader::Prepare()
{
    if (!m_parser)
        return false;
    if (m_used && !XML_ParserReset(m_parser, nullptr))
        return false;
    m_used = true;
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &XmlReader::OnStart, &XmlReader::OnEnd);
    XML_SetCharacterDataHandler(m_parser, &XmlReader::OnCharacters);
    XML_SetStartDoctypeDeclHandler(m_parser, &XmlReader::OnDoctype);
    return true;
}

XmlStatus XmlReader::Parse(std::string_view document, XmlHandler& handler)
{
    m_errorText.clear();
    if (!Prepare())
        return XmlStatus::NoParser;
    m_handler = &handler;
    m_stopped = false;
    m_refusedDoctype = false;

    // expat takes an int length: feed large documents in slices.
    constexpr size_t kSlice = 1 << 20;
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    do {
        const size_t length = std::min(kSlice, document.size() - offset);
        const bool last = offset + length == document.size();
        status = XML_Parse(m_parser, document.data() + offset, static_cast<int>(length), last);
        offset += length;
    } while (status == XML_STATUS_OK && offset < document.size());
    m_handler = nullptr;

    if (m_stopped)
        return m_refusedDoctype ? XmlStatus::Malformed : XmlStatus::Stopped;
    if (status != XML_STATUS_OK) {
        m_errorText = std::string(XML_ErrorString(XML_GetErrorCode(m_parser))) + " at line "
            + std::to_string(XML_GetCurrentLineNumber(m_parser)) + ", column "
            + std::to_string(XML_GetCurrentColumnNumber(m_parser));
        return XmlStatus::Malformed;
    }
    return XmlStatus::Ok;
}

void XmlReader::Stop()
{
    if (!m_stopped) {
        m_stopped = true;
        XML_StopParser(m_parser, XML_FALSE);
    }
}

void XmlReader::OnStart(void* self, const char* name, const char** attributes)
{
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_stopped)
        return;
    auto& items = reader->m_attributes;
    items.clear();
    for (const char** a = attributes; a[0] && a[1]; a += 2)
        items.push_back({ SplitName(a[0]), a[1] });
    if (!reader->m_handler->StartElement(SplitName(name), XmlAttributes(items)))
        reader->Stop();
}

void XmlReader::OnEnd(void* self, const char* name)
{
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_stopped)
        return;
    if (!reader->m_handler->EndElement(SplitName(name)))
        reader->Stop();
}

void XmlReader::OnCharacters(void* self, const char* text, int length)
{
    auto* reader = static_cast<XmlReader*>(self);
    if (reader->m_stopped)
        return;
    if (!reader->m_handler->Characters(std::string_view(text, static_cast<size_t>(length))))
        reader->Stop();
}

void XmlReader::OnDoctype(void* self, const char*, const char*, const char*, int)
{
    auto* reader = static_cast<XmlReader*>(self);
    reader->m_refusedDoctype = true;
    reader->Stop();
}

} // namespace zelvora::platform
