/*
 * Checks the four readers against registry values and settings files written into a fresh folder
 * for each test. The tests cover which keys each reader takes and which defaults apply when the
 * file or a registry value is missing, oversized or not validly scrambled. They also cover how
 * texts are cut and integers parsed, and that reading never changes the file. The fixture builds
 * an installation through SetRegistry and Install, and each test then calls the readers on its
 * Registry. The last test forks an in-place rewriter beside several readers to show that no reader
 * ever sees the plain file.
 */
#include "settings/installation_settings.h"

#include "settings/scramble.h"
#include "settings/tests/child_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <functional>

using namespace zelvora::settings;
using zelvora::platform::Registry;
using zelvora::platform::RegResult;
using zelvora::platform::RegRoot;
using zelvora::test::MakeTempDir;
using zelvora::test::ReadFile;
using zelvora::test::WriteFile;
using zelvora::settings::test::SpawnChild;
using zelvora::settings::test::WaitExitCode;

namespace {

// Every value differs from its reader's default (SendLen 2048 against 1024, for example), so a
// matching result shows the value was actually read. Lines end in CRLF, and the partner text is
// multi-byte UTF-8.
const std::string kFullFile = "[WebService]\r\n"
                              "URL=http://127.0.0.1:8080/Brisvane/MMSService.asmx\r\n"
                              "[Cooperation]\r\n"
                              "URL=合作伙伴网站\r\n"
                              "ID=1234\r\n"
                              "[UpFile]\r\n"
                              "SendLen=2048\r\n"
                              "[DownLoad]\r\n"
                              "Readlen=8192\r\n"
                              "RetryInterval=250\r\n"
                              "RetrySum=3\r\n"
                              "SaveLen=65536\r\n"
                              "ThreadSum=2\r\n"
                              "[Perchway]\r\n"
                              "interval=400\r\n"
                              "audiofilter=.mp3;.arm;.wav\r\n"
                              "showtime=3000\r\n"
                              "[Portal]\r\n"
                              "SsoHost=127.0.0.1:9090\r\n"
                              "ServiceId=-SVC7\r\n";

// An installation in a fresh folder with its own registry store.
class InstallationSettings : public testing::Test {
protected:
    // Each test gets its own temporary root with the registry store kept as a file inside it, so
    // no test sees another test's values.
    InstallationSettings()
        : m_root(MakeTempDir("installation"))
        , m_registry(m_root / "registry.reg")
    {
        std::filesystem::create_directories(m_root / "install");
    }

    // Ends in '/' as a path value should, so the directly joining readers find
    // install/zelvora.ini.
    std::string InstallDir() const { return (m_root / "install").string() + "/"; }
    std::filesystem::path SettingsFile() const { return m_root / "install" / "zelvora.ini"; }

    void SetRegistry(std::string_view name, std::string_view value)
    {
        ASSERT_EQ(m_registry.SetString(RegRoot::LocalMachine, "software\\zelvora", name, value), RegResult::Success);
    }
    void Install(const std::string& plainSettings)
    {
        SetRegistry("path", InstallDir());
        SetRegistry("ini", "zelvora.ini");
        SetRegistry("shell", "Courivo");
        // Scrambled with the same key string the readers use, so this file reads as valid.
        WriteFile(SettingsFile(), Scramble(plainSettings, KeyByte(kKeyString)));
    }

    std::filesystem::path m_root;
    Registry m_registry;
};

void ExpectDefaults(const CorvaneSettings& corvane)
{
    EXPECT_EQ(corvane.webServiceUrl, "");
    EXPECT_EQ(corvane.cooperationId, 0);
    EXPECT_EQ(corvane.sendLen, 1024);
    EXPECT_TRUE(corvane.portal.empty());
}

void ExpectDownloadDefaults(const QuilletSettings& quillet)
{
    EXPECT_EQ(quillet.readLen, 4096);
    EXPECT_EQ(quillet.retryInterval, 1000);
    EXPECT_EQ(quillet.retrySum, 5);
    EXPECT_EQ(quillet.saveLen, 204800);
    EXPECT_EQ(quillet.threadSum, 10);
}

} // namespace

