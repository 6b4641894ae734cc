#pragma once

// The send component's decision: which send window a file gets.
//
//     webservice::MMSService service;
//     service.SetUrl(settings.webServiceUrl);                 // ReadCorvaneSettings
//     SendPlan plan = PlanSend(uriUtf8, cooperationIdArg, service);   // nullopt arg: SendMMS
//     if (plan.mode == SendMode::None) return S_OK;            // no window
//     SendWorkflow workflow(plan.mode, SendSettingsFrom(settings), view);
//     workflow.SetFileReference(plan.fileReference);
//     if (plan.cooperationId) workflow.SetCooperationId(*plan.cooperationId);
//     ...run the window modally...

#include "webservice/mms_service.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvora::sender {

// The sending modes the web service answers, with their window classes and order operations.
enum class SendMode {
    None = 0, // any other answer: no window
    ConfirmCode = 1, // "1": CWndSend, SendConfirmCode / CheckUser2, SendColorPic
    PortalSSO = 2, // "2": SSOSend, portal parameter set B, SendColorPicSSO
    PortalHX = 3, // "3": CHXSend, portal parameter set A, SendColorPicHX
    PortalMMS = 4, // "4": CCorvaneWnd, portal parameter set A, SendColorPicMMS
};

// "1" to "4" exactly; anything else is None.
SendMode SendModeFromText(std::string_view text);

// Asks GetGraphSendMode for a picture reference (IsPictureReference), GetAudioSendMode
// otherwise. A failed call reads as an empty answer and gives None.
SendMode QuerySendMode(webservice::MMSService& service, std::string_view fileReference);

struct SendPlan {
    std::string fileReference; // the URI with every '"' trimmed from both ends
    SendMode mode { SendMode::None };
    // SendMMS2's CooperationID as atoi reads it, in modes "1" and "2" only.
    std::optional<int32_t> cooperationId;
};

// SendMMS (cooperationIdArgument nullopt) and SendMMS2 up to the window: the file reference,
// the mode from the service (already pointed at its URL) and the cooperation id to apply.
SendPlan PlanSend(std::string_view uri, const std::optional<std::string>& cooperationIdArgument,
    webservice::MMSService& service);

} // namespace zelvora::sender
