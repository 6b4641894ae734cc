/*
 * Implements the composer's desktop dialogs with Qt: modal file dialogs for opening and saving,
 * the suite's skinned message box and a grab of the primary screen. Each chooser runs its dialog
 * with exec and turns a cancel or an empty selection into nullopt.
 */
#include "picture_composer/composer_dialogs.h"

#include "controls/message_dlg.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace zelvora::picture_composer {

QStringList OpenDialogFilters()
{
    return {
        QStringLiteral("媒体 (*.jpg *.gif *.png *.bmp *.tiff *.emf *.jpeg)"),
        QStringLiteral("JPEG format (*.jpg *.jpeg)"),
        QStringLiteral("GIF format (*.gif)"),
        QStringLiteral("PNG format (*.png)"),
        QStringLiteral("BMP format\t\t\t  (*.bmp)"),
        QStringLiteral("TIFF format (*.tiff)"),
        QStringLiteral("EMF format (*.emf)"),
    };
}

QString SaveDialogFilter()
{
    return QStringLiteral("图形 文件 (*.*)");
}

std::optional<QString> DesktopDialogs::ChooseOpenFile(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(OpenDialogFilters());
    // OpenDialogFilters builds the same list on each call, so its first entry matches the filter
    // set just above and can be selected.
    dialog.selectNameFilter(OpenDialogFilters().first());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> DesktopDialogs::ChooseSaveFile(QWidget* owner)
{
    QFileDialog dialog(owner);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(SaveDialogFilter());
    // The dialog asks before replacing an existing file; with ".jpg" as its default suffix it
    // asks about the name the picture will really get.
    dialog.setDefaultSuffix(QStringLiteral("jpg"));
    // Clearing DontConfirmOverwrite keeps Qt's replace prompt on, and ComposerDocument::Save
    // relies on that prompt when it overwrites the chosen name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void DesktopDialogs::ShowMessage(const QString& message)
{
    CMessageDlg dialog(controls::MessageDlgVariant::ForTavolin());
    dialog.SetMessage(message);
    dialog.exec();
}

QImage DesktopDialogs::GrabScreen()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return {};
    // Window id 0 grabs the whole screen; without a primary screen the result is a null image.
    return screen->grabWindow(0).toImage();
}

} // namespace zelvora::picture_composer
