#pragma once

// What SendMMS and SendMMS2 of the Send component do with their arguments: read the
// installation settings, ask the web service for the sending mode of the file's kind, and run
// the matching send window modally. Nothing is shown when the mode is none of "1" to "4".
//
// The call needs a QApplication on the calling thread. When the process has no Qt application
// object at all, one is made for the duration of the call; when it has one that lives on
// another thread (or one that cannot show widgets), no window can be run and the call ends
// without one.

#include "sender/logic/send_mode.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CSendWindow;

namespace zelvora::sender {

struct SendCallOptions {
    // Called with the window just before it runs (tests close it or drive it from here).
    std::function<void(CSendWindow&)> beforeRun;
};

// uri and cooperationIdArgument in UTF-8; cooperationIdArgument nullopt for SendMMS. Returns the
// mode of the window that ran, SendMode::None when none did.
SendMode RunSendCall(std::string_view uri, const std::optional<std::string>& cooperationIdArgument,
    const SendCallOptions& options = {});

} // namespace zelvora::sender
