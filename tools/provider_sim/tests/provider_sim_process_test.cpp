/*
 * Tests ProviderSimProcess by starting the simulator and talking to it over a plain loopback
 * socket, then checking what the helper reports back. RawConnection sends one HTTP request and
 * reads exactly one answer, and SoapCall builds the SOAP requests it sends. Each test then
 * compares the simulator's record with what was sent: the codes, uploads, orders, portal
 * pre-orders and raw request bytes it logged. The last test covers the control switches, Reset and
 * Stop.
 */
#include "tests/support/provider_sim_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using zelvora::test::ProviderSimProcess;

// A bare socket exchange, so the test does not lean on the helper it checks.
class RawConnection {
public:
    // Each failure is recorded in m_connected rather than thrown. The 30 second receive timeout
    // means a silent server makes recv fail instead of hanging the test.
    explicit RawConnection(int port)
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        timeval timeout { 30, 0 };
        setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        m_connected = connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawConnection() { close(m_fd); }

    // A failed socket() leaves m_fd at -1, so connect fails too and this reports false.
    bool Connected() const { return m_connected; }

    // Sends the request and reads one answer framed by Content-Length.
    std::string Exchange(const std::string& request)
    {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would kill the test. A partial send counts as failure and yields an empty answer.
        if (send(m_fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size()))
            return {};
        std::string answer;
        char buffer[4096];
        for (;;) {
            // The loop returns once the headers have ended and the body is complete. For example,
            // with "\r\n\r\n" found at index 100 and Content-Length 50, it needs at least 100 + 4
            // + 50 = 154 bytes. stoul stops at the "\r" after the digits.
            const auto headEnd = answer.find("\r\n\r\n");
            const auto length = answer.find("Content-Length: ");
            if (headEnd != std::string::npos && length != std::string::npos
                && answer.size() >= headEnd + 4 + std::stoul(answer.substr(length + 16)))
                return answer;
            const ssize_t got = recv(m_fd, buffer, sizeof buffer, 0);
            // On close, error or timeout, whatever has arrived so far is returned, so callers see
            // a short or empty answer rather than an exception.
            if (got <= 0)
                return answer;
            answer.append(buffer, static_cast<std::size_t>(got));
        }
    }

private:
    int m_fd { -1 };
    bool m_connected { false };
};

// Builds a complete SOAP 1.1 POST for the simulator's endpoint. Content-Length is the body's byte
// count, and the quoted SOAPAction names the same operation as the body element. The xsi namespace
// is declared so requests can mark an element as nil.
std::string SoapCall(const ProviderSimProcess& sim, const std::string& operation, const std::string& inner)
{
    const std::string body = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                             "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><"
        + operation + " xmlns=\"http://tempuri.org/\">" + inner + "</" + operation + "></soap:Body></soap:Envelope>";
    return "POST " + sim.EndpointPath() + " HTTP/1.1\r\nHost: " + sim.HostPort() + "\r\nContent-Length: "
        + std::to_string(body.size()) + "\r\nContent-Type: text/xml; charset=utf-8\r\nSOAPAction: \"http://tempuri.org/"
        + operation + "\"\r\n\r\n" + body;
}

TEST(ProviderSimProcess, StartsOnAFreePortAndServesItsServiceDescription)
{
    ProviderSimProcess sim;
    // A port of 0 or less would mean the helper never got the simulator listening.
    ASSERT_GT(sim.Port(), 0);
    EXPECT_EQ(sim.EndpointUrl(), "http://127.0.0.1:" + std::to_string(sim.Port()) + "/Brisvane/MMSService.asmx");
    RawConnection conn(sim.Port());
    ASSERT_TRUE(conn.Connected());
    const std::string answer
        = conn.Exchange("GET " + sim.EndpointPath() + "?WSDL HTTP/1.1\r\nHost: " + sim.HostPort() + "\r\n\r\n");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer.substr(0, 200);
    EXPECT_NE(answer.find("<wsdl:definitions"), std::string::npos);
    EXPECT_NE(answer.find("soapAction=\"http://tempuri.org/AdvanceUpLoadFile\""), std::string::npos);
    // The description must advertise the very URL the simulator is serving, with its chosen port.
    EXPECT_NE(answer.find("location=\"" + sim.EndpointUrl() + "\""), std::string::npos);
}

