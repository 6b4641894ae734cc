// Courivo: the sending shell. Started by the composers with a file (and a cooperation id) or
// by the browser toolbar with a web address; fetches an address into the temporary directory
// and hands the file to the sender's Send component, which runs the send window.

#include "outside/sending_shell/qt_shell_ui.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    // Taken before QApplication, which removes the switches it knows from argv.
    std::vector<std::string> args(argv + 1, argv + argc);
    QApplication app(argc, argv);
    zelvora::sending_shell::QtShellUi ui;
    return zelvora::sending_shell::RunShell(args, ui);
}
