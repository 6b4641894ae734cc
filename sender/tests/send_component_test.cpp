// The Send component as outside clients use it: Corvane.so registered with regsvr into this
// test's registry, created by ProgID through the component layer (across dlopen), called by
// vtable and by name. A timer plays the user on whatever window the component shows.

#include "platform/com/com.h"
#include "platform/registry/registry.h"
#include "sender/send_interfaces.h"
#include "sender/tests/sender_test_support.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

// The process environment handed to posix_spawn, so the spawned program inherits this test's
// environment.
extern char** environ;

namespace {

namespace com = zelvora::platform::com;
namespace corvane = zelvora::corvane;
using zelvora::platform::RegKey;
using zelvora::platform::Registry;
using zelvora::platform::RegResult;
using zelvora::platform::RegRoot;
using zelvora::test::ProviderSimProcess;

constexpr const char* kNumber = "13912345678";

// Runs args[0] by its path, since posix_spawn does no PATH search, and waits for it to end.
// Returns the exit code, or -1 when the program cannot start, the wait fails or it ends without a
// normal exit. args is taken by value so that its char buffers stay valid for the spawn.
int RunProgram(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Reads the string value name of the key path under the classes root. Returns nullopt when the key
// cannot be opened, so a missing key never equals an expected string.
std::optional<std::string> Value(std::string_view path, std::string_view name = "")
{
    RegKey key;
    if (Registry::Default().OpenKey(RegRoot::ClassesRoot, path, key) != RegResult::Success)
        return std::nullopt;
    return key.GetString(name);
}

bool KeyExists(std::string_view path)
{
    RegKey key;
    return Registry::Default().OpenKey(RegRoot::ClassesRoot, path, key) == RegResult::Success;
}

class SendComponent : public testing::Test {
protected:
    // Runs once per suite, so one simulator process serves every test and each SetUp resets it.
    // The module is copied into a folder of its own, so registration records that path. The
    // InprocServer32 check compares the registered path with *s_module.
    static void SetUpTestSuite()
    {
        s_sim = new ProviderSimProcess();
        // A private installation: the type library is written next to the module.
        s_module = new std::string((zelvora::test::MakeTempDir("install") / "Corvane.so").string());
        std::filesystem::copy_file(ZELVORA_CORVANE_MODULE, *s_module);
    }
    static void TearDownTestSuite()
    {
        delete s_sim;
        delete s_module;
    }
    void SetUp() override
    {
        // The skip happens before CoInitialize. This is why TearDown uninitializes only for tests
        // that were not skipped.
        if (!std::filesystem::exists(ZELVORA_REGSVR))
            GTEST_SKIP() << "regsvr is not part of this build";
        ASSERT_TRUE(Sim().Reset());
        ASSERT_EQ(RunProgram({ ZELVORA_REGSVR, *s_module }), 0);
        // ID=7 is the configured cooperation id, which the mode "3" order below carries.
        zelvora::sender::test::InstallSettings("[WebService]\nURL=" + Sim().EndpointUrl()
            + "\n[Cooperation]\nID=7\n[Portal]\nSignOnHost=" + Sim().BaseUrl() + "\n");
        com::CoInitialize(nullptr);
    }
    void TearDown() override
    {
        if (!IsSkipped())
            com::CoUninitialize();
    }

    static ProviderSimProcess& Sim() { return *s_sim; }

    // Resolves the ProgID and creates the class in-process, as an outside client would. It uses
    // EXPECT because ASSERT cannot be used in a function that returns a value. On failure it
    // returns a null pointer, which every caller checks with ASSERT_TRUE.
    static com::ComPtr<corvane::ISend> Create()
    {
        com::CLSID clsid;
        EXPECT_EQ(com::CLSIDFromProgID("Corvane.Send", &clsid), com::S_OK);
        EXPECT_EQ(clsid, corvane::kSendClsid);
        com::ComPtr<corvane::ISend> send;
        EXPECT_EQ(com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, corvane::ISend::kIid, send.PutVoid()),
            com::S_OK);
        return send;
    }

    // Counts the simulator's recorded calls with this operation name; each bool comparison adds 0
    // or 1.
    static int CallsOf(const std::string& operation)
    {
        int count = 0;
        for (const auto& call : Sim().Calls())
            count += call.name == operation;
        return count;
    }

    static inline ProviderSimProcess* s_sim = nullptr;
    static inline std::string* s_module = nullptr;
};

TEST_F(SendComponent, RegistersItsClassProgIdsAppIdAndTypeLibrary)
{
    const std::string clsid = "CLSID\\{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}";
    struct Expected {
        std::string path;
        std::string name;
        std::string value;
    };
    const Expected values[] = {
        { "Corvane.Send.1", "", "Send Class" },
        { "Corvane.Send.1\\CLSID", "", "{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}" },
        { "Corvane.Send", "", "Send Class" },
        { "Corvane.Send\\CLSID", "", "{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}" },
        { "Corvane.Send\\CurVer", "", "Corvane.Send.1" },
        { clsid, "", "Send Class" },
        { clsid + "\\ProgID", "", "Corvane.Send.1" },
        { clsid + "\\VersionIndependentProgID", "", "Corvane.Send" },
        { clsid + "\\InprocServer32", "", *s_module },
        { clsid + "\\InprocServer32", "ThreadingModel", "Apartment" },
        { clsid, "AppID", "{88ABD365-12AE-44E7-8450-DA5C3653325B}" },
        { clsid + "\\TypeLib", "", "{1F805A43-0E95-4245-8EAF-9271D520722A}" },
        { "AppID\\{88ABD365-12AE-44E7-8450-DA5C3653325B}", "", "Corvane" },
        { "AppID\\Corvane.DLL", "AppID", "{88ABD365-12AE-44E7-8450-DA5C3653325B}" },
    };
    // A key that cannot be opened gives nullopt and fails here, and the message names its path and
    // value.
    for (const Expected& e : values)
        EXPECT_EQ(Value(e.path, e.name), e.value) << e.path << " " << e.name;
    EXPECT_TRUE(KeyExists(clsid + "\\Programmable"));

    // The registered type library describes ISend with its dispatch ids and help strings.
    com::ComPtr<com::ITypeLib> library;
    // Loads version 1.0 of the registered library. The dispatch ids 1 and 2 checked below are the
    // ids that the late-bound test looks up by name.
    ASSERT_EQ(com::LoadRegTypeLib(corvane::kLibid, 1, 0, com::LOCALE_USER_DEFAULT, library.Put()), com::S_OK);
    const com::InterfaceDesc* send = library->Describe().FindInterface(corvane::ISend::kIid);
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->help, "ISend 接口");
    ASSERT_EQ(send->funcs.size(), 2u);
    EXPECT_EQ(send->funcs[0].name, "SendMMS");
    EXPECT_EQ(send->funcs[0].id, 1);
    EXPECT_EQ(send->funcs[0].help, "方法SendMMS");
    EXPECT_EQ(send->funcs[1].name, "SendMMS2");
    EXPECT_EQ(send->funcs[1].id, 2);
    EXPECT_EQ(send->funcs[1].params.size(), 2u);
    ASSERT_EQ(library->Describe().coclasses.size(), 1u);
    EXPECT_EQ(library->Describe().coclasses[0].help, "Send Class");

