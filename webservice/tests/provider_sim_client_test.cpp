// The client against the provider simulator, which shares no HTTP or SOAP code with it.
#include "tests/support/provider_sim_process.h"
#include "webservice/mms_service.h"
#include "webservice/text_encoding.h"

#include <gtest/gtest.h>

namespace zelvora::webservice {
namespace {

using namespace std::chrono_literals;
using test::ProviderSimProcess;

// Builds options with timeouts of 5000, 5000 and 2000 ms. The 4000 ms delay case in
// FaultsEndCallsWithTheirCodes falls between the 2000 ms entry and the 5000 ms ones.
MMSServiceOptions QuickOptions()
{
    MMSServiceOptions options;
    options.timeouts = { 5000ms, 5000ms, 2000ms };
    return options;
}

class ProviderSim : public testing::Test {
protected:
    // One simulator process serves the whole suite and is deleted in TearDownTestSuite. It starts
    // with the fixed code 246810, which the tests use as the password and expect as the SMS code.
    static void SetUpTestSuite() { s_sim = new ProviderSimProcess({ "--fixed-code", "246810" }); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    // Every test starts after its own Reset, and a failed reset stops that test before its body
    // runs.
    void SetUp() override { ASSERT_TRUE(s_sim->Reset()); }

    // Every request the simulator has seen so far was as the contract wants it.
    void ExpectNoProblems()
    {
        // An empty problems string counts as a conforming request, and the call's name is printed
        // with any failure.
        for (const auto& call : s_sim->Calls())
            EXPECT_EQ(call.problems, "") << call.name;
    }

    static ProviderSimProcess* s_sim;
};

ProviderSimProcess* ProviderSim::s_sim = nullptr;

TEST_F(ProviderSim, ConfirmationCodeUploadAndOrderOnOneConnection)
{
    // The service is built with kDefaultUrl and then pointed at the simulator, so this test also
    // covers SetUrl changing the endpoint before the first call.
    MMSService service(MMSService::kDefaultUrl, QuickOptions());
    service.SetUrl(s_sim->EndpointUrl());
    const std::u16string sender = u"13800138000";

    tagResult mode;
    ASSERT_TRUE(service.GetGraphSendMode(mode)) << SoapErrorName(service.GetLastError());
    EXPECT_EQ(mode.strMsg, u"1");

    tagResult sent;
    ASSERT_TRUE(service.SendConfirmCode(sender, sent));
    EXPECT_TRUE(sent.bResult);
    EXPECT_EQ(s_sim->SmsCode("13800138000"), "246810");
    tagResult checked;
    // A wrong code is checked first and must be refused before the right code is accepted.
    ASSERT_TRUE(service.CheckUser2(sender, u"000000", checked));
    EXPECT_FALSE(checked.bResult);
    ASSERT_TRUE(service.CheckUser2(sender, u"246810", checked));
    EXPECT_TRUE(checked.bResult);

    // 2500 bytes in pieces of 1024, as the uploader sends them.
    std::string file(2500, '\0');
    // Each byte is i*31+7 truncated to char, giving 7, 38 and 69 for the first three. The pieces
    // therefore differ, and a piece stored at the wrong offset fails the comparison below.
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<char>(i * 31 + 7);
    std::u16string uploadId;
    // Offsets 0, 1024 and 2048 give pieces of 1024, 1024 and 452 bytes.
    for (int32_t at = 0; at < static_cast<int32_t>(file.size()); at += 1024) {
        const auto size = std::min<size_t>(1024, file.size() - static_cast<size_t>(at));
        tagAdvanceUpFile piece;
        piece.szContent = std::span(reinterpret_cast<const uint8_t*>(file.data()) + at, size);
        piece.smStyle = MediaStyle::JPEG;
        piece.strSender = sender;
        piece.strPassword = u"246810";
        piece.beginPos = at;
        // The first piece goes out with an empty ID, and later pieces carry the ID returned by the
        // first reply.
        piece.ID = uploadId;
        tagResult stored;
        ASSERT_TRUE(service.AdvanceUpLoadFile(piece, stored)) << SoapErrorName(service.GetLastError());
        ASSERT_TRUE(stored.bResult) << at;
        if (at == 0)
            uploadId = stored.strMsg.value_or(u"");
    }
    ASSERT_FALSE(uploadId.empty());
    // The ID is converted to UTF-8 to look up what the simulator stored, which must equal the
    // whole 2500-byte file.
    EXPECT_EQ(s_sim->UploadedFile(Utf16ToUtf8(uploadId)), file);

    tagColorPic_Send order;
    order.strSender = sender;
    order.strReciever = sender;
    order.strPassword = u"246810";
    order.strSerial = uploadId;
    // A serial number that is present but empty must arrive as an empty string. In
    // NullAndEmptyReachTheServiceApart an unset one arrives as nullopt instead.
    order.strSerialNO = u"";
    tagResult placed;
    ASSERT_TRUE(service.SendColorPic(order, placed));
    EXPECT_TRUE(placed.bResult);
    EXPECT_FALSE(placed.strMsg.value_or(u"").empty());

    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].serialNo, "");
    EXPECT_EQ(orders[0].cooperationId, 0);