TEST_F(InstallationSettings, EachReaderTakesItsOwnKeys)
{
    Install(kFullFile);

    const auto tavolin = ReadTavolinSettings(m_registry);
    EXPECT_EQ(tavolin.webServiceUrl, "http://127.0.0.1:8080/Brisvane/MMSService.asmx");
    EXPECT_EQ(tavolin.partnerText, "合作伙伴网站");

    const auto corvane = ReadCorvaneSettings(m_registry);
    EXPECT_EQ(corvane.webServiceUrl, "http://127.0.0.1:8080/Brisvane/MMSService.asmx");
    EXPECT_EQ(corvane.cooperationId, 1234);
    EXPECT_EQ(corvane.sendLen, 2048);
    // std::map compares in key order, so the order of the Portal lines in the file does not
    // matter.
    const std::map<std::string, std::string> portal { { "ServiceId", "-SVC7" }, { "SsoHost", "127.0.0.1:9090" } };
    EXPECT_EQ(corvane.portal, portal);

    const auto quillet = ReadQuilletSettings(m_registry);
    EXPECT_EQ(quillet.installDirectory, InstallDir());
    // Quillet adds its own '/' and InstallDir already ends in one, so the expected path holds a
    // doubled separator.
    EXPECT_EQ(quillet.settingsFile, InstallDir() + "/zelvora.ini");
    EXPECT_EQ(quillet.readLen, 8192);
    EXPECT_EQ(quillet.retryInterval, 250);
    EXPECT_EQ(quillet.retrySum, 3);
    EXPECT_EQ(quillet.saveLen, 65536);
    EXPECT_EQ(quillet.threadSum, 2);

    const auto perchway = ReadPerchwaySettings(m_registry);
    EXPECT_EQ(perchway.interval, 400);
    EXPECT_EQ(perchway.audioFilter, ".mp3;.arm;.wav");
    EXPECT_EQ(perchway.showTime, 3000);
    EXPECT_EQ(perchway.cooperationId, 1234);
    EXPECT_EQ(perchway.shellPath, InstallDir() + "/Courivo");
}

TEST_F(InstallationSettings, AFileWithOnlyTheEndpointGivesItAndTheDefaultsAndStaysAsItWas)
{
    Install("[WebService]\r\nURL=http://h:81/MMSService.asmx\r\n");
    const std::string before = ReadFile(SettingsFile());

    const auto tavolin = ReadTavolinSettings(m_registry);
    EXPECT_EQ(tavolin.webServiceUrl, "http://h:81/MMSService.asmx");
    EXPECT_EQ(tavolin.partnerText, kDefaultPartnerText);
    const auto corvane = ReadCorvaneSettings(m_registry);
    EXPECT_EQ(corvane.webServiceUrl, "http://h:81/MMSService.asmx");
    EXPECT_EQ(corvane.cooperationId, 0);
    EXPECT_EQ(corvane.sendLen, 1024);
    EXPECT_TRUE(corvane.portal.empty());
    ExpectDownloadDefaults(ReadQuilletSettings(m_registry));

    // Byte-for-byte equality shows that none of the readers wrote the file.
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}

TEST_F(InstallationSettings, AFileThatIsNotValidlyScrambledGivesTheDefaultsAndIsNeverChanged)
{
    // Each case is a file the readers must refuse: text with no trailer, a trailer made with a
    // different key byte, fewer than five bytes, no bytes, or noise.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        { "plain ini", kFullFile },
        { "another key", Scramble(kFullFile, KeyByte("zelvorb")) },
        { "another seed", Scramble(kFullFile, KeyByte(kKeyString, kKeySeed ^ 1)) },
        { "short", "\xCF\xCC" },
        { "empty", "" },
        { "garbage", std::string(1000, '\xA5') },
    };
    // Installs once to set the registry values; each case then overwrites only the file.
    Install(kFullFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(SettingsFile(), c.bytes);

        const auto tavolin = ReadTavolinSettings(m_registry);
        // The registry read is complete but the profile is empty, so every key takes its default.
        // partnerText becomes kDefaultPartnerText, not the empty text of a stopped read.
        EXPECT_EQ(tavolin.webServiceUrl, "");
        EXPECT_EQ(tavolin.partnerText, kDefaultPartnerText);
        ExpectDefaults(ReadCorvaneSettings(m_registry));
        const auto quillet = ReadQuilletSettings(m_registry);
        EXPECT_EQ(quillet.installDirectory, InstallDir());
        ExpectDownloadDefaults(quillet);
        // The toolbar restores its own defaults but keeps the cooperation id it had.
        const auto perchway = ReadPerchwaySettings(m_registry, { 5, ".ogg", 7, 77, "old shell" });
        EXPECT_EQ(perchway.interval, 1000);
        EXPECT_EQ(perchway.audioFilter, ".mp3;.arm");
        EXPECT_EQ(perchway.showTime, 1000);
        EXPECT_EQ(perchway.cooperationId, 77);
        EXPECT_EQ(perchway.shellPath, InstallDir() + "/Courivo");

        EXPECT_EQ(ReadFile(SettingsFile()), c.bytes);
    }
    // A missing file takes the CannotOpen path. The check that follows shows the reader did not
    // create it.
    std::filesystem::remove(SettingsFile());
    ExpectDefaults(ReadCorvaneSettings(m_registry));
    EXPECT_FALSE(std::filesystem::exists(SettingsFile()));
}

