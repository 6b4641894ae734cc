// Tavolin, the picture composer: opens a picture, frames the part that fits a phone's screen
// and hands it to the sending shell.
//
//     Tavolin [-f "FILE"] [-c ID]     or     Tavolin FILE

#include "picture_composer/command_line.h"
#include "picture_composer/composer_dialogs.h"
#include "picture_composer/diy_mode2.h"

#include "platform/process/process.h"
#include "platform/registry/registry.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt has taken its own options out of argv by now.
    const std::vector<std::string> args(argv + 1, argv + argc);
    using namespace zelvora;

    platform::PosixProcessLauncher launcher;
    picture_composer::DesktopDialogs dialogs;
    const platform::Registry registry = platform::Registry::Default();
    picture_composer::CDIYMode2 window(
        { launcher, dialogs, registry }, picture_composer::ParseCommandLine(args));
    // The window runs modally; the program ends when it closes.
    window.exec();
    return 0;
}
