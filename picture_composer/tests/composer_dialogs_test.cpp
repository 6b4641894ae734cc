/*
 * Tests DesktopDialogs against real Qt windows: a message box, the open and save file dialogs and
 * a screen capture. Each modal call blocks in its own event loop. So before each call, WhenShown
 * arms a timer that waits for the dialog, records its settings and closes it. The call under test
 * then returns, and the test checks what was recorded.
 */
#include "picture_composer/composer_dialogs.h"

#include "controls/message_dlg.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QFileDialog>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace zelvora::picture_composer {
namespace {

    // Runs `answer` on the modal window once it is up; the dialog's own loop then ends.
    template <typename Dialog> void WhenShown(std::function<void(Dialog*)> answer)
    {
        // Polls every 5 ms because the dialog is only created inside the call that follows. The
        // timer's ticks are delivered by that dialog's own event loop.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, answer] {
            // Ticks while no modal window, or another type of window, is active do nothing. Once
            // the wanted type is active, the timer is stopped and scheduled for deletion before
            // answering, so closing the dialog cannot trigger a second answer.
            if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                answer(dialog);
            }
        });
        timer->start();
    }

    TEST(DesktopDialogs, MessageIsTheSkinnedBoxWithOneButton)
    {
        QString shown;
        bool twoButtons = true;
        WhenShown<CMessageDlg>([&](CMessageDlg* dialog) {
            shown = dialog->Message();
            twoButtons = dialog->HasTwoButtons();
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks and confirms as on Enter
        });
        // Returns only after the timer's answer has accepted the box.
        DesktopDialogs().ShowMessage(QStringLiteral("文件格式不支持"));
        EXPECT_EQ(shown, "文件格式不支持");
        EXPECT_FALSE(twoButtons);
    }

    TEST(DesktopDialogs, OpenOffersThePictureTypesAndExistingFilesOnly)
    {
        const auto dir = zelvora::test::MakeTempDir("open");
        zelvora::test::WriteFile(dir / "a.jpg", "x");
        QStringList filters;
        QString selectedFilter;
        QFileDialog::FileMode mode {};
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            filters = dialog->nameFilters();
            selectedFilter = dialog->selectedNameFilter();
            mode = dialog->fileMode();
            // Selecting the file written earlier, before accepting, lets the existing-file dialog
            // take it.
            dialog->selectFile(QString::fromStdString((dir / "a.jpg").string()));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks and confirms as on Enter
        });
        const std::optional<QString> chosen = DesktopDialogs().ChooseOpenFile(nullptr);
        EXPECT_EQ(chosen, QString::fromStdString((dir / "a.jpg").string()));
        // The first filter lists every type and is the one preselected; the last filter names EMF
        // alone.
        ASSERT_EQ(filters.size(), 7);
        EXPECT_EQ(filters[0], "媒体 (*.jpg *.gif *.png *.bmp *.tiff *.emf *.jpeg)");
        EXPECT_EQ(filters[6], "EMF format (*.emf)");
        EXPECT_EQ(selectedFilter, filters[0]);
        // The description keeps its tabs, though the dialog shows them as one space.
        EXPECT_EQ(OpenDialogFilters()[4], "BMP format\t\t\t  (*.bmp)");
        EXPECT_EQ(mode, QFileDialog::ExistingFile);

        WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
        // Rejecting the dialog yields no value at all, rather than an empty name.
        EXPECT_EQ(DesktopDialogs().ChooseOpenFile(nullptr), std::nullopt);
    }

    TEST(DesktopDialogs, SaveAsksBeforeReplacingAndSuggestsJpg)
    {
        const auto dir = zelvora::test::MakeTempDir("save");
        bool confirms = false;
        QString suffix;
        QStringList filters;
        WhenShown<QFileDialog>([&](QFileDialog* dialog) {
            confirms = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            suffix = dialog->defaultSuffix();
            filters = dialog->nameFilters();
            // Chosen without an extension, the name gains the dialog's default suffix.
            dialog->selectFile(QString::fromStdString((dir / "picture").string()));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog checks and confirms as on Enter
        });
        const std::optional<QString> chosen = DesktopDialogs().ChooseSaveFile(nullptr);
        EXPECT_TRUE(confirms);
        EXPECT_EQ(suffix, "jpg");
        EXPECT_EQ(filters, QStringList { SaveDialogFilter() });
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, QString::fromStdString((dir / "picture.jpg").string()));
    }

    TEST(DesktopDialogs, ScreenCaptureCoversThePrimaryScreen)
    {
        const QImage screen = DesktopDialogs().GrabScreen();
        ASSERT_FALSE(screen.isNull());
        // The capture is in device pixels, so its size is the logical screen size times the pixel
        // ratio.
        EXPECT_EQ(screen.size(),
            QGuiApplication::primaryScreen()->size() * QGuiApplication::primaryScreen()->devicePixelRatio());
    }

} // namespace
} // namespace zelvora::picture_composer