TEST_F(InstallationSettings, WithoutTheRegistryKeyNothingIsRead)
{
    WriteFile(SettingsFile(), Scramble(kFullFile, KeyByte(kKeyString)));

    // OpenKey fails, so every reader returns before looking at the file, whatever it holds.
    const auto tavolin = ReadTavolinSettings(m_registry);
    EXPECT_EQ(tavolin.webServiceUrl, "");
    EXPECT_EQ(tavolin.partnerText, ""); // the window's initial text, not the default
    ExpectDefaults(ReadCorvaneSettings(m_registry));
    const auto quillet = ReadQuilletSettings(m_registry);
    EXPECT_EQ(quillet.installDirectory, "");
    ExpectDownloadDefaults(quillet);
    // No path was read, so every field of current, shellPath included, comes back unchanged.
    const auto perchway = ReadPerchwaySettings(m_registry, { 5, ".ogg", 7, 77, "old shell" });
    EXPECT_EQ(perchway.interval, 5);
    EXPECT_EQ(perchway.audioFilter, ".ogg");
    EXPECT_EQ(perchway.showTime, 7);
    EXPECT_EQ(perchway.cooperationId, 77);
    EXPECT_EQ(perchway.shellPath, "old shell");
}

TEST_F(InstallationSettings, MissingValuesReadAsEmpty)
{
    WriteFile(SettingsFile(), Scramble(kFullFile, KeyByte(kKeyString)));
    SetRegistry("path", InstallDir());
    // No ini: the composer looks for the directory itself, which is no settings file.
    EXPECT_EQ(ReadTavolinSettings(m_registry).partnerText, kDefaultPartnerText);
    // Perchway joins path + "/" + "", which is again the directory, so its keys fall back to their
    // defaults, such as interval 1000.
    const auto perchway = ReadPerchwaySettings(m_registry);
    EXPECT_EQ(perchway.shellPath, InstallDir()); // no shell value: nothing appended
    EXPECT_EQ(perchway.interval, 1000);
}

// With a path lacking its trailing '/', the joined-directly readers look for "installzelvora.ini".
TEST_F(InstallationSettings, APathWithoutItsSeparatorDefeatsOnlyTheDirectlyJoiningReaders)
{
    Install(kFullFile);
    // Example: with root R, the direct join gives R/installzelvora.ini, which does not exist. The
    // separator join gives R/install/zelvora.ini, which does.
    SetRegistry("path", (m_root / "install").string());

    EXPECT_EQ(ReadTavolinSettings(m_registry).webServiceUrl, "");
    EXPECT_EQ(ReadCorvaneSettings(m_registry).cooperationId, 0);
    EXPECT_EQ(ReadQuilletSettings(m_registry).readLen, 8192);
    const auto perchway = ReadPerchwaySettings(m_registry);
    EXPECT_EQ(perchway.cooperationId, 1234);
    EXPECT_EQ(perchway.shellPath, (m_root / "install").string() + "/Courivo");
}