    // Every recorded call, from GetGraphSendMode through SendColorPic, must show the first call's
    // connection, so the client kept one connection for all of them.
    const auto calls = s_sim->Calls();
    ASSERT_FALSE(calls.empty());
    for (const auto& call : calls)
        EXPECT_EQ(call.connection, calls.front().connection) << call.name;
    ExpectNoProblems();
}

TEST_F(ProviderSim, NullAndEmptyReachTheServiceApart)
{
    MMSService service(s_sim->EndpointUrl(), QuickOptions());
    ASSERT_TRUE(s_sim->Control(R"({"check_orders": false})"));
    // strSerialNO stays unset while strPassword is set to an empty string. The checks below expect
    // the first as nullopt and an xsi:nil element, and the second as an empty element.
    tagColorPic_Send order;
    order.strSender = u"13800138000";
    order.iCooperationID = 0;
    order.strPassword = u"";
    tagResult placed;
    ASSERT_TRUE(service.SendColorPicSSO(order, placed)) << SoapErrorName(service.GetLastError());
    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].serialNo, std::nullopt);
    EXPECT_EQ(orders[0].password, "");
    EXPECT_EQ(orders[0].cooperationId, 0);
    const auto bytes = s_sim->RequestBytes(-1, "SendColorPicSSO");
    ASSERT_TRUE(bytes);
    // The raw request captured for SendColorPicSSO is searched for these exact elements, so the
    // wire form is checked and not only what the simulator parsed.
    EXPECT_NE(bytes->find("<strSerialNO xsi:nil=\"1\"/>"), std::string::npos);
    EXPECT_NE(bytes->find("<strPassword></strPassword>"), std::string::npos);
    EXPECT_NE(bytes->find("<iCooperationID>0</iCooperationID>"), std::string::npos);
    ExpectNoProblems();
}

TEST_F(ProviderSim, EveryOperationIsUnderstood)
{
    MMSService service(s_sim->EndpointUrl(), QuickOptions());
    ASSERT_TRUE(s_sim->Control(R"({"check_orders": false})"));
    tagResult record;
    NullableString text;
    bool flag = false;
    std::vector<tagMobileStyle> phones;
    const std::vector<uint8_t> bytes = { 1, 2, 3 };
    tagColorPic_Send order;
    order.strSender = u"13800138000";
    tagUpFile whole;
    whole.szContent = bytes;
    tagAdvanceUpFile piece;
    piece.szContent = bytes;
    piece.ID = u"";
    tagMix_Send head;
    const tagMix_Send_Content frames[] = { { u"hi", 1, MediaStyle::TEXT } };
    // The table has one entry per operation, eighteen in all, each run once on the same service
    // with minimal arguments. The lambdas capture by reference, so outputs overwrite the shared
    // record, text, flag and phones.
    const std::pair<const char*, std::function<bool()>> calls[] = {
        { "GetHostName", [&] { return service.GetHostName(u"13800138000", record); } },
        { "SendColorPic", [&] { return service.SendColorPic(order, record); } },
        { "GetGraphSendMode", [&] { return service.GetGraphSendMode(record); } },
        { "Encrypt", [&] { return service.Encrypt(u"abc", 1, text); } },
        { "CheckUser2", [&] { return service.CheckUser2(u"1", u"2", record); } },
        { "UpLoadFile", [&] { return service.UpLoadFile(whole, record); } },
        { "CheckUser", [&] { return service.CheckUser(u"1", std::nullopt, flag); } },
        { "SendMix", [&] { return service.SendMix(head, frames, record); } },
        { "GetConfirmCode", [&] { return service.GetConfirmCode(u"t", record); } },
        { "GetSeqNO", [&] { return service.GetSeqNO(text); } },
        { "GetAudioSendMode", [&] { return service.GetAudioSendMode(record); } },
        { "GetMobileStyle", [&] { return service.GetMobileStyle(phones); } },
        { "SendColorPicMMS", [&] { return service.SendColorPicMMS(order, record); } },
        { "GetSendMode", [&] { return service.GetSendMode(record); } },
        { "AdvanceUpLoadFile", [&] { return service.AdvanceUpLoadFile(piece, record); } },
        { "SendConfirmCode", [&] { return service.SendConfirmCode(u"13800138000", record); } },
        { "SendColorPicHX", [&] { return service.SendColorPicHX(order, record); } },
        { "SendColorPicSSO", [&] { return service.SendColorPicSSO(order, record); } },
    };
    // EXPECT rather than ASSERT lets every operation run even after one fails, and each failure
    // names the operation and its SoapError.
    for (const auto& [name, call] : calls)
        EXPECT_TRUE(call()) << name << ": " << SoapErrorName(service.GetLastError());
    // GetMobileStyle is the only entry that fills phones, so this checks that its list came back.
    EXPECT_FALSE(phones.empty());
    ExpectNoProblems();
}

