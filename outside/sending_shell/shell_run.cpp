/*
 * Drives one run of the shell: parse, download when the source is a web address, then hand the
 * file to the Send component, turning each failure into one message through IShellUi and a
 * ShellExit code. A download the user stopped ends without any message.
 */
#include "outside/sending_shell/shell_run.h"

#include "outside/sending_shell/send_call.h"
#include "outside/sending_shell/shell_arguments.h"
#include "platform/com/hresult.h"
#include "platform/system/system.h"

#include <filesystem>

namespace zelvora::sending_shell {

int RunShell(const std::vector<std::string>& args, IShellUi& ui)
{
    std::optional<ShellArguments> parsed = ParseShellArguments(args);
    if (!parsed) {
        ui.ShowMessage(kBadCommandLineText);
        return kShellBadCommandLine;
    }
    std::string file = parsed->source;
    if (parsed->kind == SourceKind::WebAddress) {
        // The local name comes from the address's last segment, placed in the temporary directory.
        file = LocalFileFor(parsed->source, platform::TempDirectory());
        DownloadResult got = ui.Download(parsed->source, file);
        if (got.outcome == DownloadOutcome::Stopped)
            return kShellDownloadStopped;
        if (got.outcome != DownloadOutcome::Done) {
            ui.ShowMessage(std::string(kDownloadFailedText) + parsed->source + "\n" + got.error);
            return kShellDownloadFailed;
        }
    } else {
        // The component may be asked from another folder; it gets the file's full path.
        std::error_code ignored;
        std::filesystem::path absolute = std::filesystem::absolute(file, ignored);
        // If the path cannot be made absolute, the text from the command line is passed on as it
        // was.
        if (!ignored)
            file = absolute.lexically_normal().string();
    }

    SendCallResult sent = CallSendComponent(file, parsed->cooperationId);
    // Checked before the general failure test, since these codes are failures too.
    if (sent.NotRegistered()) {
        ui.ShowMessage(std::string(kNotRegisteredText) + "\n" + sent.step + ": "
            + platform::com::DescribeHresult(sent.status));
        return kShellNotRegistered;
    }
    if (platform::com::Failed(sent.status)) {
        ui.ShowMessage(std::string(kSendFailedText) + sent.step + ": " + platform::com::DescribeHresult(sent.status));
        return kShellSendFailed;
    }
    return kShellDone;
}

} // namespace zelvora::sending_shell