TEST(ProviderSimProcess, ReportsWhatTheServiceRecorded)
{
    // The fixed code makes the SMS code predictable, so the later upload and order can quote it as
    // their password.
    ProviderSimProcess sim({ "--fixed-code", "246810" });
    RawConnection conn(sim.Port());
    const std::string codeRequest = SoapCall(sim, "SendConfirmCode", "<mobile>13800138000</mobile>");
    EXPECT_NE(conn.Exchange(codeRequest).find("<bResult>true</bResult>"), std::string::npos);
    const std::string piece = conn.Exchange(SoapCall(sim, "AdvanceUpLoadFile",
        "<file><szContent>aGVsbG8=</szContent><smStyle>JPEG</smStyle><strSender>13800138000</strSender>"
        "<strPassword>246810</strPassword><beginPos>0</beginPos><ID></ID></file>"));
    // The upload answer carries the new upload's id inside strMsg, and SendColorPic then refers to
    // that id as its strSerial.
    const auto idStart = piece.find("<strMsg>") + 8;
    const std::string uploadId = piece.substr(idStart, piece.find("</strMsg>") - idStart);
    conn.Exchange(SoapCall(sim, "SendColorPic",
        "<arg><strSender>13800138000</strSender><iCooperationID>7</iCooperationID><strReciever>13800138000"
        "</strReciever><strPassword>246810</strPassword><strSerial>"
            + uploadId + "</strSerial><strSerialNO xsi:nil=\"1\"/></arg>"));

    EXPECT_EQ(sim.SmsCode("13800138000"), "246810");
    EXPECT_EQ(sim.SmsCode("13900139000"), std::nullopt);
    EXPECT_EQ(sim.UploadedFile(uploadId), "hello");
    // The stored request is compared byte for byte with what was sent, headers included.
    EXPECT_EQ(sim.RequestBytes(0), codeRequest);
    EXPECT_EQ(sim.RequestBytes(-1, "SendConfirmCode"), codeRequest);
    const auto calls = sim.Calls();
    // Exactly three calls are expected: the code request, the upload and the order, in that order.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].name, "AdvanceUpLoadFile");
    EXPECT_EQ(calls[1].note, "true");
    // All three requests went over the one RawConnection, so the simulator must have kept the
    // connection open and tagged them alike.
    EXPECT_EQ(calls[0].connection, calls[2].connection);
    EXPECT_EQ(calls[2].target, sim.EndpointPath());
    const auto uploads = sim.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].size, 5u);
    EXPECT_EQ(uploads[0].style, "JPEG");
    const auto orders = sim.Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
    EXPECT_EQ(orders[0].cooperationId, 7);
    EXPECT_EQ(orders[0].serial, uploadId);
    EXPECT_EQ(orders[0].serialNo, std::nullopt);
    EXPECT_NE(sim.Log().find("SMS to 13800138000: "), std::string::npos);
}

TEST(ProviderSimProcess, ReportsPortalPreOrders)
{
    ProviderSimProcess sim({ "--fixed-portal-code", "135790" });
    const auto page = sim.Get("/pressoorder?msisdn=13800138000&SeqNo=42");
    ASSERT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("action=\"/sso/login?"), std::string::npos);
    EXPECT_EQ(sim.PortalPassword("13800138000"), "135790");
    // The portal password is recorded apart from SMS codes, so the same number has no SMS code
    // here.
    EXPECT_EQ(sim.SmsCode("13800138000"), std::nullopt);
    const auto preOrders = sim.PreOrders();
    ASSERT_EQ(preOrders.size(), 1u);
    EXPECT_EQ(preOrders[0].msisdn, "13800138000");
    EXPECT_EQ(preOrders[0].seqNo, "42");
    EXPECT_EQ(preOrders[0].password, "135790");
    EXPECT_FALSE(preOrders[0].signedOn);
    EXPECT_EQ(sim.Calls().at(0).name, "pressoorder");
}

TEST(ProviderSimProcess, SwitchesAreCheckedAndReset)
{
    ProviderSimProcess sim;
    // An unknown fault name must be refused rather than ignored.
    EXPECT_FALSE(sim.Control(R"({"fault":"explode"})"));
    ASSERT_TRUE(sim.Control(R"({"fault":"soap"})"));
    RawConnection conn(sim.Port());
    EXPECT_EQ(conn.Exchange(SoapCall(sim, "GetSeqNO", "")).rfind("HTTP/1.1 500 ", 0), 0u);
    // Reset clears the fault switch and the call record, so only the second GetSeqNO is counted
    // afterwards.
    ASSERT_TRUE(sim.Reset());
    const std::string second = conn.Exchange(SoapCall(sim, "GetSeqNO", ""));
    EXPECT_EQ(second.rfind("HTTP/1.1 200 ", 0), 0u) << second;
    EXPECT_EQ(sim.Calls().size(), 1u);
    sim.Stop();
    // After Stop nothing answers, and Get reports that with status 0.
    EXPECT_EQ(sim.Get("/_sim/status").status, 0);
}

} // namespace
