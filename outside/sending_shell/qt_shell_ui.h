#pragma once

// The sending shell's windows: the skinned message box, and the skinned progress window run
// modally while a download runs on a thread of its own. Its close button stops the download.

#include "controls/process_dlg.h"
#include "outside/sending_shell/shell_run.h"

#include <atomic>

namespace zelvora::sending_shell {

class QtShellUi final : public IShellUi, private IProcessDlgCallback {
public:
    void ShowMessage(const std::string& text) override;
    DownloadResult Download(const std::string& url, const std::string& file) override;

private:
    void OnCancel() override { m_stop = true; }

    std::atomic<bool> m_stop { false };
};

} // namespace zelvora::sending_shell
