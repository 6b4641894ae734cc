#include "platform/system/system.h"

#include <gtest/gtest.h>

namespace zelvora::platform {
namespace {

TEST(PathHelpers, ExtensionAndFileName)
{
    EXPECT_EQ(ExtensionOf("/tmp/a.b/c.jpg"), ".jpg");
    EXPECT_EQ(FileNameOf("/tmp/a.b/c.jpg"), "c.jpg");
}

} // namespace
} // namespace zelvora::platform
