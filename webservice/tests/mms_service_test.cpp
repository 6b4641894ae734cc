#include "webservice/mms_service.h"
#include "webservice/text_encoding.h"
#include "webservice/tests/scripted_server.h"
#include "webservice/tests/soap_fixtures.h"

#include <gtest/gtest.h>

#include <functional>

namespace zelvora::webservice {
namespace {

using namespace std::chrono_literals;
using test::Envelope;
using test::FaultEnvelope;
using test::HttpAnswer;
using test::ResultEnvelope;
using test::ScriptedServer;
using Then = test::Reply::Then;

// The fixed start of every request body: the envelope with its four namespace declarations and the
// opening soap:Body, before the operation element.
const std::string kEnvelopeHead = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                                  "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                  "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                  "xmlns:soapenc=\"http://schemas.xmlsoap.org/soap/encoding/\"><soap:Body>";

// Short timeouts, so the Stall cases end within a few seconds.
MMSServiceOptions QuickOptions()
{
    MMSServiceOptions options;
    options.timeouts = { 5000ms, 5000ms, 1000ms };
    return options;
}

// A 200 answer whose tagResult carries `ok` and `message`. `message` is inserted unescaped, so it
// must already be valid XML text.
std::string RecordAnswer(const std::string& operation, bool ok, const std::string& message)
{
    return HttpAnswer(200,
        ResultEnvelope(operation, std::string("<bResult>") + (ok ? "true" : "false") + "</bResult><strMsg>" + message + "</strMsg>"));
}

// The request body is everything after the blank line that ends the head.
std::string BodyOf(const std::string& request)
{
    return request.substr(request.find("\r\n\r\n") + 4);
}

// The URL's query stays in the request line while its fragment is dropped. The header set and
// order, the User-Agent, and Host with its port are compared byte for byte, and Content-Length is
// the body's size in bytes.
TEST(MMSService, WritesTheRequestByteForByte)
{
    ScriptedServer server;
    server.Add(HttpAnswer(200, ResultEnvelope("GetSeqNO", "77")));
    MMSService service(server.Url("/Brisvane/MMSService.asmx?wsdl=0#frag"), QuickOptions());
    NullableString seq;
    ASSERT_TRUE(service.GetSeqNO(seq)) << SoapErrorName(service.GetLastError());
    EXPECT_EQ(seq, u"77");

    const std::string body = kEnvelopeHead + "<GetSeqNO xmlns=\"http://tempuri.org/\"></GetSeqNO></soap:Body></soap:Envelope>";
    const std::string expected = "POST /Brisvane/MMSService.asmx?wsdl=0 HTTP/1.1\r\n"
                                 "Host: 127.0.0.1:"
        + std::to_string(server.Port())
        + "\r\n"
          "Content-Length: "
        + std::to_string(body.size())
        + "\r\n"
          "Content-Type: text/xml; charset=utf-8\r\n"
          "SOAPAction: \"http://tempuri.org/GetSeqNO\"\r\n"
          "Accept: text/xml\r\n"
          "User-Agent: Microsoft-ATL-Native/7.00\r\n"
          "\r\n"
        + body;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0], expected);
}

TEST(MMSService, HostHeaderLeavesOutPortEighty)
{
    // Port 80 is left out of Host whatever the case of the scheme. An empty path becomes "/" and a
    // bare query keeps its '?'. A bracketed IPv6 literal keeps its brackets and port.
    const std::pair<std::string, std::string> cases[] = {
        { "http://svc.example/a.asmx", "POST /a.asmx HTTP/1.1\r\nHost: svc.example\r\n" },
        { "HTTP://svc.example:80/a.asmx", "POST /a.asmx HTTP/1.1\r\nHost: svc.example\r\n" },
        { "http://svc.example:8080", "POST / HTTP/1.1\r\nHost: svc.example:8080\r\n" },
        { "http://[::1]:81?q", "POST /?q HTTP/1.1\r\nHost: [::1]:81\r\n" },
    };
    for (const auto& [url, lines] : cases) {
        const auto endpoint = ParseEndpoint(url);
        ASSERT_TRUE(endpoint) << url;
        // Only the request line and Host are compared; the rest of the head depends on the other
        // two arguments.
        EXPECT_EQ(BuildRequestHead(*endpoint, "x", 0).substr(0, lines.size()), lines);
    }
    // Refused: user info, port 0, a non-numeric port, an empty host, another scheme, a space in
    // the host and an unclosed bracket.
    for (const char* bad : { "http://user@host/", "http://host:0/", "http://host:x/", "http://:80/", "ftp://host/",
             "http://ho st/", "http://[::1/" })
        EXPECT_EQ(ParseEndpoint(bad), std::nullopt) << bad;
}

