/*
 * Runs the composer against a provider web-service simulator and a real process launcher. Each
 * test starts a simulator process, writes an installation into a test registry pointing at its
 * endpoint, and builds the window from those settings. The phone lists therefore come over the
 * network, and the chosen model sets the output size. Sending starts the recording shell program
 * from the test's courier directory, and that program writes its arguments to the file named in
 * the environment. WaitForLines then polls for that file to read back exactly what the shell
 * received.
 */
#include "picture_composer/diy_mode2.h"
#include "picture_composer/hand_off.h"
#include "picture_composer/tests/test_pictures.h"
#include "picture_composer/tests/window_fixture.h"

#include "platform/process/process.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <QComboBox>
#include <QImageReader>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;
    using test::Choose;
    using zelvora::test::MakeTempDir;
    using zelvora::test::ProviderSimProcess;
    using zelvora::test::ReadFile;

    // The file appears in one piece (the stand-in renames it into place).
    std::optional<std::vector<std::string>> WaitForLines(const fs::path& file)
    {
        // Polls every 10 ms for up to 20 seconds; if the file is still missing, it yields nullopt
        // so the test reports that the shell never ran instead of hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!fs::exists(file)) {
            if (std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::vector<std::string> lines;
        std::istringstream text(ReadFile(file));
        // One entry per argument, since the shell ends each one with a newline; getline yields no
        // empty entry after the final newline.
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    class ComposerWithProvider : public testing::Test {
    protected:
        std::unique_ptr<CDIYMode2> Start(const ProviderSimProcess& sim, StartValues start)
        {
            // Points the installation at this simulator's endpoint and sets the partner label; no
            // phone lookup function is passed to the services here, so the lists come from that
            // endpoint.
            test::WriteInstallation(m_registry, m_dir, sim.EndpointUrl(), "www.partner.example");
            return std::make_unique<CDIYMode2>(
                ComposerServices { m_launcher, m_dialogs, m_registry }, std::move(start));
        }

        int IndexOf(QComboBox* list, const char* text)
        {
            // A missing text is reported as a failure, but -1 is still returned and handed on to
            // Choose.
            const int index = list->findText(QString::fromUtf8(text));
            EXPECT_GE(index, 0) << text;
            return index;
        }

        fs::path m_dir { MakeTempDir("provider") };
        platform::Registry m_registry { m_dir / "registry.reg" };
        test::ScriptedDialogs m_dialogs;
        // Starts real processes from the directory fixed at build time, unlike the recording
        // launcher of the other fixtures.
        platform::PosixProcessLauncher m_launcher { TAVOLIN_TEST_COURIVO_DIR };
    };

    TEST_F(ComposerWithProvider, ListsThePhonesAndSendsThroughTheShellInItsOwnDirectory)
    {
        ProviderSimProcess sim;
        test::SavePicture(test::QuadrantPicture(800, 600), m_dir / "start.jpg", "jpeg");
        auto window = Start(sim, { "1234", (m_dir / "start.jpg").string() });

        auto* makers = qobject_cast<QComboBox*>(window->Control(CDIYMode2::kIdMakers));
        auto* models = qobject_cast<QComboBox*>(window->Control(CDIYMode2::kIdModels));
        ASSERT_GT(makers->count(), 2);
        EXPECT_EQ(makers->itemText(0), "请选择手机厂商");
        Choose(makers, IndexOf(makers, "诺基亚"));
        Choose(models, IndexOf(models, "N73"));
        // The N73 record in the simulator's data gives a 240 x 320 output.
        EXPECT_EQ(window->Document().Canvas().OutputSize(), (CSize { 240, 320 }));

        const fs::path argvFile = m_dir / "argv.txt";
        // Set before sending so that the started shell inherits it; the overwrite flag replaces
        // any value left by an earlier test.
        setenv("TAVOLIN_TEST_ARGV_FILE", argvFile.c_str(), 1);
        window->OnSend();
        EXPECT_TRUE(m_dialogs.messages.empty());
        const auto argv = WaitForLines(argvFile);
        ASSERT_TRUE(argv.has_value()) << "the sending shell never started";
        // After splitting, the shell sees the send file path as one plain argument and the id from
        // the start values after -c.
        EXPECT_EQ(*argv, (std::vector<std::string> { "-f", SendFilePath(), "-c", "1234" }));
        QImageReader sent(QString::fromStdString(SendFilePath()));
        EXPECT_EQ(sent.format(), "jpeg");
        // The sent file is a JPEG rendered at the model's output size, not a copy of the 800 x 600
        // start picture.
        EXPECT_EQ(sent.size(), QSize(240, 320));
    }

    TEST_F(ComposerWithProvider, OddScreenSizesFallBackToTheStartSize)
    {
        zelvora::test::WriteFile(m_dir / "models.csv",
            "manuf,name,mediaType,width,height\n"
            "Odd,zero,JPEG,0,320\n"
            "Odd,negative,JPEG,-240,-320\n"
            "Odd,huge,JPEG,100000,100000\n"
            "Odd,fine,JPEG,176,220\n");
        // The simulator serves these rows in place of its own model data.
        ProviderSimProcess sim({ "--models", (m_dir / "models.csv").string() });
        test::SavePicture(test::QuadrantPicture(400, 275), m_dir / "a.png", "png");
        auto window = Start(sim, { "", (m_dir / "a.png").string() });
        auto* makers = qobject_cast<QComboBox*>(window->Control(CDIYMode2::kIdMakers));
        auto* models = qobject_cast<QComboBox*>(window->Control(CDIYMode2::kIdModels));
        Choose(makers, IndexOf(makers, "Odd"));
        // All four rows share the maker Odd, so the model list holds each of them and no
        // placeholder.
        ASSERT_EQ(models->count(), 4);
        const struct {
            const char* model;
            CSize size;
        } cases[] = { { "fine", { 176, 220 } }, { "zero", { 128, 128 } }, { "negative", { 128, 128 } },
            { "huge", { 128, 128 } } };
        // "fine" comes first, so each odd size is checked against a real size already in place:
        // zero, negative and oversized screens all reset the output to 128 x 128 rather than
        // keeping 176 x 220.
        for (const auto& c : cases) {
            Choose(models, IndexOf(models, c.model));
            EXPECT_EQ(window->Document().Canvas().OutputSize(), c.size) << c.model;
        }
    }

    TEST_F(ComposerWithProvider, UnreachableServiceLeavesThePlaceholders)
    {
        std::string endpoint;
        {
            // The simulator stops when this block ends, leaving an endpoint that no longer
            // answers.
            ProviderSimProcess sim;
            endpoint = sim.EndpointUrl();
        }
        test::WriteInstallation(m_registry, m_dir, endpoint, "x");
        CDIYMode2 window(ComposerServices { m_launcher, m_dialogs, m_registry }, {});
        // A failed lookup leaves only the maker placeholder, and no message is shown for it.
        EXPECT_EQ(test::Items(qobject_cast<QComboBox*>(window.Control(CDIYMode2::kIdMakers))),
            QStringList { "请选择手机厂商" });
        EXPECT_TRUE(m_dialogs.messages.empty());
    }

} // namespace
} // namespace zelvora::picture_composer