    // Unregistration removes the class and ProgID keys, never the roots.
    ASSERT_EQ(RunProgram({ ZELVORA_REGSVR, "-u", *s_module }), 0);
    for (const std::string& gone : { clsid, std::string("Corvane.Send"), std::string("Corvane.Send.1") })
        EXPECT_FALSE(KeyExists(gone)) << gone;
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_TRUE(KeyExists("AppID"));
    com::CLSID none;
    // With the ProgID key gone, the ProgID lookup itself fails with CO_E_CLASSSTRING.
    EXPECT_EQ(com::CLSIDFromProgID("Corvane.Send", &none), com::CO_E_CLASSSTRING);
}

TEST_F(SendComponent, ReturnsAtOnceWithoutAWindowWhenTheModeIsNotOneToFour)
{
    struct Case {
        const char* control;
        const char* file;
        const char* query;
    };
    // In each case the simulator answers the mode query with something outside 1 to 4: "5", empty,
    // " 1" with a leading space, or a SOAP fault. The picture files, including a quoted upper-case
    // path, make the component ask GetGraphSendMode; the sound and video files make it ask
    // GetAudioSendMode.
    const Case cases[] = {
        { R"({"graph_mode":"5"})", "\"/tmp/photo.JPEG\"", "GetGraphSendMode" },
        { R"({"graph_mode":""})", "/tmp/photo.bmp", "GetGraphSendMode" },
        { R"({"audio_mode":" 1"})", "/tmp/ring.amr", "GetAudioSendMode" },
        { R"({"fault":"soap","fault_ops":["GetAudioSendMode"]})", "/tmp/clip.3gp", "GetAudioSendMode" },
    };
    // The user is created before the component, so its timer would catch any window. windowsSeen
    // stays 0 only if no window was ever shown.
    zelvora::sender::test::SendWindowUser user(Sim(), kNumber, false);
    auto send = Create();
    ASSERT_TRUE(send);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Resetting inside the loop clears the previous case's calls. Each method then asks the
        // query once, so the count is 2.
        ASSERT_TRUE(Sim().Reset());
        ASSERT_TRUE(Sim().Control(c.control));
        EXPECT_EQ(send->SendMMS(com::Bstr::FromUtf8(c.file)), com::S_OK);
        EXPECT_EQ(send->SendMMS2(com::Bstr::FromUtf8(c.file), com::Bstr(u"12")), com::S_OK);
        EXPECT_EQ(CallsOf(c.query), 2);
    }
    EXPECT_EQ(user.windowsSeen, 0);
    EXPECT_TRUE(user.messages.isEmpty());
}

