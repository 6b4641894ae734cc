/*
 * Unit tests for the UTF-8/UTF-16 helpers, Bstr, and Variant coercion through ChangeType; the
 * ChangeType cases run from one table, and each row's name is printed with any failure it causes.
 */
#include "platform/com/dispatch.h"

#include <gtest/gtest.h>

namespace com = zelvora::platform::com;

namespace {

TEST(Utf16, ConvertsChineseAndSurrogatePairsBothWays)
{
    std::string text = "方法SendMMS2 \xF0\x9F\x8E\xB5"; // a character outside the basic plane
    std::u16string wide = com::Utf8ToUtf16(text);
    // The two leading characters are one UTF-16 unit each, "SendMMS2 " is nine, and the four-byte
    // sequence becomes a surrogate pair of two, so 13 units in all.
    EXPECT_EQ(wide.size(), 2u + 9u + 2u);
    EXPECT_EQ(com::Utf16ToUtf8(wide), text);
}

TEST(Utf16, ReplacesMalformedInputInsteadOfDroppingIt)
{
    // A bad byte becomes one U+FFFD where it stood, so the characters around it keep their places.
    EXPECT_EQ(com::Utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
    // Each byte of the unfinished sequence gets its own replacement, rather than one for the whole
    // sequence.
    EXPECT_EQ(com::Utf8ToUtf16("\xE6\x96"), u"\uFFFD\uFFFD"); // truncated sequence
    EXPECT_EQ(com::Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong '/'
    // A lone surrogate is also replaced, not dropped, when converting back to UTF-8.
    EXPECT_EQ(com::Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Bstr, KeepsEmbeddedZerosAndCountsCodeUnits)
{
    com::Bstr text(std::u16string(u"a\0b", 3));
    EXPECT_EQ(text.Length(), 3u);
    // ByteLength counts two bytes per code unit, the embedded zero included.
    EXPECT_EQ(text.ByteLength(), 6u);
    // A null pointer builds the same value as a default Bstr.
    EXPECT_EQ(com::Bstr(static_cast<const char16_t*>(nullptr)), com::Bstr());
    EXPECT_EQ(com::Bstr::FromUtf8("正在录音").Length(), 4u);
}

struct ChangeCase {
    const char* name;
    com::Variant from;
    com::VARTYPE to;
    com::HRESULT result;
    com::Variant expected;
};

// Compares the type and every accessor the cases use, so two results match only when each accessor
// reads back the same.
bool SameValue(const com::Variant& a, const com::Variant& b)
{
    return a.Type() == b.Type() && a.GetI4() == b.GetI4() && a.GetUI1() == b.GetUI1()
        && a.GetBool() == b.GetBool() && a.GetBstr() == b.GetBstr() && a.GetUI1Ref() == b.GetUI1Ref()
        && a.GetDispatch() == b.GetDispatch();
}

TEST(Variant, ChangeTypeCoercesScriptArgumentsAndRefusesWhatDoesNotFit)
{
    using V = com::Variant;
    uint8_t byte = 200;
    // The rows cover the edges: 2147483648 is one past the largest 32-bit value, 255 and 256
    // bracket the byte range, an empty Variant converts to 0 or to empty text, and true converts
    // to -1, not 1.
    const ChangeCase cases[] = {
        { "text to int", V::FromBstr(u" 12 "), com::VT_I4, com::S_OK, V::FromI4(12) },
        { "negative text to int", V::FromBstr(u"-7"), com::VT_I4, com::S_OK, V::FromI4(-7) },
        { "words to int", V::FromBstr(u"12a"), com::VT_I4, com::DISP_E_TYPEMISMATCH, V() },
        { "empty text to int", V::FromBstr(u""), com::VT_I4, com::DISP_E_TYPEMISMATCH, V() },
        { "int beyond 32 bits", V::FromBstr(u"2147483648"), com::VT_I4, com::DISP_E_TYPEMISMATCH, V() },
        { "int to byte, top", V::FromI4(255), com::VT_UI1, com::S_OK, V::FromUI1(255) },
        { "int to byte, above", V::FromI4(256), com::VT_UI1, com::DISP_E_TYPEMISMATCH, V() },
        { "int to byte, below", V::FromI4(-1), com::VT_UI1, com::DISP_E_TYPEMISMATCH, V() },
        { "byte ref to byte", V::FromUI1Ref(&byte), com::VT_UI1, com::S_OK, V::FromUI1(200) },
        { "null byte ref", V::FromUI1Ref(nullptr), com::VT_UI1, com::DISP_E_TYPEMISMATCH, V() },
        { "int to byte ref", V::FromI4(1), com::VT_UI1 | com::VT_BYREF, com::DISP_E_TYPEMISMATCH, V() },
        { "byte ref stays", V::FromUI1Ref(&byte), com::VT_UI1 | com::VT_BYREF, com::S_OK, V::FromUI1Ref(&byte) },
        { "int to text", V::FromI4(-12), com::VT_BSTR, com::S_OK, V::FromBstr(u"-12") },
        { "empty to text", V(), com::VT_BSTR, com::S_OK, V::FromBstr(u"") },
        { "empty to int", V(), com::VT_I4, com::S_OK, V::FromI4(0) },
        { "text true", V::FromBstr(u"True"), com::VT_BOOL, com::S_OK, V::FromBool(true) },
        { "number to bool", V::FromI4(2), com::VT_BOOL, com::S_OK, V::FromBool(true) },
        { "bool to int", V::FromBool(true), com::VT_I4, com::S_OK, V::FromI4(-1) },
        { "text to dispatch", V::FromBstr(u"x"), com::VT_DISPATCH, com::DISP_E_TYPEMISMATCH, V() },
        { "to a record", V::FromI4(1), com::VT_RECORD, com::DISP_E_BADVARTYPE, V() },
    };
    for (const auto& c : cases) {
        com::Variant out;
        // out starts empty for each row, and its value is checked only when the row expects S_OK.
        EXPECT_EQ(com::ChangeType(c.from, c.to, out), c.result) << c.name;
        if (c.result == com::S_OK) {
            EXPECT_TRUE(SameValue(out, c.expected)) << c.name;
        }
    }
}

} // namespace
