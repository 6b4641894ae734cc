#pragma once

// Pieces the composer window's tests share: scripted dialogs, a recording process launcher,
// an installation's registry and settings file, and mouse events.

#include "picture_composer/composer_dialogs.h"
#include "picture_composer/diy_mode2.h"
#include "picture_composer/tests/test_doubles.h"

#include "platform/process/process.h"
#include "platform/registry/registry.h"

#include <QComboBox>
#include <QImage>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zelvora::picture_composer::test {

class ScriptedDialogs final : public IComposerDialogs {
public:
    std::optional<QString> ChooseOpenFile(QWidget*) override { return Next(openAnswers); }
    std::optional<QString> ChooseSaveFile(QWidget*) override { return Next(saveAnswers); }
    void ShowMessage(const QString& message) override { messages.push_back(message.toStdString()); }
    QImage GrabScreen() override { return screen; }

    std::deque<std::optional<QString>> openAnswers;
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<std::string> messages;
    QImage screen;

private:
    static std::optional<QString> Next(std::deque<std::optional<QString>>& answers)
    {
        if (answers.empty())
            return std::nullopt;
        const std::optional<QString> answer = std::move(answers.front());
        answers.pop_front();
        return answer;
    }
};

// Writes HKLM\software\zelvora (path, ini) and a scrambled settings file into `dir`.
void WriteInstallation(const platform::Registry& registry, const std::filesystem::path& dir,
    const std::string& webServiceUrl, const std::string& partnerText);

// A left press, a move with the given buttons and modifiers, a release, at window points.
void Press(QWidget* window, QPoint point);
void Move(QWidget* window, QPoint point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {});
void Release(QWidget* window, QPoint point);

// Selects an entry as the user would, which is what the window acts on.
void Choose(QComboBox* list, int index);
QStringList Items(const QComboBox* list);

} // namespace zelvora::picture_composer::test
