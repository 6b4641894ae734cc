/*
 * Checks how PhoneList turns the provider's phone records into a maker list, per-maker model lists
 * and an output size for each model. Every list starts with a placeholder entry, and an empty
 * record set still yields that placeholder. Sizes outside the accepted range fall back to 128 x
 * 128, while a model with no record gives no size at all.
 */
#include "picture_composer/phone_list.h"
#include "picture_composer/tests/test_doubles.h"

#include "webservice/text_encoding.h"

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    using Strings = std::vector<std::string>;

    using test::Phone;

    TEST(PhoneList, PlaceholderAloneWhenTheServiceGaveNothing)
    {
        const PhoneList phones;
        // With no records, Records() still holds one entry: the placeholder. Its maker lists the
        // placeholder model, and that model's size is the 128 x 128 fallback.
        ASSERT_EQ(phones.Records().size(), 1u);
        EXPECT_EQ(phones.Makers(), (Strings { "请选择手机厂商" }));
        EXPECT_EQ(phones.ModelsOf("请选择手机厂商"), (Strings { "请选择手机型号" }));
        EXPECT_EQ(phones.OutputSizeFor("请选择手机型号"), (CSize { 128, 128 }));
    }

    TEST(PhoneList, OnlyConsecutiveRepeatsOfAMakerAreDropped)
    {
        const PhoneList phones({ Phone("A", "x", 176, 208), Phone("A", "y", 240, 320),
            Phone("B", "z", 128, 160), Phone("A", "w", 320, 480) });
        // A maker is appended only when it differs from the previous record's maker, so A, A, B, A
        // gives A, B, A after the placeholder, with a repeat that is not adjacent kept.
        EXPECT_EQ(phones.Makers(), (Strings { "请选择手机厂商", "A", "B", "A" }));
        // ModelsOf gathers every record of the maker in record order, even across the interleaved
        // B record.
        EXPECT_EQ(phones.ModelsOf("A"), (Strings { "x", "y", "w" }));
        EXPECT_EQ(phones.ModelsOf("B"), (Strings { "z" }));
        // The comparison is exact.
        EXPECT_EQ(phones.ModelsOf("a"), Strings {});
    }

    TEST(PhoneList, MakersAndModelsInChinese)
    {
        const PhoneList phones({ Phone("诺基亚", "N73", 240, 320), Phone("诺基亚", "6680", 176, 208) });
        EXPECT_EQ(phones.Makers(), (Strings { "请选择手机厂商", "诺基亚" }));
        EXPECT_EQ(phones.ModelsOf("诺基亚"), (Strings { "N73", "6680" }));
    }

    TEST(PhoneList, NullStringsReadAsEmpty)
    {
        webservice::tagMobileStyle nameless;
        nameless.manuf = std::nullopt;
        nameless.name = std::nullopt;
        nameless.width = 100;
        nameless.height = 100;
        // The nameless record has both text fields set to nullopt, so its maker and model read as
        // empty strings.
        const PhoneList phones({ Phone("A", "x", 1, 1), nameless });
        EXPECT_EQ(phones.Makers(), (Strings { "请选择手机厂商", "A", "" }));
        // The empty model name matches the nameless record, which gives back its own 100 x 100.
        EXPECT_EQ(phones.OutputSizeFor(""), (CSize { 100, 100 }));
    }

    TEST(PhoneList, OutputSizeRules)
    {
        const PhoneList phones({ Phone("A", "normal", 176, 208), Phone("A", "zero-width", 0, 208),
            Phone("A", "zero-height", 176, 0), Phone("A", "negative", -240, 320),
            Phone("A", "huge", 100000, 100000), Phone("A", "at-limit", 4096, 1),
            Phone("A", "over-limit", 4097, 320), Phone("A", "shared", 240, 320),
            Phone("B", "shared", 320, 240) });
        // The cases show each side must lie in 1..4096: 4096 x 1 passes, while 4097, 0 and
        // negative sides get 128 x 128. An unknown model yields nullopt rather than the fallback.
        const struct {
            const char* model;
            std::optional<CSize> size;
        } cases[] = {
            { "normal", CSize { 176, 208 } },
            { "zero-width", CSize { 128, 128 } },
            { "zero-height", CSize { 128, 128 } },
            { "negative", CSize { 128, 128 } },
            { "huge", CSize { 128, 128 } },
            { "at-limit", CSize { 4096, 1 } },
            { "over-limit", CSize { 128, 128 } },
            // The maker is not part of the match: the later record wins.
            { "shared", CSize { 320, 240 } },
            { "unknown", std::nullopt },
        };
        for (const auto& c : cases)
            EXPECT_EQ(phones.OutputSizeFor(c.model), c.size) << c.model;
    }

} // namespace
} // namespace zelvora::picture_composer
