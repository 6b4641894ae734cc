/*
 * Covers the composer window's layout, its settings, the maker and model lists and its file
 * commands, all without a network or real processes. Make hands the window a recording launcher,
 * scripted dialogs and a phone lookup that returns a fixed list and logs each endpoint it is asked
 * for. Dialog answers are queued on the scripted dialogs before a command runs. The messages those
 * dialogs recorded and the command lines the launcher captured are then compared with what each
 * test expects. Pictures are generated quadrant images written into a per-test temporary
 * directory.
 */
#include "picture_composer/diy_mode2.h"
#include "picture_composer/hand_off.h"
#include "picture_composer/tests/test_pictures.h"
#include "picture_composer/tests/window_fixture.h"

#include "controls/transfer_button.h"
#include "platform/system/system.h"
#include "tests/support/test_env.h"
#include "webservice/text_encoding.h"

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;
    using test::Choose;
    using test::Items;
    using zelvora::test::MakeTempDir;
    using zelvora::test::ReadFile;

    using test::Phone;

    class ComposerWindow : public testing::Test {
    protected:
        // The phones vector is copied into the lambda so the lookup still works after Make
        // returns; each call logs its endpoint and answers with the same list.
        std::unique_ptr<CDIYMode2> Make(
            StartValues start = {}, std::vector<webservice::tagMobileStyle> phones = {})
        {
            ComposerServices services { m_launcher, m_dialogs, m_registry,
                [this, phones](const std::string& endpoint) {
                    m_endpointsAsked.push_back(endpoint);
                    return PhoneList(phones);
                } };
            return std::make_unique<CDIYMode2>(services, std::move(start));
        }

        // Writes a generated picture of the given size and format and returns its path, ready to
        // open.
        fs::path Picture(const char* name, int width, int height, const char* format = "png")
        {
            test::SavePicture(test::QuadrantPicture(width, height), m_dir / name, format);
            return m_dir / name;
        }

        QComboBox* List(CDIYMode2& window, int id) { return qobject_cast<QComboBox*>(window.Control(id)); }

        // Initialised before the registry, whose path is built from it.
        fs::path m_dir { MakeTempDir("window") };
        platform::Registry m_registry { m_dir / "registry.reg" };
        test::ScriptedDialogs m_dialogs;
        test::RecordingLauncher m_launcher;
        std::vector<std::string> m_endpointsAsked;
    };

    TEST_F(ComposerWindow, ControlsAtTheirPlacesWithBitmapsAndTooltips)
    {
        auto window = Make();
        EXPECT_EQ(window->size(), QSize(625, 417));
        EXPECT_EQ(window->windowTitle(), "Tavolin");
        // A non-empty mask means the window is given a shaped outline.
        EXPECT_FALSE(window->mask().isEmpty());
        const struct {
            int id;
            QRect place;
            const char* tip;
        } buttons[] = {
            { CDIYMode2::kIdOpen, { 37, 354, 68, 25 }, "打开" },
            { CDIYMode2::kIdSave, { 114, 354, 68, 25 }, "保存" },
            { CDIYMode2::kIdCapture, { 194, 354, 46, 25 }, "抓屏" },
            { CDIYMode2::kIdSend, { 459, 356, 122, 35 }, "发送到手机" },
            { CDIYMode2::kIdClose, { 590, 32, 24, 24 }, "关闭" },
            { CDIYMode2::kIdMinimise, { 572, 20, 19, 19 }, "最小化" },
        };
        // Each button must be a CTransferButton at its exact geometry, with its tooltip and a
        // hover image, and with its Fourth image equal to its Normal one.
        for (const auto& b : buttons) {
            auto* button = qobject_cast<CTransferButton*>(window->Control(b.id));
            ASSERT_NE(button, nullptr) << b.id;
            EXPECT_EQ(button->geometry(), b.place) << b.id;
            EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.tip)) << b.id;
            EXPECT_FALSE(button->Image(CTransferButton::Picture::Hover).isNull()) << b.id;
            EXPECT_EQ(button->Image(CTransferButton::Picture::Fourth),
                button->Image(CTransferButton::Picture::Normal));
        }
        EXPECT_EQ(window->Control(CDIYMode2::kIdMakers)->pos(), QPoint(80, 40));
        EXPECT_EQ(window->Control(CDIYMode2::kIdModels)->pos(), QPoint(274, 40));
        EXPECT_EQ(window->Control(CDIYMode2::kIdMakers)->width(), 130);
        auto caption = [&](int id) { return qobject_cast<QLabel*>(window->Control(id)); };
        EXPECT_EQ(caption(CDIYMode2::kIdMakerCaption)->geometry(), QRect(19, 43, 200, 15));
        EXPECT_EQ(caption(CDIYMode2::kIdMakerCaption)->text(), "手机厂商");
        EXPECT_EQ(caption(CDIYMode2::kIdModelCaption)->geometry(), QRect(215, 43, 200, 15));
        EXPECT_EQ(caption(CDIYMode2::kIdModelCaption)->text(), "手机型号");
        EXPECT_EQ(caption(CDIYMode2::kIdPartner)->geometry(), QRect(269, 353, 200, 62));
        // The captions reach over the lists, yet the pointer reaches the lists.
        EXPECT_EQ(window->childAt(145, 48), window->Control(CDIYMode2::kIdMakers));
        EXPECT_EQ(window->childAt(339, 48), window->Control(CDIYMode2::kIdModels));
    }

    TEST_F(ComposerWindow, SettingsGiveTheEndpointAndThePartnerLabel)
    {
        // This installation supplies both the endpoint passed to the lookup and the partner label
        // text.
        test::WriteInstallation(
            m_registry, m_dir, "http://127.0.0.1:9/Brisvane/MMSService.asmx", "www.partner.example");
        auto window = Make();
        // The lookup runs exactly once, at construction, with the endpoint from the installation.
        EXPECT_EQ(
            m_endpointsAsked, std::vector<std::string> { "http://127.0.0.1:9/Brisvane/MMSService.asmx" });
        auto* partner = qobject_cast<QLabel*>(window->Control(CDIYMode2::kIdPartner));
        EXPECT_EQ(partner->text(), "www.partner.example");
        EXPECT_TRUE(partner->font().bold());
    }

    TEST_F(ComposerWindow, WithoutAnInstallationBothTextsAreEmpty)
    {
        auto window = Make();
        // Without an installation the lookup still runs once, with an empty endpoint, and the
        // empty phone list leaves both lists with only their placeholder.
        EXPECT_EQ(m_endpointsAsked, std::vector<std::string> { "" });
        EXPECT_EQ(qobject_cast<QLabel*>(window->Control(CDIYMode2::kIdPartner))->text(), "");
        EXPECT_EQ(Items(List(*window, CDIYMode2::kIdMakers)), QStringList { "请选择手机厂商" });
        EXPECT_EQ(Items(List(*window, CDIYMode2::kIdModels)), QStringList { "请选择手机型号" });
    }

    TEST_F(ComposerWindow, MakerListSkipsOnlyConsecutiveRepeats)
    {
        // Records arrive in maker order A, A, B, A.
        auto window = Make({},
            { Phone("A", "x", 176, 208), Phone("A", "y", 240, 320), Phone("B", "z", 128, 160),
                Phone("A", "w", 320, 480) });
        QComboBox* makers = List(*window, CDIYMode2::kIdMakers);
        QComboBox* models = List(*window, CDIYMode2::kIdModels);
        // The two adjacent A records merge into one entry, but the A after B forms its own; the
        // placeholder stays first and selected.
        EXPECT_EQ(Items(makers), (QStringList { "请选择手机厂商", "A", "B", "A" }));
        EXPECT_EQ(makers->currentIndex(), 0);
        EXPECT_EQ(Items(models), QStringList { "请选择手机型号" });
        // Either A entry lists every A model in record order (x, y, w), not only the models of its
        // own run, and selects the first.
        for (int index : { 1, 3 }) {
            Choose(makers, index);
            EXPECT_EQ(Items(models), (QStringList { "x", "y", "w" }));
            EXPECT_EQ(models->currentIndex(), 0);
        }
        Choose(makers, 2);
        EXPECT_EQ(Items(models), QStringList { "z" });
    }

    TEST_F(ComposerWindow, ModelChoiceReshapesTheFrameOnlyWithAPicture)
    {
        auto window
            = Make({}, { Phone("A", "x", 240, 320), Phone("A", "y", 176, 208), Phone("B", "x", 100, 50) });
        QComboBox* makers = List(*window, CDIYMode2::kIdMakers);
        QComboBox* models = List(*window, CDIYMode2::kIdModels);
        // Maker A, then model y (176 x 208), chosen while no picture is open.
        Choose(makers, 1);
        Choose(models, 1);
        ASSERT_TRUE(window->OpenPicture(Picture("a.png", 400, 275).string()));
        // The choice made without a picture was not remembered.
        EXPECT_EQ(window->Document().Canvas().OutputSize(), (CSize { 128, 128 }));

        Choose(models, 0); // "x": the later record of that name, from maker B, wins
        EXPECT_EQ(window->Document().Canvas().OutputSize(), (CSize { 100, 50 }));
        Choose(models, 1);
        EXPECT_EQ(window->Document().Canvas().OutputSize(), (CSize { 176, 208 }));
        // The 176 x 208 frame is centred on the picture's centre (222, 210): 222 - 88 = 134, 210 -
        // 104 = 106, 134 + 176 = 310, 106 + 208 = 314.
        EXPECT_EQ(window->Document().Canvas().CropRect(), (CRect { 134, 106, 310, 314 }));
        // Another maker selects its first model but keeps the size.
        Choose(makers, 2);
        EXPECT_EQ(models->currentText(), "x");
        // The size stays 176 x 208 even though B's x would give 100 x 50.
        EXPECT_EQ(window->Document().Canvas().OutputSize(), (CSize { 176, 208 }));
    }

    TEST_F(ComposerWindow, StartFileFromTheCommandLine)
    {
        // The start values hold the id first and the start picture path second.
        auto window = Make({ "1234", Picture("start.jpg", 800, 600, "jpeg").string() });
        EXPECT_TRUE(m_dialogs.messages.empty());
        EXPECT_EQ(window->Document().Picture().size(), QSize(800, 600));
        window->OnSend();
        ASSERT_EQ(m_launcher.started.size(), 1u);
        // The file argument is the send file path in quotes; the id follows -c as it was given.
        EXPECT_EQ(m_launcher.started[0], "Courivo.exe -f \"" + SendFilePath() + "\" -c 1234");
    }

    TEST_F(ComposerWindow, RefusedStartFileIsReportedAndTheWindowStartsEmpty)
    {
        auto window = Make({ "", (m_dir / "missing.jpg").string() });
        // The start picture does not exist, so the unsupported-format message is the only one
        // shown.
        EXPECT_EQ(m_dialogs.messages, std::vector<std::string> { "文件格式不支持" });
        EXPECT_FALSE(window->Document().HasPicture());
    }

    TEST_F(ComposerWindow, CommandsWithoutAPictureAskForOne)
    {
        // An id with an empty picture path opens nothing and reports nothing at start.
        auto window = Make({ "1234", "" });
        window->OnSend();
        window->OnSave();
        // Each command reports its own message, send first and then save, and neither starts a
        // process.
        EXPECT_EQ(m_dialogs.messages,
            (std::vector<std::string> { "请先打开要进行发送的图形", "请先打开要进行保存的图形" }));
        EXPECT_TRUE(m_launcher.started.empty());
    }

    TEST_F(ComposerWindow, SendFailureIsReported)
    {
        auto window = Make({ "", Picture("a.png", 50, 50).string() });
        // Makes the recording launcher report failure for the next start.
        m_launcher.succeed = false;
        window->OnSend();
        EXPECT_EQ(m_dialogs.messages, std::vector<std::string> { "无法启动发生送程序" });
        // A failed start leaves the open picture in place.
        EXPECT_TRUE(window->Document().HasPicture());
    }

    TEST_F(ComposerWindow, OpenTakesTheChosenFile)
    {
        auto window = Make();
        // Answers are used in order, one per OnOpen: cancel, an existing BMP, then a path to a
        // file that was never written.
        m_dialogs.openAnswers
            = { std::nullopt, QString::fromStdString(Picture("b.bmp", 30, 20, "bmp").string()),
                  QString::fromStdString((m_dir / "photo.ico").string()) };
        window->OnOpen(); // cancelled
        EXPECT_FALSE(window->Document().HasPicture());
        EXPECT_TRUE(m_dialogs.messages.empty());
        window->OnOpen();
        EXPECT_EQ(window->Document().Picture().size(), QSize(30, 20));
        window->OnOpen();
        EXPECT_EQ(m_dialogs.messages, std::vector<std::string> { "文件格式不支持" });
        // A refused file leaves the previous picture loaded.
        EXPECT_EQ(window->Document().Picture().size(), QSize(30, 20));
    }

    TEST_F(ComposerWindow, SaveCopiesTheSourceAndReportsAFailedCopy)
    {
        auto window = Make({ "", Picture("source.png", 60, 40).string() });
        // Answers are used in order, one per OnSave: cancel, a path without an extension, then a
        // path inside a folder that does not exist.
        m_dialogs.saveAnswers = { std::nullopt, QString::fromStdString((m_dir / "picture").string()),
            QString::fromStdString((m_dir / "missing folder" / "x.png").string()) };
        window->OnSave(); // cancelled
        window->OnSave();
        // The chosen name gains .jpg, yet its bytes are the source PNG's unchanged, so saving
        // copies the file rather than re-encoding it.
        EXPECT_EQ(ReadFile(m_dir / "picture.jpg"), ReadFile(m_dir / "source.png"));
        EXPECT_TRUE(m_dialogs.messages.empty());
        window->OnSave();
        // Only the failed copy produced a message; the cancel produced none.
        EXPECT_EQ(m_dialogs.messages, std::vector<std::string> { "图形保存失败" });
    }

    TEST_F(ComposerWindow, DropOpensOnlyTheFirstFile)
    {
        auto window = Make();
        QMimeData data;
        data.setUrls({ QUrl::fromLocalFile(QString::fromStdString(Picture("first.png", 40, 30).string())),
            QUrl::fromLocalFile(QString::fromStdString(Picture("second.png", 50, 30).string())),
            QUrl::fromLocalFile(QString::fromStdString(Picture("third.png", 60, 30).string())) });
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &enter);
        // The enter event must be accepted for the drop to be delivered.
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window.get(), &drop);
        // Of the three dropped files, only the first is opened.
        EXPECT_EQ(window->Document().PicturePath(), (m_dir / "first.png").string());
    }

    TEST_F(ComposerWindow, CaptureGoesThroughATemporaryJpeg)
    {
        auto window = Make();
        // The scripted dialogs return this image as the screen capture.
        m_dialogs.screen = test::QuadrantPicture(1024, 768);
        window->OnCapture();
        ASSERT_TRUE(window->Document().HasPicture());
        EXPECT_EQ(window->Document().Picture().size(), QSize(1024, 768));
        const std::string path = window->Document().PicturePath();
        const std::string temp = platform::TempDirectory();
        // rfind from position 0 checks that the path begins with the temporary directory.
        ASSERT_EQ(path.rfind(temp, 0), 0u);
        const std::string name = path.substr(temp.size());
        EXPECT_TRUE(name.ends_with("zelvora.jpg"));
        // "zelvora.jpg" has 11 characters, so the rest of the name in front of it must parse as a
        // number.
        EXPECT_NO_THROW(std::stol(name.substr(0, name.size() - 11))) << name;
        // Save copies the capture file.
        m_dialogs.saveAnswers = { QString::fromStdString((m_dir / "captured.jpg").string()) };
        window->OnSave();
        // Save copies the capture file byte for byte.
        EXPECT_EQ(ReadFile(m_dir / "captured.jpg"), ReadFile(path));

        m_dialogs.screen = QImage();
        // With a null screen image, the capture is reported with the unsupported-format message.
        window->OnCapture();
        EXPECT_EQ(m_dialogs.messages, std::vector<std::string> { "文件格式不支持" });
    }

} // namespace
} // namespace zelvora::picture_composer
