// A shaped skinned dialog for the X smoke test: a message box with rounded corners cut away and
// one OK button, at a known place on the screen. Prints "ready" once it is on screen and
// "result <id>" when the dialog ends; gives up by itself after a minute.

#include "controls/message_dlg.h"
#include "controls/tests/smoke_skin.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir folder;
    const auto skin = zelvora::controls::test::WriteSmokeSkin(folder.path());

    CMessageDlg dlg(zelvora::controls::MessageDlgVariant { skin });
    dlg.SetMessage(QStringLiteral("ok"));
    dlg.move(zelvora::controls::test::kSmokeWindowAt);
    QTimer::singleShot(0, &dlg, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    QTimer::singleShot(60000, &dlg, [&dlg] { dlg.done(-1); });
    const int result = dlg.exec();
    std::printf("result %d\n", result);
    return result == zelvora::controls::kIdOk ? 0 : 1;
}