TEST_F(ProviderSim, FramingsAndConnectionChoices)
{
    const char* switches[] = {
        R"({"framing": "chunked", "chunk_size": 7, "trailer": true})",
        R"({"framing": "close"})",
        R"({"connection": "close"})",
        R"({"connection": "none"})",
        R"({"drop_after_response": true})",
        R"({"body_delay_ms": 50})",
    };
    // Each setting gets a freshly reset simulator and a new service, so settings never combine.
    // Three calls in a row check that the client still gets answers however the previous response
    // ended.
    for (const char* change : switches) {
        ASSERT_TRUE(s_sim->Reset());
        ASSERT_TRUE(s_sim->Control(change)) << change;
        MMSService service(s_sim->EndpointUrl(), QuickOptions());
        for (int i = 0; i < 3; ++i) {
            std::vector<tagMobileStyle> phones;
            ASSERT_TRUE(service.GetMobileStyle(phones)) << change << ": " << SoapErrorName(service.GetLastError());
            EXPECT_FALSE(phones.empty()) << change;
        }
    }
}

TEST_F(ProviderSim, FaultsEndCallsWithTheirCodes)
{
    // Each simulator setting is paired with the SoapError the call must end with, and Success also
    // means the call must return true.
    const std::pair<const char*, SoapError> cases[] = {
        { R"({"fault": "soap"})", SoapError::SoapFault },
        { R"({"fault": "html500"})", SoapError::FaultParseError },
        { R"({"fault": "close"})", SoapError::SendError },
        { R"({"fault": "close_mid_body"})", SoapError::ReadError },
        { R"({"fault": "wrong_response"})", SoapError::ParseError },
        { R"({"fault": "malformed"})", SoapError::ParseError },
        { R"({"fault": "status:404"})", SoapError::ServerError },
        { R"({"fault": "status:202"})", SoapError::Success },
        { R"({"fault": "redirect", "fault_times": 1})", SoapError::Success },
        { R"({"delay_ms": 4000})", SoapError::SendError },
    };
    for (const auto& [change, expected] : cases) {
        ASSERT_TRUE(s_sim->Reset());
        ASSERT_TRUE(s_sim->Control(change)) << change;
        MMSService service(s_sim->EndpointUrl(), QuickOptions());
        tagResult result;
        // This sentinel shows whether the call wrote to the result.
        result.strMsg = u"untouched";
        EXPECT_EQ(service.GetAudioSendMode(result), expected == SoapError::Success) << change;
        EXPECT_EQ(service.GetLastError(), expected) << change;
        // Failed calls must leave the result alone. So must the 202 case, which returns true yet
        // leaves strMsg as it was; the redirect case is not checked here.
        if (expected != SoapError::Success || std::string(change).find("202") != std::string::npos) {
            EXPECT_EQ(result.strMsg, u"untouched") << change;
        }
    }
}

} // namespace
} // namespace zelvora::webservice
