/*
 * Turns the web service's mode answer into a SendMode and builds the SendPlan. Quotes are trimmed
 * from the URI first. The trimmed reference then picks the picture or audio query. The resulting
 * mode decides whether the cooperation-id argument is applied.
 */
#include "sender/logic/send_mode.h"

#include "sender/logic/send_rules.h"
#include "webservice/text_encoding.h"

namespace zelvora::sender {

SendMode SendModeFromText(std::string_view text)
{
    if (text == "1")
        return SendMode::ConfirmCode;
    if (text == "2")
        return SendMode::PortalSSO;
    if (text == "3")
        return SendMode::PortalHX;
    if (text == "4")
        return SendMode::PortalMMS;
    return SendMode::None;
}

SendMode QuerySendMode(webservice::MMSService& service, std::string_view fileReference)
{
    webservice::tagResult result;
    // The answer's bResult is not consulted: the mode is the text alone.
    if (IsPictureReference(fileReference))
        service.GetGraphSendMode(result);
    else
        service.GetAudioSendMode(result);
    return SendModeFromText(webservice::Utf16ToUtf8(result.strMsg.value_or(std::u16string())));
}

SendPlan PlanSend(std::string_view uri, const std::optional<std::string>& cooperationIdArgument,
    webservice::MMSService& service)
{
    SendPlan plan;
    // The mode query sees the trimmed reference, so "\"x.jpg\"" still counts as a picture;
    // untrimmed, its tail would be ".jpg\"".
    plan.fileReference = TrimQuotes(uri);
    plan.mode = QuerySendMode(service, plan.fileReference);
    // Modes "3" and "4" keep the configured cooperation id.
    if (cooperationIdArgument && (plan.mode == SendMode::ConfirmCode || plan.mode == SendMode::PortalSSO))
        plan.cooperationId = AtoiLike(*cooperationIdArgument);
    return plan;
}

} // namespace zelvora::sender
