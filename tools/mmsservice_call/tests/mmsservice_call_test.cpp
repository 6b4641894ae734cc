// mmsservice-call as an administrator runs it: the staged program against the provider simulator.
#include "platform/registry/registry.h"
#include "settings/scramble.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

// Passed to posix_spawn so the child runs with the test's own environment.
extern char** environ;

namespace zelvora {
namespace {

using test::ProviderSimProcess;

// status stays -1 when the spawn fails or the child does not exit normally, such as after a
// signal.
struct ToolRun {
    int status { -1 };
    std::string out;
    std::string err;
};

// Runs the staged binary as a separate process with stdout and stderr sent to files in a fresh
// directory. The files are read only after waitpid, so nothing has to read while the child runs.
ToolRun RunTool(const std::vector<std::string>& args)
{
    const auto dir = test::MakeTempDir("run");
    const auto outPath = dir / "out";
    const auto errPath = dir / "err";
    const std::string program = (test::StageDir() / "mmsservice-call").string();
    // posix_spawn takes non-const char pointers. The strings in `program` and `args` outlive the
    // spawn, so the pointers stay valid.
    std::vector<char*> argv { const_cast<char*>(program.c_str()) };
    for (const auto& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    // argv must end with a null pointer.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    ToolRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal is reported as -1, which no exit-status expectation matches.
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = test::ReadFile(outPath);
    run.err = test::ReadFile(errPath);
    return run;
}

// The value printed for `name`, or nullopt.
std::optional<std::string> Field(const std::string& out, const std::string& name)
{
    // Matches "name: " at the start of a line, so "bResult" does not match a longer field name.
    // Only the first such line counts, and it also works on the tool's stderr, which uses the same
    // format.
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(name + ": "))
            return line.substr(name.size() + 2);
    }
    return std::nullopt;
}

class MmsServiceCall : public testing::Test {
protected:
    // A single simulator serves the whole suite. Its fixed code, 135790, is what the tests pass as
    // --password after SendConfirmCode.
    static void SetUpTestSuite() { s_sim = new ProviderSimProcess({ "--fixed-code", "135790" }); }
    static void TearDownTestSuite()
    {
        delete s_sim;
        s_sim = nullptr;
    }
    // Resetting before each test lets the tests expect exact counts, such as a single order or no
    // calls.
    void SetUp() override { ASSERT_TRUE(s_sim->Reset()); }

    ToolRun Call(std::vector<std::string> args)
    {
        // The tool accepts options anywhere, so prepending them works for every command, and {}
        // becomes a command line with options but no operation.
        args.insert(args.begin(), { "--endpoint", s_sim->EndpointUrl(), "--timeout", "3000" });
        return RunTool(args);
    }

    static ProviderSimProcess* s_sim;
};

ProviderSimProcess* MmsServiceCall::s_sim = nullptr;

TEST_F(MmsServiceCall, ListsThePhoneModels)
{
    const auto run = Call({ "GetMobileStyle" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto count = Field(run.out, "__GetMobileStyleResult_nSizeIs");
    ASSERT_TRUE(count);
    EXPECT_GT(std::stoi(*count), 0);
    EXPECT_TRUE(Field(run.out, "GetMobileStyleResult[0].manuf"));
    // count - 1 is the last index, so this checks the final item's last printed field.
    EXPECT_TRUE(Field(run.out, "GetMobileStyleResult[" + std::to_string(std::stoi(*count) - 1) + "].height"));
}

TEST_F(MmsServiceCall, CodeUploadAndOrder)
{
    const std::string mobile = "13912345678";
    auto run = Call({ "SendConfirmCode", "--mobile", mobile });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "bResult"), "true");
    run = Call({ "CheckUser2", "--mobil", mobile, "--password", "135790" });
    EXPECT_EQ(Field(run.out, "bResult"), "true");

    const auto file = test::MakeTempDir("upload") / "ring.amr";
    // The explicit length keeps the embedded NUL and the 0xFF byte in the file, so the test can
    // confirm that @FILE sends binary bytes unchanged.
    std::string bytes("#!AMR\n\0\x01\xFF", 9);
    test::WriteFile(file, bytes);
    // "--ID ''" sends an empty string rather than null.
    run = Call({ "AdvanceUpLoadFile", "--szContent", "@" + file.string(), "--smStyle", "ARM", "--strSender", mobile,
        "--strPassword", "135790", "--beginPos", "0", "--ID", "" });
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(Field(run.out, "bResult"), "true");
    // The upload's strMsg serves as the file's id for the later order and the simulator lookup.
    const auto id = Field(run.out, "strMsg");
    ASSERT_TRUE(id);
    EXPECT_EQ(s_sim->UploadedFile(*id), bytes);
    EXPECT_EQ(s_sim->Uploads().at(0).style, "ARM");

    // strSerialNO is omitted here, so the order should record it as null.
    run = Call({ "SendColorPic", "--strSender", mobile, "--iCooperationID", "17", "--strReciever", mobile,
        "--strPassword", "135790", "--strSerial", *id });
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "bResult"), "true");
    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].cooperationId, 17);
    EXPECT_EQ(orders[0].serialNo, std::nullopt); // omitted: sent as null
    EXPECT_EQ(orders[0].downloadCode, Field(run.out, "strMsg"));
}

