/*
 * Checks the type-library text format and the library objects: a full description validates,
 * serializes and parses back equal; malformed or inconsistent text is refused with a non-empty
 * error; a method takes at most 32 parameters; and CreateTypeLib and LoadTypeLib report an invalid
 * description and a missing file.
 */
#include "platform/com/type_info.h"

#include <gtest/gtest.h>

namespace com = zelvora::platform::com;

namespace {

// Builds a parameter with no record name, for non-record types.
com::ParamDesc Param(const char* name, com::VARTYPE type) { return { name, type, {} }; }

// Covers the entry kinds the tests need: a record, a record parameter, a by-reference byte array,
// a negative dispatch id, a dispatch-only interface, a coclass naming both its interfaces, and
// help text with a tab, line feed and backslash that the text format must escape.
com::TypeLibDesc RecorderLikeLibrary()
{
    return {
        "Ondina",
        com::MakeGuid("{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}"),
        1,
        0,
        "Ondina 1.0 Type Library\twith a tab, a\nline feed and a \\ backslash",
        { { "tagRecordParam", { Param("strSaveFile", com::VT_BSTR), Param("iSample", com::VT_I4) } } },
        {
            { "IIRecord", com::MakeGuid("{1A64F9BE-523F-4E4E-9EE8-FDD51C7A709F}"), com::InterfaceKind::Dual,
                "IIRecord 接口",
                {
                    { "SetParam", 1, "", { { "arg", com::VT_RECORD, "tagRecordParam" } } },
                    { "Start", 2, "", {} },
                    { "Stop", 3, "", {} },
                    { "Pause", 4, "", {} },
                } },
            { "IIRecordEvents", com::MakeGuid("{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}"), com::InterfaceKind::Dual,
                "_IIRecord事件接口",
                { { "CurrentWave", 1, "", { Param("arg", com::VT_UI1 | com::VT_BYREF), Param("num", com::VT_UI1) } } } },
            { "IEverything", com::MakeGuid("{22F9C8D2-5BDE-4FA6-8FA6-24587287E54D}"), com::InterfaceKind::Dispatch, "",
                { { "All", -5, "",
                    { Param("a", com::VT_I4), Param("b", com::VT_BOOL), Param("c", com::VT_DISPATCH),
                        Param("d", com::VT_BSTR) } } } },
        },
        { { "IRecord", com::MakeGuid("{A07835F5-D03C-4F96-8293-27ADDEBF4524}"), "IRecord Class", "IIRecord",
            "IIRecordEvents" } },
    };
}

TEST(TypeLibraryText, RoundTripsEveryKindOfEntry)
{
    const auto lib = RecorderLikeLibrary();
    std::string error;
    // Validation runs first so a failure points at the description rather than at the parser.
    ASSERT_TRUE(com::ValidateTypeLib(lib, &error)) << error;
    std::string text = com::SerializeTypeLib(lib);
    auto parsed = com::ParseTypeLib(text, &error);
    ASSERT_TRUE(parsed) << error << "\n" << text;
    EXPECT_EQ(*parsed, lib);
    // Spot-checks the text itself: a method line ends with a tab before its empty help, and a
    // by-reference byte is written byte*.
    EXPECT_NE(text.find("method\tCurrentWave\t1\t\nparam\targ\tbyte*\nparam\tnum\tbyte\n"), std::string::npos) << text;
}

TEST(TypeLibraryText, RefusesMalformedAndInconsistentDescriptions)
{
    // head and face are valid lines, so each case below fails on the line it adds or changes.
    const std::string head = "ZELVORA-TYPELIB\t1\nlibrary\tL\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1.0\thelp\n";
    const std::string face = "interface\tI\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tdual\t\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // Among the cases: versions must be major.minor with each part within 16 bits, method names
    // clash ignoring case, a name may not contain a blank, a trailing or unknown backslash escape
    // is refused, and a line may not carry more fields than its keyword takes.
    const Case cases[] = {
        { "empty", "" },
        { "no magic", "library\tL\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1.0\thelp\n" },
        { "another format version", "ZELVORA-TYPELIB\t2\n" },
        { "no library", "ZELVORA-TYPELIB\t1\n" },
        { "two libraries", head + "library\tM\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1.0\thelp\n" },
        { "bad version", "ZELVORA-TYPELIB\t1\nlibrary\tL\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1\thelp\n" },
        { "version beyond 16 bits", "ZELVORA-TYPELIB\t1\nlibrary\tL\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1.65536\th\n" },
        { "bad GUID", head + "interface\tI\t{22F9C8D2}\tdual\t\n" },
        { "unknown kind", head + "interface\tI\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tremote\t\n" },
        { "method outside an interface", head + "method\tM\t1\t\n" },
        { "param outside a method", head + face + "param\ta\tint\n" },
        { "field in a method", head + face + "method\tM\t1\t\nfield\ta\tint\n" },
        { "unknown type", head + face + "method\tM\t1\t\nparam\ta\tdouble\n" },
        { "dispatch id not a number", head + face + "method\tM\tone\t\n" },
        { "dispatch id taken", head + face + "method\tM\t1\t\nmethod\tN\t1\t\n" },
        { "method twice, other case", head + face + "method\tM\t1\t\nmethod\tm\t2\t\n" },
        { "parameter twice", head + face + "method\tM\t1\t\nparam\ta\tint\nparam\ta\tbstr\n" },
        { "unknown record", head + face + "method\tM\t1\t\nparam\ta\trecord:tagNothing\n" },
        { "name with a blank", head + "interface\tI J\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tdual\t\n" },
        { "same interface twice", head + face + face },
        { "coclass of an unknown interface", head + face + "coclass\tC\t{A07835F5-D03C-4F96-8293-27ADDEBF4524}\t\tX\t\n" },
        { "escape at the end", head + "interface\tI\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tdual\tx\\\n" },
        { "unknown escape", head + "interface\tI\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tdual\t\\q\n" },
        { "extra field", head + face + "method\tM\t1\t\t\n" },
        { "unknown keyword", head + "enum\tE\n" },
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(com::ParseTypeLib(c.text, &error)) << c.name;
        // Every refusal must also fill in the error text.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

TEST(TypeLibraryText, AcceptsTheParameterLimitAndNoMore)
{
    std::string text = "ZELVORA-TYPELIB\t1\nlibrary\tL\t{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}\t1.0\t\n"
                       "interface\tI\t{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}\tdual\t\nmethod\tM\t1\t\n";
    // Parameters p0 to p31 make 32, which is accepted; a 33rd makes the parse fail.
    for (int i = 0; i < 32; ++i)
        text += "param\tp" + std::to_string(i) + "\tint\n";
    EXPECT_TRUE(com::ParseTypeLib(text));
    EXPECT_FALSE(com::ParseTypeLib(text + "param\tp32\tint\n"));
}

TEST(TypeLibraryObject, RefusesAnInvalidDescription)
{
    auto lib = RecorderLikeLibrary();
    // Gives Start, the second method, id 1, the same as SetParam, so the description is invalid;
    // CreateTypeLib returns E_INVALIDARG and leaves the pointer null.
    lib.interfaces[0].funcs[1].id = 1;
    com::ComPtr<com::ITypeLib> created;
    EXPECT_EQ(com::CreateTypeLib(lib, created.Put()), com::E_INVALIDARG);
    EXPECT_FALSE(created);
    EXPECT_EQ(com::CreateTypeLib(RecorderLikeLibrary(), created.Put()), com::S_OK);
    // A file that does not exist gives TYPE_E_CANTLOADLIBRARY.
    EXPECT_EQ(com::LoadTypeLib("/nonexistent/x.tlb", created.Put()), com::TYPE_E_CANTLOADLIBRARY);
}

} // namespace
