#include "outside/sending_shell/qt_shell_ui.h"

#include "controls/message_dlg.h"
#include "controls/resource_module.h"

#include <QString>

#include <thread>

namespace zelvora::sending_shell {

namespace {

// The shell carries the sender's skin under its own name.
const QString kModule = QStringLiteral("Courivo");

} // namespace

void QtShellUi::ShowMessage(const std::string& text)
{
    CMessageDlg dlg(controls::MessageDlgVariant { controls::ResourceModule(kModule) });
    dlg.SetMessage(QString::fromStdString(text));
    dlg.exec();
}

DownloadResult QtShellUi::Download(const std::string& url, const std::string& file)
{
    controls::ProcessDlgVariant variant = controls::ProcessDlgVariant::ForCorvane();
    variant.module = controls::ResourceModule(kModule);
    CProcessDlg dlg(variant);
    dlg.SetMessage(QStringLiteral("正在下载文件"));
    dlg.SetProgress(0);
    m_stop = false;
    dlg.SetCallback(this);

    DownloadResult result;
    // SetProgress and PostCloseRequest carry themselves over to the window's thread.
    std::thread worker([&] {
        result = DownloadFile(url, file, [&dlg](int percent) { dlg.SetProgress(percent); }, m_stop);
        dlg.PostCloseRequest();
    });
    dlg.exec();
    // The window may also have ended by Escape: a download still running stops at its next
    // progress check; one that has finished keeps its result.
    m_stop = true;
    worker.join();
    dlg.SetCallback(nullptr);
    return result;
}

} // namespace zelvora::sending_shell
