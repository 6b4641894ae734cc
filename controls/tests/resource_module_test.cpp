/*
 * Checks ResourceModule against bitmaps built into the test's Qt resources and against a fixture
 * folder. It covers the path under the resource prefix, a loaded 4 x 3 picture, and null images
 * for a missing id, an unknown prefix, a missing icon and a file that is not a valid bitmap.
 */
#include "controls/resource_module.h"
#include "controls/tests/fixture_bitmaps.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace zelvora::controls;

TEST(ResourceModule, FindsBitmapsUnderTheDeliverablePrefix)
{
    const ResourceModule module(QStringLiteral("ControlsTest"));
    EXPECT_EQ(module.BitmapPath(7), QStringLiteral(":/ControlsTest/7.bmp"));
    const QImage image = module.LoadBitmap(7);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(4, 3));
    EXPECT_EQ(image.pixel(0, 0) | 0xFF000000u, qRgb(255, 0, 255));
    EXPECT_EQ(image.pixel(1, 1) | 0xFF000000u, qRgb(0, 192, 0));
}

TEST(ResourceModule, MissingBitmapGivesNullImage)
{
    EXPECT_TRUE(ResourceModule(QStringLiteral("ControlsTest")).LoadBitmap(8).isNull());
    EXPECT_TRUE(ResourceModule(QStringLiteral("NoSuchDeliverable")).LoadBitmap(7).isNull());
    // Id 7 has a bitmap but no icon, so LoadIcon still gives null.
    EXPECT_TRUE(ResourceModule(QStringLiteral("ControlsTest")).LoadIcon(7).isNull());
}

TEST(ResourceModule, UnreadableBitmapGivesNullImage)
{
    zelvora::controls::test::FixtureModule fixture;
    QFile file(fixture.Module().BitmapPath(3));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("BM this is not a bitmap");
    file.close();
    EXPECT_TRUE(fixture.Module().LoadBitmap(3).isNull());
}
