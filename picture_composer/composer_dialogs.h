#pragma once

// What the composer window asks of the desktop: the file dialogs, its message box and a
// picture of the screen. Tests put a scripted double in its place, so that no modal window
// waits for a person.

#include <QImage>
#include <QString>

#include <optional>

class QWidget;

namespace zelvora::picture_composer {

// The file-type choices of the Open dialog, the first one selected.
QStringList OpenDialogFilters();
// The single choice of the Save dialog.
QString SaveDialogFilter();

class IComposerDialogs {
public:
    virtual ~IComposerDialogs() = default;
    // An existing file chosen in the open dialog; nullopt when cancelled.
    virtual std::optional<QString> ChooseOpenFile(QWidget* owner) = 0;
    // A file name chosen in the save dialog, replacing an existing file only after the user
    // confirmed it; nullopt when cancelled.
    virtual std::optional<QString> ChooseSaveFile(QWidget* owner) = 0;
    // The skinned message box with its OK button, modal, without parent.
    virtual void ShowMessage(const QString& message) = 0;
    // The whole primary screen; a null image when it cannot be read.
    virtual QImage GrabScreen() = 0;
};

class DesktopDialogs final : public IComposerDialogs {
public:
    std::optional<QString> ChooseOpenFile(QWidget* owner) override;
    std::optional<QString> ChooseSaveFile(QWidget* owner) override;
    void ShowMessage(const QString& message) override;
    QImage GrabScreen() override;
};

} // namespace zelvora::picture_composer