TEST_F(SendComponent, SendMMS2RunsTheModesWindowToTheOrder)
{
    struct Case {
        const char* mode;
        bool portal;
        const char* operation;
        int cooperationId; // the order's: SendMMS2's in modes "1" and "2", the configured 7 otherwise
        const char* message;
    };
    const Case cases[] = {
        { "1", false, "SendColorPic", 12, nullptr },
        { "3", true, "SendColorPicHX", 7, "提交Fulgo图铃成功，请注意接收消息" },
    };
    // The file has 3000 bytes of known content, which is compared byte for byte with what the
    // simulator stored.
    const std::string file = zelvora::sender::test::MakeSendFile("zelvora.jpg", 3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(Sim().Reset());
        ASSERT_TRUE(Sim().Control(std::string(R"({"graph_mode":")") + c.mode + "\"}"));
        // A new user for each case, so windowsSeen counts only this case's window. portal decides
        // whether it types the portal password or the SMS code.
        zelvora::sender::test::SendWindowUser user(Sim(), kNumber, c.portal);
        auto send = Create();
        ASSERT_TRUE(send);
        // Late-bound, by name, as scripts and the sending shell call it; the file quoted as on a
        // command line.
        com::ComPtr<com::IDispatch> dispatch;
        // The name SendMMS2 must map to DISPID 2, the id the type library gives it.
        ASSERT_EQ(send->QueryInterface(com::IID_IDispatch, dispatch.PutVoid()), com::S_OK);
        const char16_t* names[] = { u"SendMMS2" };
        com::DISPID id = 0;
        ASSERT_EQ(dispatch->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id), com::S_OK);
        EXPECT_EQ(id, 2);
        // DISPPARAMS lists arguments last first. args[0] is therefore the second parameter, the
        // cooperation id "12", and args[1] is the quoted file path.
        com::Variant args[2] = { com::Variant::FromBstr(com::Bstr(u"12")),
            com::Variant::FromBstr(com::Bstr::FromUtf8("\"" + file + "\"")) };
        com::DISPPARAMS params { args, nullptr, 2, 0 };
        EXPECT_EQ(dispatch->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params,
                      nullptr, nullptr, nullptr),
            com::S_OK);

        // The checks expect the window to have run and closed by the time Invoke returns: exactly
        // one window seen and the order already placed.
        EXPECT_EQ(user.windowsSeen, 1);
        const auto orders = Sim().Orders();
        ASSERT_EQ(orders.size(), 1u);
        EXPECT_EQ(orders[0].operation, c.operation);
        EXPECT_TRUE(orders[0].accepted) << orders[0].reason;
        EXPECT_EQ(orders[0].cooperationId, c.cooperationId);
        ASSERT_TRUE(orders[0].serial.has_value());
        EXPECT_EQ(Sim().UploadedFile(*orders[0].serial), zelvora::test::ReadFile(file));
        // Mode "1" expects the reply built around the order's download code and the id 12. Mode
        // "3" expects a fixed text.
        const QString expected = c.message ? QString::fromUtf8(c.message)
                                           : QString::fromStdString("提交Fulgo图铃成功，请回复确认消息或发短信DGY"
                                               + orders[0].downloadCode + "#12上行确认下载。");
        EXPECT_EQ(user.messages, QStringList { expected });
    }
}

} // namespace
