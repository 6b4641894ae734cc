/*
 * Tests how a file reference selects a send mode. PlanSend strips quotes from the URI, asks the
 * provider simulator for the graph or the audio mode depending on whether the file is a picture,
 * and keeps the cooperation id only in some modes. A second test checks SendModeFromText, which
 * maps the service's reply text to a SendMode.
 */
#include "sender/logic/send_mode.h"
#include "sender/logic/tests/sim_fixture.h"

#include <gtest/gtest.h>

namespace zelvora::sender {
namespace {

class SendModeTest : public test::SimulatorTest { };

TEST_F(SendModeTest, AsksTheModeOfTheFileKindAndAppliesTheCooperationId)
{
    // For each case the fields are the simulator switches, the URI and cooperation id passed in,
    // and the expected plan. The id is parsed like atoi ("7x" gives 7, "abc" gives 0) and kept
    // only for modes 1 and 2. Modes 3 and 4 leave it nullopt, as do unknown modes, a blank-padded
    // mode and a SOAP fault, which all give SendMode::None.
    const struct {
        const char* what;
        std::string switches;
        std::string uri;
        std::optional<std::string> cooperationId;
        std::string fileReference;
        SendMode mode;
        std::string query;
        std::optional<int32_t> appliedId;
    } cases[] = {
        { "quoted picture, mode 1", R"({"graph_mode":"1"})", "\"/tmp/a.JPEG\"", "12", "/tmp/a.JPEG",
            SendMode::ConfirmCode, "GetGraphSendMode", 12 },
        { "bmp is a picture", R"({"graph_mode":"2"})", "/tmp/a.bmp", "7x", "/tmp/a.bmp", SendMode::PortalSSO,
            "GetGraphSendMode", 7 },
        { "sound, mode 3 keeps the configured id", R"({"audio_mode":"3"})", "/tmp/a.amr", "12", "/tmp/a.amr",
            SendMode::PortalHX, "GetAudioSendMode", std::nullopt },
        { "sound, mode 4", R"({"audio_mode":"4"})", "/tmp/a.3gp", "12", "/tmp/a.3gp", SendMode::PortalMMS,
            "GetAudioSendMode", std::nullopt },
        { "SendMMS has no id", R"({"graph_mode":"1"})", "/tmp/a.png", std::nullopt, "/tmp/a.png",
            SendMode::ConfirmCode, "GetGraphSendMode", std::nullopt },
        { "not a number", R"({"graph_mode":"1"})", "/tmp/a.png", "abc", "/tmp/a.png", SendMode::ConfirmCode,
            "GetGraphSendMode", 0 },
        { "mode 5", R"({"graph_mode":"5"})", "/tmp/a.jpg", "12", "/tmp/a.jpg", SendMode::None,
            "GetGraphSendMode", std::nullopt },
        { "empty mode", R"({"audio_mode":""})", "/tmp/a.mp3", "12", "/tmp/a.mp3", SendMode::None,
            "GetAudioSendMode", std::nullopt },
        { "mode with a blank", R"({"graph_mode":"1 "})", "/tmp/a.jpg", "12", "/tmp/a.jpg", SendMode::None,
            "GetGraphSendMode", std::nullopt },
        { "fault", R"({"fault":"soap"})", "/tmp/a.jpg", "12", "/tmp/a.jpg", SendMode::None,
            "GetGraphSendMode", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting before each case makes Calls() hold only this case's requests. Exactly one
        // mode query is expected whatever the outcome.
        ASSERT_TRUE(s_sim->Reset());
        ASSERT_TRUE(s_sim->Control(c.switches));
        webservice::MMSService service;
        service.SetUrl(s_sim->EndpointUrl());
        const SendPlan plan = PlanSend(c.uri, c.cooperationId, service);
        EXPECT_EQ(plan.fileReference, c.fileReference);
        EXPECT_EQ(plan.mode, c.mode);
        EXPECT_EQ(plan.cooperationId, c.appliedId);
        const auto calls = s_sim->Calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, c.query);
    }
}

TEST(SendModeText, OnlyTheFourDigitsNameAMode)
{
    EXPECT_EQ(SendModeFromText("1"), SendMode::ConfirmCode);
    EXPECT_EQ(SendModeFromText("2"), SendMode::PortalSSO);
    EXPECT_EQ(SendModeFromText("3"), SendMode::PortalHX);
    EXPECT_EQ(SendModeFromText("4"), SendMode::PortalMMS);
    // Only the exact single characters 1 to 4 count. An empty string, a leading zero, a trailing
    // newline or a non-ASCII character gives None.
    for (const char* text : { "", "0", "5", "01", "1\n", "一" })
        EXPECT_EQ(SendModeFromText(text), SendMode::None) << text;
}

} // namespace
} // namespace zelvora::sender
