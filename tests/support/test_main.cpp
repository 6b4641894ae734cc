/*
 * Test entry point: gives the process its private environment before gtest reads its arguments.
 */
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    zelvora::test::SetUpPrivateEnvironment();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
