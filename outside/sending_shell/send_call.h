#pragma once

// Handing a file to the sender's Send component, late-bound as any outside client would:
// the class by ProgID "Corvane.Send", then SendMMS2 (file and cooperation id) or SendMMS (file
// alone) by name through IDispatch. The call returns when the send window has closed.

#include "platform/com/hresult.h"

#include <optional>
#include <string>

namespace zelvora::sending_shell {

struct SendCallResult {
    platform::com::HRESULT status { platform::com::S_OK };
    std::string step; // the step that failed: "CLSIDFromProgID", "CoCreateInstance", ...
    bool NotRegistered() const;
};

SendCallResult CallSendComponent(const std::string& file, const std::optional<std::string>& cooperationId);

} // namespace zelvora::sending_shell
