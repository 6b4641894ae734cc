#include "platform/xml/xml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zelvora::platform {
namespace {

// Records the events as one line each: "<{ns}local attr=value", ">{ns}local", "'text".
class Recorder : public XmlHandler {
public:
    bool StartElement(const XmlName& name, const XmlAttributes& attributes) override
    {
        std::string line = "<{" + std::string(name.ns) + "}" + std::string(name.local);
        for (const auto& a : attributes.Items())
            line += " {" + std::string(a.name.ns) + "}" + std::string(a.name.local) + "=" + std::string(a.value);
        events.push_back(line);
        return --stopAfter != 0;
    }
    bool EndElement(const XmlName& name) override
    {
        events.push_back(">{" + std::string(name.ns) + "}" + std::string(name.local));
        return true;
    }
    bool Characters(std::string_view text) override
    {
        if (!events.empty() && events.back()[0] == '\'')
            events.back() += text;
        else
            events.push_back("'" + std::string(text));
        return true;
    }
    std::vector<std::string> events;
    int stopAfter { -1 };
};

TEST(XmlReader, MatchesNamesByNamespaceWhateverThePrefix)
{
    const char* documents[] = {
        R"(<a:E xmlns:a="urn:x" xmlns:i="urn:i"><a:F i:nil="1">t&amp;u</a:F></a:E>)",
        R"(<E xmlns="urn:x"><F xmlns:z="urn:i" z:nil="1">t&amp;u</F></E>)",
        "\xEF\xBB\xBF" R"(<q:E xmlns:q="urn:x"><F xmlns="urn:x" xmlns:i="urn:i" i:nil="1"><![CDATA[t&u]]></F></q:E>)",
    };
    const std::vector<std::string> expected = { "<{urn:x}E", "<{urn:x}F {urn:i}nil=1", "'t&u", ">{urn:x}F", ">{urn:x}E" };
    XmlReader reader;
    ASSERT_TRUE(reader.IsValid());
    for (const char* document : documents) {
        Recorder recorder;
        EXPECT_EQ(reader.Parse(document, recorder), XmlStatus::Ok) << document;
        EXPECT_EQ(recorder.events, expected) << document;
    }
}

TEST(XmlReader, UnprefixedElementWithoutDefaultNamespaceHasNone)
{
    XmlReader reader;
    Recorder recorder;
    ASSERT_EQ(reader.Parse(R"(<r xmlns:p="urn:p"><c a="1"/></r>)", recorder), XmlStatus::Ok);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "<{}r", "<{}c {}a=1", ">{}c", ">{}r" }));
}

TEST(XmlReader, RefusesBrokenDocumentsAndDocumentTypes)
{
    const char* documents[] = {
        "",
        "<a><b></a>",
        "<a>",
        "not xml",
        "<a xmlns:p='urn:p'><q:b/></a>", // unbound prefix
        "<?xml version='1.0'?><!DOCTYPE a [<!ENTITY x 'boom'>]><a>&x;</a>",
        "<a>&undefined;</a>",
        "<a/><b/>",
    };
    XmlReader reader;
    for (const char* document : documents) {
        Recorder recorder;
        EXPECT_EQ(reader.Parse(document, recorder), XmlStatus::Malformed) << document;
    }
    // The reader is still usable after a failure.
    Recorder recorder;
    EXPECT_EQ(reader.Parse("<ok/>", recorder), XmlStatus::Ok);
}

TEST(XmlReader, HandlerCanStopTheParse)
{
    XmlReader reader;
    Recorder recorder;
    recorder.stopAfter = 2;
    EXPECT_EQ(reader.Parse("<a><b><c/></b></a>", recorder), XmlStatus::Stopped);
    EXPECT_EQ(recorder.events, (std::vector<std::string> { "<{}a", "<{}b" }));
}

TEST(XmlReader, ReadsUtf16DocumentsAsUtf8Text)
{
    // "<a>中</a>" in UTF-16LE with its byte-order mark.
    const std::string document("\xFF\xFE<\0a\0>\0\x2D\x4E<\0/\0a\0>\0", 18);
    XmlReader reader;
    Recorder recorder;
    ASSERT_EQ(reader.Parse(document, recorder), XmlStatus::Ok);
    EXPECT_EQ(recorder.events[1], "'\xE4\xB8\xAD");
}

} // namespace
} // namespace zelvora::platform