// Every operation: its SOAPAction, its parameters in wire order, and its result.
struct OperationCase {
    std::string name;
    std::string parameters; // the operation element's content
    std::string result; // the result element's content in the answer
    std::function<bool(MMSService&)> call; // makes the call and checks the result
};

// Eighteen cases, one per operation, chosen so that together they exercise nil versus empty
// strings, escaping both ways, nested records, arrays of records, binary content and a non-ASCII
// character.
std::vector<OperationCase> OperationCases()
{
    // Static, so the capture-free lambdas below can copy it into tagUpFile and tagAdvanceUpFile.
    static const std::vector<uint8_t> bytes = { 'a', 'b', 'c', 'd' };
    tagColorPic_Send order;
    order.strSender = u"13800000001";
    order.iCooperationID = 0;
    order.strReciever = u"13800000002";
    order.strPassword = u"9999";
    order.strSerial = u"U1";
    // strSerialNO is left unset, so the record writes it as an xsi:nil element.
    const std::string orderXml = "<arg><strSender>13800000001</strSender><iCooperationID>0</iCooperationID>"
                                 "<strReciever>13800000002</strReciever><strPassword>9999</strPassword>"
                                 "<strSerial>U1</strSerial><strSerialNO xsi:nil=\"1\"/></arg>";
    const std::string ok = "<bResult>true</bResult><strMsg>done</strMsg>";
    // Wraps a call that fills a tagResult. It passes only when the call returns true with bResult
    // set and strMsg equal to "done", the values in `ok`.
    const auto record = [](std::function<bool(MMSService&, tagResult&)> call) {
        return [call](MMSService& s) {
            tagResult result;
            return call(s, result) && result.bResult && result.strMsg == u"done";
        };
    };
    std::vector<OperationCase> cases = {
        { "GetHostName", "<mobile>13800000001</mobile>", ok,
            record([](MMSService& s, tagResult& r) { return s.GetHostName(u"13800000001", r); }) },
        { "SendColorPic", orderXml, ok, record([order](MMSService& s, tagResult& r) { return s.SendColorPic(order, r); }) },
        { "GetGraphSendMode", "", ok, record([](MMSService& s, tagResult& r) { return s.GetGraphSendMode(r); }) },
        { "Encrypt", "<str>a&lt;b</str><direct>-3</direct>", "x&amp;y",
            [](MMSService& s) {
                NullableString out;
                // The '<' parameter goes out as &lt;, the result's &amp; comes back as '&', and -3
                // checks that a negative integer is written as is.
                return s.Encrypt(u"a<b", -3, out) && out == u"x&y";
            } },
        { "CheckUser2", "<mobil>13800000001</mobil><password></password>", ok,
            record([](MMSService& s, tagResult& r) { return s.CheckUser2(u"13800000001", u"", r); }) },
        { "UpLoadFile",
            "<file><szContent>YWJjZA==</szContent><smStyle>TGP</smStyle><strSender xsi:nil=\"1\"/>"
            "<strPassword>p</strPassword></file>",
            ok,
            record([](MMSService& s, tagResult& r) {
                tagUpFile file;
                file.szContent = bytes;
                file.smStyle = MediaStyle::TGP;
                file.strPassword = u"p";
                return s.UpLoadFile(file, r);
            }) },
        { "CheckUser", "<mobil xsi:nil=\"1\"/><password xsi:nil=\"1\"/>", "true",
            [](MMSService& s) {
                bool out = false;
                // Null strings go out as self-closing xsi:nil elements, unlike CheckUser2's empty
                // password, which is written as an empty element pair.
                return s.CheckUser(std::nullopt, std::nullopt, out) && out;
            } },
        { "SendMix",
            "<head><strSender>1</strSender><iCooperationID>7</iCooperationID><strReciever xsi:nil=\"1\"/>"
            "<strPassword xsi:nil=\"1\"/><strMobileID>m</strMobileID></head><content><tagMix_Send_Content>"
            "<strContent>c1</strContent><iFrame>1</iFrame><smStyle>GIF</smStyle></tagMix_Send_Content>"
            "<tagMix_Send_Content><strContent xsi:nil=\"1\"/><iFrame>2</iFrame><smStyle>TEXT</smStyle>"
            "</tagMix_Send_Content></content>",
            ok,
            record([](MMSService& s, tagResult& r) {
                tagMix_Send head;
                head.strSender = u"1";
                head.iCooperationID = 7;
                head.strMobileID = u"m";
                std::vector<tagMix_Send_Content> frames(2);
                frames[0] = { u"c1", 1, MediaStyle::GIF };
                // A null strContent inside an array item is written as nil, just like a top-level
                // field. Each item is named tagMix_Send_Content inside content.
                frames[1] = { std::nullopt, 2, MediaStyle::TEXT };
                return s.SendMix(head, frames, r);
            }) },
        { "GetConfirmCode", "<tempCode>t</tempCode>", ok,
            record([](MMSService& s, tagResult& r) { return s.GetConfirmCode(u"t", r); }) },
        { "GetSeqNO", "", "42",
            [](MMSService& s) {
                NullableString out;
                return s.GetSeqNO(out) && out == u"42";
            } },
        { "GetAudioSendMode", "", ok, record([](MMSService& s, tagResult& r) { return s.GetAudioSendMode(r); }) },
        { "GetMobileStyle", "",
            "<tagMobileStyle><manuf>N</manuf><name>6600</name><mediaType>j</mediaType><width>176</width>"
            "<height>208</height></tagMobileStyle>",
            [](MMSService& s) {
                std::vector<tagMobileStyle> out;
                return s.GetMobileStyle(out) && out.size() == 1 && out[0].manuf == u"N" && out[0].width == 176
                    && out[0].height == 208;
            } },
        { "SendColorPicMMS", orderXml, ok,
            record([order](MMSService& s, tagResult& r) { return s.SendColorPicMMS(order, r); }) },
        { "GetSendMode", "", ok, record([](MMSService& s, tagResult& r) { return s.GetSendMode(r); }) },
        { "AdvanceUpLoadFile",
            "<file><szContent>YWJjZA==</szContent><smStyle>ARM</smStyle><strSender>1</strSender>"
            "<strPassword>2</strPassword><beginPos>1024</beginPos><ID>U1</ID></file>",
            ok,
            record([](MMSService& s, tagResult& r) {
                tagAdvanceUpFile piece;
                piece.szContent = bytes;
                piece.smStyle = MediaStyle::ARM;
                piece.strSender = u"1";
                piece.strPassword = u"2";
                piece.beginPos = 1024;
                piece.ID = u"U1";
                return s.AdvanceUpLoadFile(piece, r);
            }) },
        { "SendConfirmCode", "<mobile>\xE4\xB8\xAD</mobile>", ok,
            record([](MMSService& s, tagResult& r) { return s.SendConfirmCode(u"\u4E2D", r); }) },
        { "SendColorPicHX", orderXml, ok,
            record([order](MMSService& s, tagResult& r) { return s.SendColorPicHX(order, r); }) },
        { "SendColorPicSSO", orderXml, ok,
            record([order](MMSService& s, tagResult& r) { return s.SendColorPicSSO(order, r); }) },
    };
    // The escaped form of the one non-ASCII parameter above.
    cases[15].parameters = "<mobile>&#x4E2D;</mobile>";
    return cases;
}

