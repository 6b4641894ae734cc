#pragma once

// One provider simulator per test suite, reset to its start-up switches before each test.

#include "tests/support/provider_sim_process.h"

#include <gtest/gtest.h>

namespace zelvora::sender::test {

class SimulatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_sim = new zelvora::test::ProviderSimProcess(); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_sim->Reset()); }

    static inline zelvora::test::ProviderSimProcess* s_sim = nullptr;
};

} // namespace zelvora::sender::test