// A value must fit its reader's buffer with its terminating zero; one that does not stops the
// read. The composer tells a stopped read (both texts empty) from an unreadable file (default).
TEST_F(InstallationSettings, RegistryValuesMustFitTheReadersBuffers)
{
    Install(kFullFile);
    const struct {
        size_t pathLength;
        bool composerReads;
        bool toolbarReads;
    } cases[] = {
        { 259, true, true },
        { 260, false, true },
        { 1023, false, true },
        { 1024, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pathLength);
        // Two slashes around pathLength − 2 letters make a value of exactly pathLength bytes. In
        // the first case that is 259 bytes, which with its terminating zero fills the 260-byte
        // buffer.
        const std::string path = "/" + std::string(c.pathLength - 2, 'p') + "/";
        SetRegistry("path", path);
        // A path that fits names no real folder, so the file is unreadable and the default
        // appears. A path that does not fit stops the read, and the text stays empty.
        EXPECT_EQ(ReadTavolinSettings(m_registry).partnerText, c.composerReads ? kDefaultPartnerText : "");
        EXPECT_EQ(ReadQuilletSettings(m_registry).installDirectory, c.composerReads ? path : "");
        EXPECT_EQ(ReadPerchwaySettings(m_registry, { .shellPath = "old" }).shellPath,
            c.toolbarReads ? path + "/Courivo" : "old");
    }
    SetRegistry("path", InstallDir());
    // 260 bytes do not fit the buffer, so the read stops after path has been stored.
    SetRegistry("ini", std::string(260, 'i'));
    const auto quillet = ReadQuilletSettings(m_registry);
    EXPECT_EQ(quillet.installDirectory, InstallDir()); // read before the ini value stopped it
    EXPECT_EQ(quillet.settingsFile, "");
    // The toolbar takes the path as its shell path before the ini value stops the read.
    SetRegistry("ini", std::string(1024, 'i'));
    EXPECT_EQ(ReadPerchwaySettings(m_registry, { .shellPath = "old" }).shellPath, InstallDir());
}

TEST_F(InstallationSettings, TextsAreCutToTheBufferAndIntegersReadAsTheProfileReadsThem)
{
    const std::string longUrl = "http://h/" + std::string(400, 'u');
    const std::string longFilter = std::string(1100, 'f');
    // LF line endings here, against the CRLF of kFullFile.
    Install("[WebService]\nURL=" + longUrl + "\n[Cooperation]\nID=12abc\n[UpFile]\nSendLen=abc\n"
        + "[Perchway]\naudiofilter=" + longFilter + "\ninterval=-5\n");
    // The 409-byte URL is cut to 259 bytes, one short of the 260-byte buffer.
    EXPECT_EQ(ReadTavolinSettings(m_registry).webServiceUrl, longUrl.substr(0, 259));
    const auto corvane = ReadCorvaneSettings(m_registry);
    EXPECT_EQ(corvane.webServiceUrl, longUrl.substr(0, 259));
    // ID=12abc gives its leading digits, 12. SendLen=abc has no digits and reads as 0. interval=-5
    // shows that a sign is accepted.
    EXPECT_EQ(corvane.cooperationId, 12);
    EXPECT_EQ(corvane.sendLen, 0);
    const auto perchway = ReadPerchwaySettings(m_registry);
    EXPECT_EQ(perchway.audioFilter, longFilter.substr(0, 1023));
    EXPECT_EQ(perchway.interval, -5);
}

// Readers in several processes at once, beside the update manager's in-place rewrite: every
// read finds the configured values and the file ends byte for byte as it began.
TEST_F(InstallationSettings, ConcurrentReadersNeverCorruptTheFileOrFallBackToDefaults)
{
    Install(kFullFile);
    const std::string before = ReadFile(SettingsFile());
    const auto done = m_root / "rewriter-done";
    // The child runs 100 unlock, edit, lock rounds with an edit that changes nothing. Any status
    // other than Ok makes it exit with 1.
    const pid_t rewriter = SpawnChild([&] {
        for (int round = 0; round < 100; ++round) {
            if (WithUnlockedFile(SettingsFile(), kKeyString, [](const auto&) { return true; }) != ScrambleStatus::Ok)
                return 1;
        }
        return 0;
    });
    std::vector<pid_t> readers;
    for (int i = 0; i < 4; ++i) {
        readers.push_back(SpawnChild([&, i] {
            int reads = 0;
            // Each reader reads at least 30 times and keeps going until the marker exists, so its
            // reads overlap the whole rewriter run. A reader that caught the plain file would get
            // NoTrailer and the default 1024 or 1000.
            while (reads < 30 || !std::filesystem::exists(done)) {
                const bool ok = i % 2 == 0 ? ReadCorvaneSettings(m_registry).sendLen == 2048
                                           : ReadPerchwaySettings(m_registry).interval == 400;
                if (!ok)
                    return 1;
                ++reads;
            }
            return 0;
        }));
    }
    EXPECT_EQ(WaitExitCode(rewriter), 0);
    // Written only after the rewriter has exited, so the readers stop only once no rewrite can
    // still be running.
    WriteFile(done, "");
    for (const pid_t pid : readers)
        EXPECT_EQ(WaitExitCode(pid), 0) << "a reader fell back to the defaults";
    // Unlocking and relocking with the same key reproduces the same bytes, so after 100 rounds the
    // file must equal its starting form.
    EXPECT_EQ(ReadFile(SettingsFile()), before);
}