TEST_F(MmsServiceCall, EmptyValueIsAnEmptyString)
{
    ASSERT_TRUE(s_sim->Control(R"({"check_orders": false})"));
    // Only strSender and strSerialNO are given, both empty; strPassword is omitted.
    const auto run = Call({ "SendColorPicHX", "--strSender", "", "--strSerialNO", "" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto orders = s_sim->Orders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].sender, "");
    EXPECT_EQ(orders[0].serialNo, "");
    EXPECT_EQ(orders[0].password, std::nullopt);
}

TEST_F(MmsServiceCall, RepeatedContentFieldsStartTheNextMixItem)
{
    ASSERT_TRUE(s_sim->Control(R"({"check_orders": false})"));
    // Groups into items {a, 1} and {b, GIF, 2}. strMobileID comes last but is still a head field.
    const auto run = Call({ "SendMix", "--strSender", "1", "--strContent", "a", "--iFrame", "1", "--strContent", "b",
        "--smStyle", "GIF", "--iFrame", "2", "--strMobileID", "m" });
    ASSERT_EQ(run.status, 0) << run.err;
    const auto request = s_sim->RequestBytes(-1, "SendMix");
    ASSERT_TRUE(request);
    // The first item has no smStyle, so JPEG is sent for it.
    EXPECT_NE(request->find("<content><tagMix_Send_Content><strContent>a</strContent><iFrame>1</iFrame>"
                            "<smStyle>JPEG</smStyle></tagMix_Send_Content><tagMix_Send_Content><strContent>b</strContent>"
                            "<iFrame>2</iFrame><smStyle>GIF</smStyle></tagMix_Send_Content></content>"),
        std::string::npos)
        << *request;
    EXPECT_NE(request->find("<strMobileID>m</strMobileID>"), std::string::npos);
}

TEST_F(MmsServiceCall, FailuresPrintTheErrorCode)
{
    // The fault applies only to GetSeqNO, so the GetAudioSendMode call below still succeeds with
    // status 0.
    ASSERT_TRUE(s_sim->Control(R"({"fault": "soap", "fault_ops": ["GetSeqNO"]})"));
    auto run = Call({ "GetSeqNO" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error 7: SOAP fault"), std::string::npos) << run.err;
    EXPECT_TRUE(Field(run.err, "faultstring"));

    run = Call({ "GetAudioSendMode" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Field(run.out, "strMsg"), "1");

    uint16_t closedPort = 0;
    {
        // Binding to port 0 on loopback lets the system choose a free port. Closing it leaves that
        // port with no listener, so the tool's connection attempt is expected to fail.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        closedPort = ntohs(address.sin_port);
        ::close(fd);
    }
    // Called through RunTool directly so the simulator's endpoint is not prepended.
    run = RunTool({ "--endpoint", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", "GetSeqNO" });
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error 4: connect error"), std::string::npos) << run.err;
}

TEST_F(MmsServiceCall, BadCommandLinesCallNothing)
{
    // Each command fails during parsing. In order: no operation, an unknown name, a missing value,
    // a repeated name, a non-number, an unknown media style, an unreadable file, and a second
    // operation.
    const std::vector<std::string> commands[] = {
        {},
        { "NoSuchOperation" },
        { "GetHostName", "--mobil", "1" },
        { "GetHostName", "--mobile" },
        { "GetHostName", "--mobile", "1", "--mobile", "2" },
        { "Encrypt", "--direct", "x" },
        { "AdvanceUpLoadFile", "--smStyle", "BMP" },
        { "UpLoadFile", "--szContent", "@/no/such/file" },
        { "GetSeqNO", "extra" },
    };
    for (const auto& command : commands) {
        const auto run = Call(command);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("usage: mmsservice-call"), std::string::npos);
    }
    // The simulator records no calls, which shows that every usage error stops the tool before it
    // sends anything.
    EXPECT_TRUE(s_sim->Calls().empty());
}

TEST_F(MmsServiceCall, WithoutEndpointUsesTheInstallationSettings)
{
    // No settings at all: no endpoint, so the call fails with the send error.
    auto run = RunTool({ "GetSeqNO" });
    // With no endpoint configured, the call fails and the tool exits with status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("error 5: send error"), std::string::npos) << run.err;

    // The registry entries name the installation directory and the settings file, which is written
    // scrambled with the settings key and points WebService/URL at the simulator.
    const auto dir = test::MakeTempDir("install");
    auto registry = platform::Registry::Default();
    ASSERT_EQ(registry.SetString(platform::RegRoot::LocalMachine, "software\\zelvora", "path", dir.string() + "/"),
        platform::RegResult::Success);
    ASSERT_EQ(registry.SetString(platform::RegRoot::LocalMachine, "software\\zelvora", "ini", "zelvora.ini"),
        platform::RegResult::Success);
    test::WriteFile(dir / "zelvora.ini",
        settings::Scramble("[WebService]\r\nURL=" + s_sim->EndpointUrl() + "\r\n", settings::KeyByte(settings::kKeyString)));
    run = RunTool({ "GetSeqNO" });
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Field(run.out, "GetSeqNOResult"));
    // Only the second run reached the simulator; the first had no endpoint to send to.
    EXPECT_EQ(s_sim->Calls().size(), 1u);
}

} // namespace
} // namespace zelvora
