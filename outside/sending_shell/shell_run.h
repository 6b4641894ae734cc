#pragma once

// What the sending shell does with its command line, apart from its windows: fetch a web
// address into the temporary directory, then hand the file to the sender's Send component.
// The windows (progress while downloading, messages) sit behind IShellUi.
//
//     QtShellUi ui;                       // the skinned message box and progress window
//     return RunShell(arguments, ui);     // the process's exit status

#include "outside/sending_shell/web_download.h"

#include <string>
#include <vector>

namespace zelvora::sending_shell {

enum ShellExit {
    kShellDone = 0,
    kShellBadCommandLine = 2,
    kShellDownloadFailed = 3,
    kShellDownloadStopped = 4,
    kShellNotRegistered = 5,
    kShellSendFailed = 6,
};

// The shell's own texts.
inline constexpr const char* kBadCommandLineText = "命令行参数不正确。用法：Courivo -f \"文件\" [-c 合作编号]，或 Courivo 网址";
inline constexpr const char* kDownloadFailedText = "下载文件失败：";
inline constexpr const char* kNotRegisteredText = "发送组件 Corvane.Send 没有注册，无法发送。请重新安装。";
inline constexpr const char* kSendFailedText = "发送组件出错，无法发送：";

class IShellUi {
public:
    virtual ~IShellUi() = default;
    // Shows a message and waits until the user has read it.
    virtual void ShowMessage(const std::string& text) = 0;
    // Downloads `url` into `file` while a progress window is up; the user may stop it there.
    virtual DownloadResult Download(const std::string& url, const std::string& file) = 0;
};

// `args`: argv without the program name. Returns one of ShellExit.
int RunShell(const std::vector<std::string>& args, IShellUi& ui);

} // namespace zelvora::sending_shell
