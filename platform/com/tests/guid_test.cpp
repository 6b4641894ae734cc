/*
 * Tests the GUID text helpers. ParseGuid accepts only the braced form with 32 hex digits in either
 * case. FormatGuid writes that form in upper case, and MakeGuid yields at compile time the same
 * value ParseGuid gives at run time. Comparison and ordering go by value.
 */
#include "platform/com/guid.h"

#include <gtest/gtest.h>

namespace com = zelvora::platform::com;

namespace {

TEST(Guid, ParsesTheBracedFormAndFormatsItInUpperCase)
{
    auto guid = com::ParseGuid("{a07835f5-d03c-4f96-8293-27addebf4524}");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->Data1, 0xA07835F5u);
    EXPECT_EQ(guid->Data2, 0xD03Cu);
    EXPECT_EQ(guid->Data3, 0x4F96u);
    // Data4 starts with the first group after the third dash, so "8293" gives 0x82 for the first
    // byte.
    EXPECT_EQ(guid->Data4[0], 0x82);
    EXPECT_EQ(guid->Data4[7], 0x24);
    EXPECT_EQ(com::FormatGuid(*guid), "{A07835F5-D03C-4F96-8293-27ADDEBF4524}");
}

TEST(Guid, CompileTimeLiteralEqualsTheParsedText)
{
    constexpr com::CLSID kClsid = com::MakeGuid("{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}");
    EXPECT_EQ(kClsid, *com::ParseGuid("{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}"));
    EXPECT_NE(kClsid, com::GUID_NULL);
    EXPECT_EQ(com::FormatGuid(com::GUID_NULL), "{00000000-0000-0000-0000-000000000000}");
}

// Each case breaks exactly one rule, such as braces, digit count, dash placement, hex digits, a
// space, a sign or leading white space.
TEST(Guid, RefusesEveryOtherForm)
{
    const char* cases[] = {
        "",
        "A07835F5-D03C-4F96-8293-27ADDEBF4524", // no braces
        "{A07835F5-D03C-4F96-8293-27ADDEBF4524", // no closing brace
        "{A07835F5-D03C-4F96-8293-27ADDEBF45245}", // one digit too many
        "{A07835F5-D03C-4F96-8293-27ADDEBF452}", // one digit too few
        "{A07835F5-D03C-4F96-829327ADDEBF4524-}", // dash misplaced
        "{A07835F5-D03C-4F96-8293-27ADDEBF452G}", // not hex
        "{A07835F5 D03C-4F96-8293-27ADDEBF4524}",
        "{+7835F5-D03C-4F96-8293-27ADDEBF4524}",
        " {A07835F5-D03C-4F96-8293-27ADDEBF4524}",
    };
    for (const char* text : cases)
        EXPECT_FALSE(com::ParseGuid(text)) << text;
}

TEST(Guid, OrdersAndComparesByValue)
{
    auto a = *com::ParseGuid("{00000001-0000-0000-0000-000000000000}");
    auto b = *com::ParseGuid("{00000000-0000-0000-0000-000000000001}");
    // Data1 is compared before Data4, so b, whose Data1 is 0, sorts before a even though b's last
    // byte is 1.
    EXPECT_LT(b, a);
    EXPECT_NE(a, b);
}

} // namespace