TEST(MMSService, EveryOperationSendsItsParametersAndReadsItsResult)
{
    const auto cases = OperationCases();
    // Guards the operation count and the index 15 used above for SendConfirmCode.
    ASSERT_EQ(cases.size(), 18u);
    ScriptedServer server;
    // One service makes all eighteen calls, so the connection kept after each answer is reused by
    // the next call.
    MMSService service(server.Url(), QuickOptions());
    for (const auto& c : cases) {
        server.Add(HttpAnswer(200, ResultEnvelope(c.name, c.result)));
        EXPECT_TRUE(c.call(service)) << c.name << ": " << SoapErrorName(service.GetLastError());
        const auto request = server.Requests().back();
        // SOAPAction is the service namespace followed by the operation name, in quotes.
        EXPECT_NE(request.find("\r\nSOAPAction: \"http://tempuri.org/" + c.name + "\"\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(BodyOf(request),
            kEnvelopeHead + "<" + c.name + " xmlns=\"http://tempuri.org/\">" + c.parameters + "</" + c.name
                + "></soap:Body></soap:Envelope>");
    }
    EXPECT_EQ(server.Connections(), 1); // one kept connection for all eighteen
}

// How each kind of answer ends a call.
struct AnswerCase {
    std::string what;
    std::vector<test::Reply> replies;
    SoapError expected;
};

// Errors follow where the exchange broke. A head that cannot be read or is not HTTP gives
// SendError. A body that ends early, stalls, has bad chunking or conflicting lengths gives
// ReadError. A 200 body that is not this response gives ParseError, a 500 without a readable fault
// gives FaultParseError, and other final statuses give ServerError.
TEST(MMSService, AnswersEndTheCallWithTheirErrorCodes)
{
    const std::string ok = ResultEnvelope("GetHostName", "<bResult>true</bResult><strMsg>done</strMsg>");
    const std::string okHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n";
    const std::string chunked = okHead + "Transfer-Encoding: chunked\r\n\r\n";
    std::string wrongNamespace = ok;
    // Replaces the first "tempuri.org/" (12 characters), which moves the response element into
    // another namespace.
    wrongNamespace.replace(wrongNamespace.find("tempuri.org/"), 12, "tempuri.org/x");
    const std::vector<AnswerCase> cases = {
        { "content length", { { HttpAnswer(200, ok) } }, SoapError::Success },
        { "chunked with extensions and trailers",
            { { chunked + "10;name=v\r\n" + ok.substr(0, 16) + "\r\n" + [&] {
                  char size[16];
                  // The first chunk, "10", is 16 bytes; this is the size of the rest in upper-case
                  // hex. Example: a 300-byte envelope leaves 284 bytes, written "11C".
                  std::snprintf(size, sizeof size, "%zX", ok.size() - 16);
                  return std::string(size);
              }() + "\r\n" + ok.substr(16) + "\r\n0\r\nX-Trailer: 1\r\nY: 2\r\n\r\n" } },
            SoapError::Success },
        { "until close", { { okHead + "\r\n" + ok, Then::Close } }, SoapError::Success },
        { "HTTP/1.0 until close", { { "HTTP/1.0 200 OK\r\n\r\n" + ok, Then::Close } }, SoapError::Success },
        { "interim answers first", { { "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\nX: y\r\n\r\n" + HttpAnswer(200, ok) } },
            SoapError::Success },
        { "byte-order mark", { { HttpAnswer(200, "\xEF\xBB\xBF" + ok) } }, SoapError::Success },
        { "accepted", { { HttpAnswer(202, "") } }, SoapError::Success },
        { "not found", { { HttpAnswer(404, "<html/>") } }, SoapError::ServerError },
        { "no content", { { "HTTP/1.1 204 No Content\r\n\r\n" } }, SoapError::ServerError },
        { "redirect without location", { { HttpAnswer(302, "") } }, SoapError::ServerError },
        { "fault", { { HttpAnswer(500, FaultEnvelope("soap:Server", "busy")) } }, SoapError::SoapFault },
        { "500 without a fault", { { HttpAnswer(500, "Internal Server Error") } }, SoapError::FaultParseError },
        { "500 with an empty body", { { HttpAnswer(500, "") } }, SoapError::FaultParseError },
        { "500 cut short", { { HttpAnswer(500, FaultEnvelope("soap:Server", "busy")).substr(0, 200), Then::Close } },
            SoapError::FaultParseError },
        { "not xml", { { HttpAnswer(200, "hello") } }, SoapError::ParseError },
        { "wrong namespace", { { HttpAnswer(200, wrongNamespace) } }, SoapError::ParseError },
        { "fault with status 200", { { HttpAnswer(200, FaultEnvelope("soap:Server", "busy")) } }, SoapError::ParseError },
        { "cut short", { { HttpAnswer(200, ok).substr(0, 300), Then::Close } }, SoapError::ReadError },
        { "chunked cut short", { { chunked + "FFFF\r\n" + ok, Then::Close } }, SoapError::ReadError },
        { "chunk size is not hex", { { chunked + "zz\r\n" + ok + "\r\n0\r\n\r\n" } }, SoapError::ReadError },
        { "stall in the body", { { HttpAnswer(200, ok).substr(0, 300), Then::Stall } }, SoapError::ReadError },
        { "lengths disagree", { { okHead + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n12345" } }, SoapError::ReadError },
        { "stall before the answer", { { "", Then::Stall } }, SoapError::SendError },
        { "hang up before the answer", { { "", Then::Close } }, SoapError::SendError },
        { "not http", { { "SSH-2.0-OpenSSH\r\n\r\n", Then::Close } }, SoapError::SendError },
        { "switching protocols", { { "HTTP/1.1 101 Switching\r\n\r\n" } }, SoapError::SendError },
        { "head cut short", { { "HTTP/1.1 200 OK\r\nContent-Le", Then::Close } }, SoapError::SendError },
        { "folded header", { { "HTTP/1.1 200 OK\r\nX: a\r\n  b\r\n\r\n" } }, SoapError::SendError },
        { "redirected too often",
            { { HttpAnswer(302, "", "Location: /a\r\n") }, { HttpAnswer(302, "", "Location: /b\r\n") },
                { HttpAnswer(302, "", "Location: /c\r\n") }, { HttpAnswer(302, "", "Location: /d\r\n") },
                { HttpAnswer(302, "", "Location: /e\r\n") }, { HttpAnswer(302, "", "Location: /f\r\n") } },
            SoapError::ServerError },
    };
    for (const auto& c : cases) {
        ScriptedServer server;
        for (const auto& reply : c.replies)
            server.Add(reply);
        MMSService service(server.Url(), QuickOptions());
        tagResult result;
        // strMsg starts as a marker, so failed calls and the 202 answer can be shown to leave the
        // result untouched.
        result.strMsg = u"untouched";
        const bool ok2 = service.GetHostName(u"1", result);
        EXPECT_EQ(service.GetLastError(), c.expected) << c.what;
        EXPECT_EQ(ok2, c.expected == SoapError::Success) << c.what;
        // A 202 succeeds without a body, so no result is read.
        if (c.expected == SoapError::Success && c.what != "accepted")
            EXPECT_EQ(result.strMsg, u"done") << c.what;
        else
            EXPECT_EQ(result.strMsg, u"untouched") << c.what;
    }
}

// The fault and the status stay readable after a failed call. The next successful call clears the
// fault, as the empty faultstring shows.
TEST(MMSService, KeepsTheFaultOfTheLastCall)
{
    ScriptedServer server;
    server.Add(HttpAnswer(500, FaultEnvelope("soap:Client", "no such number")));
    server.Add(RecordAnswer("GetHostName", true, "done"));
    MMSService service(server.Url(), QuickOptions());
    tagResult result;
    EXPECT_FALSE(service.GetHostName(u"1", result));
    EXPECT_EQ(service.GetLastError(), SoapError::SoapFault);
    EXPECT_EQ(service.GetLastStatus(), 500);
    EXPECT_EQ(service.GetLastFault().code, FaultCode::Client);
    EXPECT_EQ(service.GetLastFault().faultstring, u"no such number");
    EXPECT_TRUE(service.GetHostName(u"1", result));
    EXPECT_EQ(service.GetLastError(), SoapError::Success);
    EXPECT_EQ(service.GetLastFault().faultstring, u"");
}

TEST(MMSService, ConnectionIsKeptOrClosedAsTheServerSays)
{
    struct Case {
        std::string headers;
        int connections;
    };
    // With no Connection header, or with keep-alive, one connection serves all three calls; with
    // close, each call opens its own.
    const Case cases[] = {
        { "", 1 },
        { "Connection: keep-alive\r\n", 1 },
        { "Connection: close\r\n", 3 },
    };
    for (const auto& c : cases) {
        ScriptedServer server;
        // The server side closes after each answer exactly when the header says it will.
        const auto then = c.connections == 1 ? Then::Keep : Then::Close;
        for (int i = 0; i < 3; ++i)
            server.Add(HttpAnswer(200, ResultEnvelope("GetSeqNO", std::to_string(i)), c.headers), then);
        MMSService service(server.Url(), QuickOptions());
        for (int i = 0; i < 3; ++i) {
            NullableString seq;
            ASSERT_TRUE(service.GetSeqNO(seq)) << c.headers << SoapErrorName(service.GetLastError());
            // Each call must see its own answer (0, then 1, then 2), so no answer is read twice or
            // skipped.
            EXPECT_EQ(seq, Utf8ToUtf16(std::to_string(i)));
        }
        EXPECT_EQ(server.Connections(), c.connections) << c.headers;
    }
}

TEST(MMSService, ReopensAKeptConnectionTheServerDroppedOnce)
{
    // A kept connection that drops on reuse gets one retry on a new connection. Trace: request 1
    // uses connection 1; request 2 reuses it and meets the close; request 3 on connection 2 gets
    // "2". That gives two connections and three requests.
    ScriptedServer server;
    server.Add(HttpAnswer(200, ResultEnvelope("GetSeqNO", "1")));
    server.Add("", Then::Close); // the kept connection is dropped under the second request
    server.Add(HttpAnswer(200, ResultEnvelope("GetSeqNO", "2")));
    server.Add("", Then::Close); // a fresh connection dropped: no second try
    MMSService service(server.Url(), QuickOptions());
    NullableString seq;
    ASSERT_TRUE(service.GetSeqNO(seq));
    ASSERT_TRUE(service.GetSeqNO(seq)) << SoapErrorName(service.GetLastError());
    EXPECT_EQ(seq, u"2");
    EXPECT_EQ(server.Connections(), 2);
    EXPECT_EQ(server.Requests().size(), 3u);

    // Dropped again on reuse, then the fresh connection is dropped too: the call fails.
    EXPECT_FALSE(service.GetSeqNO(seq));
    EXPECT_EQ(service.GetLastError(), SoapError::SendError);
    // Requests 4 and 5: one on the reused connection and one on the fresh one, with no third try.
    EXPECT_EQ(server.Requests().size(), 5u);
}

TEST(MMSService, FollowsRedirectsToOtherPathsAndHosts)
{
    // A relative Location resolves against the current path, turning /svc/old.asmx into
    // /svc/moved.asmx. An absolute Location moves to another server and keeps its query. The body
    // is resent unchanged each time.
    ScriptedServer first;
    ScriptedServer second;
    first.Add(HttpAnswer(301, "moved", "Location: moved.asmx\r\n"));
    first.Add(HttpAnswer(307, "", "Location: " + second.Url("/other.asmx?x=1") + "\r\n"));
    second.Add(RecordAnswer("CheckUser2", true, "done"));
    MMSService service(first.Url("/svc/old.asmx"), QuickOptions());
    tagResult result;
    ASSERT_TRUE(service.CheckUser2(u"1", u"2", result)) << SoapErrorName(service.GetLastError());
    EXPECT_EQ(result.strMsg, u"done");
    ASSERT_EQ(first.Requests().size(), 2u);
    EXPECT_EQ(first.Requests()[1].substr(0, 29), "POST /svc/moved.asmx HTTP/1.1");
    ASSERT_EQ(second.Requests().size(), 1u);
    EXPECT_EQ(second.Requests()[0].substr(0, 32), "POST /other.asmx?x=1 HTTP/1.1\r\nH");
    EXPECT_EQ(BodyOf(second.Requests()[0]), BodyOf(first.Requests()[0]));
}

TEST(MMSService, BoundsTheResponseBody)
{
    // The envelope is over 2000 bytes, against a limit of 1024.
    const std::string ok = ResultEnvelope("GetHostName", "<bResult>true</bResult><strMsg>" + std::string(2000, 'x') + "</strMsg>");
    struct Case {
        std::string what;
        std::string bytes;
    };
    // Each way of framing a body must hit the limit: a real Content-Length, an announced length
    // far beyond what is sent, chunks of 0x800 = 2048 bytes, and a body that ends at close.
    const Case cases[] = {
        { "length", HttpAnswer(200, ok) },
        { "announced length", "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999\r\n\r\n" + ok },
        { "chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n800\r\n" + ok.substr(0, 2048) + "\r\n800\r\n" },
        { "until close", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + ok },
    };
    for (const auto& c : cases) {
        ScriptedServer server;
        server.Add(c.bytes, Then::Close);
        auto options = QuickOptions();
        options.maxResponseBytes = 1024;
        MMSService service(server.Url(), options);
        tagResult result;
        EXPECT_FALSE(service.GetHostName(u"1", result)) << c.what;
        EXPECT_EQ(service.GetLastError(), SoapError::ReadError) << c.what;
    }
}

TEST(MMSService, FailsWithoutAUsableEndpoint)
{
    struct Case {
        std::string url;
        SoapError expected;
    };
    // The port of a server destroyed at the end of the block, so nothing listens there and the
    // connect is refused.
    uint16_t closedPort = 0;
    {
        ScriptedServer closed;
        closedPort = closed.Port();
    }
    // URLs that do not parse, https and a port above 65535 among them, end in SendError. GetUrl
    // still returns the URL exactly as given.
    const Case cases[] = {
        { "", SoapError::SendError },
        { "https://127.0.0.1/x", SoapError::SendError },
        { "http://", SoapError::SendError },
        { "http://127.0.0.1:99999/x", SoapError::SendError },
        { "http://127.0.0.1:" + std::to_string(closedPort) + "/x", SoapError::ConnectError },
    };
    for (const auto& c : cases) {
        MMSService service(c.url, QuickOptions());
        tagResult result;
        EXPECT_FALSE(service.GetGraphSendMode(result)) << c.url;
        EXPECT_EQ(service.GetLastError(), c.expected) << c.url;
        EXPECT_EQ(service.GetUrl(), c.url);
    }
}

TEST(MMSService, UnwritableTextFailsBeforeAnythingIsSent)
{
    // A lone high surrogate cannot be escaped, so the envelope writer fails, the call ends with
    // GenerateError, and no request reaches the server.
    ScriptedServer server;
    MMSService service(server.Url(), QuickOptions());
    tagResult result;
    EXPECT_FALSE(service.SendConfirmCode(std::u16string(1, char16_t(0xD83D)), result));
    EXPECT_EQ(service.GetLastError(), SoapError::GenerateError);
    EXPECT_TRUE(server.Requests().empty());
}

TEST(MMSService, LargePieceArrivesWhole)
{
    std::vector<uint8_t> piece(65536);
    // Byte i is i*7 modulo 256. Because 7 and 256 share no factor, every byte value appears,
    // including control and high bytes.
    for (size_t i = 0; i < piece.size(); ++i)
        piece[i] = static_cast<uint8_t>(i * 7);
    ScriptedServer server;
    server.Add(RecordAnswer("AdvanceUpLoadFile", true, "U-77"));
    MMSService service(server.Url(), QuickOptions());
    tagAdvanceUpFile file;
    file.szContent = piece;
    // An empty ID, which is written as an empty element rather than as nil.
    file.ID = u"";
    tagResult result;
    ASSERT_TRUE(service.AdvanceUpLoadFile(file, result));
    EXPECT_EQ(result.strMsg, u"U-77");
    // The expected body comes from the same writer, so this checks that nothing is lost or cut
    // across 65536 bytes, not how the bytes are encoded.
    std::string expected;
    SoapEnvelopeWriter writer(expected);
    writer.Begin("AdvanceUpLoadFile");
    WriteRecord(writer, "file", file);
    writer.End();
    EXPECT_EQ(BodyOf(server.Requests()[0]), expected);
}

} // namespace
} // namespace zelvora::webservice

namespace zelvora::webservice {
namespace {

// A stream that records how the client writes and hands out a scripted answer.
class RecordingStream : public platform::ByteStream {
public:
    // The size of every WriteAll call and every Read buffer goes into vectors owned by the
    // connector, so the records outlive the stream.
    RecordingStream(std::vector<size_t>& writes, std::vector<size_t>& reads, std::string& sent, std::string answer)
        : m_writes(writes)
        , m_reads(reads)
        , m_sent(sent)
        , m_answer(std::move(answer))
    {
    }
    platform::NetStatus WriteAll(std::string_view bytes, std::chrono::milliseconds) override
    {
        m_writes.push_back(bytes.size());
        m_sent += bytes;
        return platform::NetStatus::Ok;
    }
    platform::ReadResult Read(std::span<char> buffer, std::chrono::milliseconds) override
    {
        m_reads.push_back(buffer.size());
        // Once the answer is used up, every read reports Closed.
        if (m_answer.empty())
            return { platform::NetStatus::Closed, 0 };
        const size_t count = std::min(buffer.size(), m_answer.size());
        std::copy_n(m_answer.data(), count, buffer.data());
        m_answer.erase(0, count);
        return { platform::NetStatus::Ok, count };
    }
    bool IsStale() override { return false; }

private:
    std::vector<size_t>& m_writes;
    std::vector<size_t>& m_reads;
    std::string& m_sent;
    std::string m_answer;
};

class RecordingConnector : public platform::Connector {
public:
    // Each connect records host:port and starts a stream that replays the answer from its
    // beginning.
    std::unique_ptr<platform::ByteStream> Connect(const std::string& host, uint16_t port, std::chrono::milliseconds) override
    {
        target = host + ":" + std::to_string(port);
        return std::make_unique<RecordingStream>(writes, reads, sent, answer);
    }
    std::string answer;
    std::string target;
    std::vector<size_t> writes;
    std::vector<size_t> reads;
    std::string sent;
};

TEST(MMSService, WritesAndReadsInBlocksOf4096Bytes)
{
    // A 20000-byte piece makes the request span several writes, and a 10000-byte strMsg makes the
    // answer span several reads. Every write except the last must be a full 4096-byte block, and
    // every Read must offer a 4096-byte buffer.
    auto connector = std::make_shared<RecordingConnector>();
    connector->answer = test::HttpAnswer(200,
        test::ResultEnvelope("AdvanceUpLoadFile", "<bResult>true</bResult><strMsg>" + std::string(10000, 'i') + "</strMsg>"));
    MMSServiceOptions options;
    options.connector = connector;
    MMSService service("http://svc.example/up.asmx", options);
    const std::vector<uint8_t> piece(20000, 0x5A);
    tagAdvanceUpFile file;
    file.szContent = piece;
    tagResult result;
    ASSERT_TRUE(service.AdvanceUpLoadFile(file, result)) << SoapErrorName(service.GetLastError());
    EXPECT_EQ(result.strMsg->size(), 10000u);
    // A URL without a port connects to port 80, while Host leaves the port out.
    EXPECT_EQ(connector->target, "svc.example:80");
    EXPECT_TRUE(connector->sent.starts_with("POST /up.asmx HTTP/1.1\r\nHost: svc.example\r\n"));
    ASSERT_GT(connector->writes.size(), 6u);
    for (size_t i = 0; i + 1 < connector->writes.size(); ++i)
        EXPECT_EQ(connector->writes[i], 4096u);
    EXPECT_LE(connector->writes.back(), 4096u);
    for (size_t size : connector->reads)
        EXPECT_EQ(size, 4096u);
}

} // namespace
} // namespace zelvora::webservice
