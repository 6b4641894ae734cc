/*
 * Checks JoinLines, and checks the libcurl session against a local PageServer. The server answers
 * each request through a handler that sees the request head, and it records every head it
 * received. The cases cover line joining and no-cache headers, error statuses, the page-size
 * bound, cut, stalled and refused exchanges, URL rejection, redirect schemes, unread requests,
 * closed sessions and a proxy from the environment. Several cases send more than one request over
 * one session, which exercises the handle kept between requests.
 */
#include "platform/inet/internet_session.h"
#include "platform/inet/tests/page_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace zelvora::platform {
namespace {

using test::PageAnswer;
using test::PageReply;
using test::PageServer;

// Takes the request target from the request line: "GET /x HTTP/1.1" gives "/x", the text between
// the first and second spaces.
std::string TargetOf(const std::string& head)
{
    const auto first = head.find(' ');
    return head.substr(first + 1, head.find(' ', first + 1) - first - 1);
}

// A loopback port that nobody listens on.
uint16_t ClosedPort()
{
    // Binding to port 0 lets the kernel pick a free loopback port. Closing the socket leaves that
    // port with no listener, so a connection to it is refused.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

TEST(JoinLines, RemovesLineBreaksButKeepsOtherBytes)
{
    const struct {
        std::string page;
        std::string joined;
    } cases[] = {
        { "", "" },
        { "a\r\nb\nc", "abc" },
        { "\r\n\r\n", "" },
        { "a\rb", "a\rb" }, // a lone carriage return is no line end
        { "image_code: 12 \r\nlifetime", "image_code: 12 lifetime" },
        { std::string("a\0b\n", 4), std::string("a\0b", 3) },
    };
    // The embedded NUL case sets its length explicitly and shows that bytes other than line ends
    // pass through.
    for (const auto& c : cases)
        EXPECT_EQ(JoinLines(c.page), c.joined) << c.page;
}

TEST(InternetSession, ReadsAPageWithItsLinesJoinedAndAsksTheServerAfresh)
{
    PageServer server([](const std::string&) {
        // The body mixes "\r\n" and a bare "\n" so that both kinds of line end are joined.
        return PageReply { PageAnswer(200, "<html>\r\n<form action=\"/x\">\n</html>\r\n") };
    });
    auto session = OpenInternetSession();
    // The percent escape and query must reach the server exactly as given.
    const InternetPage page = session->ReadPage(server.Url("/pressoorder?msisdn=13800000000&a=%3A"));
    ASSERT_EQ(page.outcome, InternetOutcome::Read) << page.error;
    EXPECT_EQ(page.text, "<html><form action=\"/x\"></html>");
    const auto heads = server.Heads();
    ASSERT_EQ(heads.size(), 1u);
    // rfind with position 0 is a prefix test on the request line.
    EXPECT_EQ(heads[0].rfind("GET /pressoorder?msisdn=13800000000&a=%3A HTTP/1.1\r\n", 0), 0u) << heads[0];
    EXPECT_NE(heads[0].find("Cache-Control: no-cache\r\n"), std::string::npos);
    EXPECT_NE(heads[0].find("Pragma: no-cache\r\n"), std::string::npos);
}

TEST(InternetSession, ReadsErrorPagesLikeAnyOther)
{
    // A 500 status still counts as Read, because the session never sets FAILONERROR.
    PageServer server(
        [](const std::string&) { return PageReply { PageAnswer(500, "<title>服务信息</title>") }; });
    const InternetPage page = OpenInternetSession()->ReadPage(server.Url("/sso"));
    ASSERT_EQ(page.outcome, InternetOutcome::Read) << page.error;
    EXPECT_EQ(page.text, "<title>服务信息</title>");
}

TEST(InternetSession, BoundsThePageItReads)
{
    constexpr size_t kLimit = 1000;
    PageServer server([](const std::string& head) {
        // The requested path names the body size: "/1001" answers 1001 bytes.
        const size_t size = std::stoul(TargetOf(head).substr(1));
        return PageReply { PageAnswer(200, std::string(size, 'x')) };
    });
    InternetSessionOptions options;
    options.maxPageBytes = kLimit;
    auto session = OpenInternetSession(options);
    // The sizes straddle the limit: 999 and 1000 are read, while 1001 and 3 MiB fail. All four go
    // through one session, so an oversized page does not spoil later requests.
    for (const size_t size : { kLimit - 1, kLimit, kLimit + 1, size_t { 3 } << 20 }) {
        const InternetPage page = session->ReadPage(server.Url("/" + std::to_string(size)));
        if (size <= kLimit) {
            ASSERT_EQ(page.outcome, InternetOutcome::Read) << size;
            EXPECT_EQ(page.text.size(), size);
        } else {
            EXPECT_EQ(page.outcome, InternetOutcome::Failed) << size;
            EXPECT_TRUE(page.text.empty());
            EXPECT_NE(page.error.find("larger than 1000 bytes"), std::string::npos) << page.error;
        }
    }
}

TEST(InternetSession, ReportsBrokenExchangesWithTheirOwnText)
{
    PageServer server([](const std::string& head) {
        const std::string target = TargetOf(head);
        // The Content-Length promises more bytes than arrive, so libcurl reports a partial answer.
        if (target == "/cut") // promises 100 bytes, sends 5 and closes
            return PageReply { "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhello" };
        return PageReply { "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhel", true }; // then silence
    });
    InternetSessionOptions options;
    // A 500 ms total limit ends the stalled answer quickly instead of waiting the 60-second stall
    // time-out.
    options.totalTimeout = std::chrono::milliseconds(500);
    auto session = OpenInternetSession(options);
    // The third URL has no listener behind it, so its connection is refused.
    const std::string urls[] = { server.Url("/cut"), server.Url("/stall"),
        "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/refused" };
    for (const auto& url : urls) {
        const InternetPage page = session->ReadPage(url);
        EXPECT_EQ(page.outcome, InternetOutcome::Failed) << url;
        EXPECT_FALSE(page.error.empty()) << url;
        EXPECT_TRUE(page.text.empty()) << url;
    }
}

TEST(InternetSession, OpensOnlyHttpUrlsItCanSend)
{
    auto session = OpenInternetSession();
    // Empty URLs and those with a space or line feed never reach libcurl. The file and ftp schemes
    // fall outside "http,https" and come back as an unsupported protocol, which is also NotOpened.
    for (const std::string url : { "", "file:///etc/passwd", "ftp://127.0.0.1/x", "http://127.0.0.1/a b",
             "http://127.0.0.1/a\nb", "not a url" }) {
        const InternetPage page = session->ReadPage(url);
        EXPECT_EQ(page.outcome, InternetOutcome::NotOpened) << url;
        EXPECT_FALSE(page.error.empty()) << url;
    }
}

TEST(InternetSession, FollowsRedirectsOverHttpOnly)
{
    PageServer server([&](const std::string& head) {
        const std::string target = TargetOf(head);
        // The relative Location is resolved against the server's own address.
        if (target == "/moved")
            return PageReply { PageAnswer(302, "", "Location: /here\r\n") };
        if (target == "/to-file")
            return PageReply { PageAnswer(302, "", "Location: file:///etc/passwd\r\n") };
        return PageReply { PageAnswer(200, "arrived") };
    });
    auto session = OpenInternetSession();
    EXPECT_EQ(session->ReadPage(server.Url("/moved")).text, "arrived");
    const InternetPage page = session->ReadPage(server.Url("/to-file"));
    EXPECT_NE(page.outcome, InternetOutcome::Read);
    EXPECT_EQ(page.text.find("root:"), std::string::npos);
}

TEST(InternetSession, RequestUnreadAsksAndDropsTheAnswer)
{
    // The 2 MiB body is far over the 1000-byte limit set below.
    PageServer server(
        [](const std::string&) { return PageReply { PageAnswer(200, std::string(2u << 20, 'p')) }; });
    InternetSessionOptions options;
    options.maxPageBytes = 1000; // an unread answer is never measured against the page limit
    auto session = OpenInternetSession(options);
    const InternetPage page = session->RequestUnread(server.Url("/generateVerifyImg?.pa=abc"));
    // The answer is cut off on purpose, yet it counts as Read.
    EXPECT_EQ(page.outcome, InternetOutcome::Read) << page.error;
    EXPECT_TRUE(page.text.empty());
    ASSERT_EQ(server.Heads().size(), 1u);
    EXPECT_EQ(TargetOf(server.Heads()[0]), "/generateVerifyImg?.pa=abc");
}

TEST(InternetSession, RequestsNothingOnceClosed)
{
    // The server is there only to show that a closed session never reaches it.
    PageServer server([](const std::string&) { return PageReply { PageAnswer(200, "x") }; });
    auto session = OpenInternetSession();
    EXPECT_TRUE(session->IsOpen());
    session->Close();
    EXPECT_FALSE(session->IsOpen());
    const InternetPage page = session->ReadPage(server.Url("/myhttputils"));
    EXPECT_EQ(page.outcome, InternetOutcome::Failed);
    EXPECT_FALSE(page.error.empty());
    EXPECT_EQ(session->RequestUnread(server.Url("/x")).outcome, InternetOutcome::Failed);
    // No head recorded means neither request touched the network.
    EXPECT_TRUE(server.Heads().empty());
}

TEST(InternetSession, TakesTheProxyFromTheEnvironment)
{
    PageServer proxy([](const std::string&) { return PageReply { PageAnswer(200, "via proxy") }; });
    // http_proxy is overwritten with the page server's address. no_proxy is unset so the host
    // below is not exempted from the proxy.
    setenv("http_proxy", proxy.Url("").c_str(), 1);
    unsetenv("no_proxy");
    unsetenv("NO_PROXY");
    // The host name does not need to resolve, because the request goes to the proxy.
    const InternetPage page = OpenInternetSession()->ReadPage("http://portal.operator.example/myhttputils");
    // The variable is unset before the assertions, so a failing ASSERT does not leave the proxy
    // set for later tests.
    unsetenv("http_proxy");
    ASSERT_EQ(page.outcome, InternetOutcome::Read) << page.error;
    EXPECT_EQ(page.text, "via proxy");
    ASSERT_EQ(proxy.Heads().size(), 1u);
    // Through a proxy, libcurl sends the absolute URL as the request target.
    EXPECT_EQ(TargetOf(proxy.Heads()[0]), "http://portal.operator.example/myhttputils");
}

} // namespace
} // namespace zelvora::platform
