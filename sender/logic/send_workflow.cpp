/*
 * Drives the send window through the code request, the code or portal check, the upload on the
 * uploader's thread and the final order. The uploader's callbacks only store status, progress, the
 * upload id and the outcome under m_uploadMutex and post private messages. HandleMessage then does
 * the window work for each of them. The state goes to 1 after a code request, 4 when the upload
 * begins and 5 when it ends. StartUpload, EndUpload and PlaceOrder check the state or a flag, so
 * repeated messages do nothing. Every state change is followed by ApplyControls.
 */
#include "sender/logic/send_workflow.h"

#include "platform/system/ascii.h"
#include "sender/logic/send_rules.h"
#include "sender/logic/send_texts.h"
#include "webservice/text_encoding.h"

#include <initializer_list>
#include <utility>

namespace zelvora::sender {

using webservice::Utf16ToUtf8;
using webservice::Utf8ToUtf16;

namespace {

// Fills "%s" and "%d" in order with the texts given; the texts are not scanned again.
std::string FillIn(std::string_view pattern, std::initializer_list<std::string> values)
{
    std::string out;
    auto value = values.begin();
    for (size_t i = 0; i < pattern.size(); ++i) {
        // Fills placeholders in order: "上传 %d \n" with {"42"} gives "上传 42 \n". Once the values
        // run out, any further "%s" or "%d" is copied as it stands.
        if (pattern[i] == '%' && i + 1 < pattern.size() && (pattern[i + 1] == 's' || pattern[i + 1] == 'd')
            && value != values.end()) {
            out += *value++;
            ++i;
        } else {
            out.push_back(pattern[i]);
        }
    }
    return out;
}

} // namespace

SendSettings SendSettingsFrom(const settings::CorvaneSettings& settings)
{
    SendSettings send;
    send.serviceUrl = settings.webServiceUrl;
    send.cooperationId = settings.cooperationId;
    send.pieceSize = settings.sendLen;
    send.portal = PortalConfigFromSettings(settings.portal);
    return send;
}

SendWorkflow::SendWorkflow(SendMode mode, SendSettings settings, ISendView& view, SendWorkflowParts parts)
    : m_mode(mode)
    , m_settings(std::move(settings))
    , m_view(view)
    , m_service(std::move(parts.service))
    , m_session(std::move(parts.session))
    , m_uploader(std::move(parts.uploader))
    , m_cooperationId(m_settings.cooperationId)
{
    // Each missing part is replaced by a default. The service URL is set even on a service passed
    // in.
    if (!m_service)
        m_service = std::make_unique<webservice::MMSService>();
    m_service->SetUrl(m_settings.serviceUrl);
    if (!m_session)
        m_session = platform::OpenInternetSession();
    if (!m_uploader)
        m_uploader = std::make_unique<Uploader>();
}

SendWorkflow::~SendWorkflow()
{
    // The uploader stops an upload in flight and waits for its thread, whose last reports still
    // reach this object; only then may the members go.
    m_uploader.reset();
}

void SendWorkflow::SetFileReference(std::string fileReference)
{
    m_fileReference = std::move(fileReference);
}

void SendWorkflow::SetCooperationId(int32_t cooperationId)
{
    m_cooperationId = cooperationId;
}

void SendWorkflow::ApplyControls()
{
    const auto controls = ControlsForState(m_state);
    m_view.ApplyState(m_state, controls);
}

void SendWorkflow::SetState(int state)
{
    m_state = state;
    ApplyControls();
}

std::string SendWorkflow::Status() const
{
    // Locked because OnUploadStatus and OnUploadProgress write m_status from the uploader's
    // thread.
    std::lock_guard lock(m_uploadMutex);
    return m_status;
}

std::string SendWorkflow::UploadId() const
{
    std::lock_guard lock(m_uploadMutex);
    return m_uploadId;
}

void SendWorkflow::SetStatus(std::string status)
{
    std::lock_guard lock(m_uploadMutex);
    m_status = std::move(status);
}

void SendWorkflow::Refresh()
{
    std::string status;
    std::optional<int> progress;
    {
        std::lock_guard lock(m_uploadMutex);
        status = m_status;
        // The pending progress is taken once. Several reports between refreshes collapse to the
        // latest, and a refresh without a new report leaves the bar where it is.
        progress = std::exchange(m_pendingProgress, std::nullopt);
    }
    m_view.WriteFields(m_fields, status);
    if (progress)
        m_view.SetProgressPosition(*progress);
}

void SendWorkflow::Tell(std::string_view message, std::optional<Field> focus)
{
    m_view.ShowMessage(std::string(message));
    // The focus moves only after the message box has been shown.
    if (focus)
        m_view.SetFocus(*focus);
}

uint32_t SendWorkflow::AnswerUserMessage() const
{
    return m_state == kStateEnterNumber ? kUserMessageAnswerInState0 : kUserMessageAnswerOtherwise;
}

void SendWorkflow::OnCodeRequest()
{
    if (m_mode == SendMode::ConfirmCode)
        RequestConfirmCode();
    else
        RequestPortalCode();
}

void SendWorkflow::OnSend()
{
    // CheckBeforeSend reads the fields again, so the code typed last is the one checked.
    if (!CheckBeforeSend())
        return;
    if (m_mode == SendMode::ConfirmCode)
        CheckConfirmCode();
    else
        SignOnAtPortal();
}

void SendWorkflow::OnBack()
{
    SetState(kStateEnterNumber);
    m_view.SetFocus(Field::Sender);
}

void SendWorkflow::OnSenderEditLeft()
{
    m_fields = m_view.ReadFields();
    // Only an empty receiver is filled; a typed one is left as it is.
    if (m_fields.receiver.empty()) {
        m_fields.receiver = m_fields.sender;
        Refresh();
    }
}

void SendWorkflow::OnProgressCancel()
{
    if (m_state == kStateUploading) {
        // The upload thread is stopped and waited for; the state stays 4 and its controls are
        // applied again.
        m_uploader->StopAndWait();
        ApplyControls();
    }
    m_view.ConnectProgressPanel(false);
}

void SendWorkflow::HandleMessage(PrivateMessage message)
{
    switch (message) {
    case PrivateMessage::Refresh:
        Refresh();
        break;
    case PrivateMessage::StartUpload:
        StartUpload();
        break;
    case PrivateMessage::PlaceOrder:
        PlaceOrder();
        break;
    case PrivateMessage::UploadEnded:
        EndUpload();
        break;
    }
}

bool SendWorkflow::TakeSenderAndReceiver()
{
    m_fields = m_view.ReadFields();
    if (!IsValidPhoneNumber(m_fields.sender)) {
        Tell(texts::kWrongNumber, Field::Sender);
        return false;
    }
    // The receiver is trimmed of blanks. If nothing is left, the sender is copied in and shown
    // before the receiver check.
    m_fields.receiver = std::string(platform::ascii::Trim(m_fields.receiver, " \t\r\n\v\f"));
    if (m_fields.receiver.empty()) {
        m_fields.receiver = m_fields.sender;
        Refresh();
    }
    if (!IsValidPhoneNumber(m_fields.receiver)) {
        Tell(texts::kUnsupportedNumber, Field::Receiver);
        return false;
    }
    return true;
}

bool SendWorkflow::CheckBeforeSend()
{
    m_view.ResetProgressRange();
    m_fields = m_view.ReadFields();
    m_view.SetProgressText(std::string(texts::kCheckingInput));
    // An invalid sender sends the window back to state 0 with the focus on the sender field.
    if (!IsValidPhoneNumber(m_fields.sender)) {
        m_view.ShowMessage(std::string(texts::kWrongNumber));
        SetState(kStateEnterNumber);
        m_view.SetFocus(Field::Sender);
        return false;
    }
    if (!IsValidFileReference(m_fileReference)) {
        Tell(texts::kWrongFilePath, Field::Sender);
        return false;
    }
    return true;
}

void SendWorkflow::RequestConfirmCode()
{
    if (!TakeSenderAndReceiver())
        return;
    webservice::tagResult result;
    bool sent = false;
    try {
        // Success needs both the call's return value and bResult; an exception counts as failure.
        sent = m_service->SendConfirmCode(Utf8ToUtf16(m_fields.sender), result) && result.bResult;
    } catch (const std::exception&) {
        sent = false;
    }
    if (!sent) {
        Tell(texts::kCodeRequestFailed, Field::Sender);
        return;
    }
    SetState(kStateEnterCode);
    m_view.SetFocus(Field::Code);
}

void SendWorkflow::CheckConfirmCode()
{
    webservice::tagResult result;
    bool accepted = false;
    try {
        accepted = m_service->CheckUser2(Utf8ToUtf16(m_fields.sender), Utf8ToUtf16(m_fields.code), result)
            && result.bResult;
    } catch (const std::exception&) {
        accepted = false;
    }
    if (!accepted) {
        Tell(texts::kWrongCode, Field::Code);
        return;
    }
    BeginUpload();
}

void SendWorkflow::BeginUpload()
{
    // The upload itself starts only when the posted message is handled, not in this call.
    SetState(kStateUploading);
    m_view.ShowProgressPanel();
    m_view.PostToSelf(PrivateMessage::StartUpload);
}

void SendWorkflow::StartUpload()
{
    // Only the send check posts this, once per upload; anything else must not start a second one.
    if (m_state != kStateUploading)
        return;
    ApplyControls();
    m_view.SetProgressPosition(0);
    m_view.SetProgressText(std::string(texts::kStartingUpload));
    m_view.ConnectProgressPanel(true);
    {
        std::lock_guard lock(m_uploadMutex);
        // Cleared before the new run starts, so only its own reports are read later.
        m_uploadId.clear();
        m_pendingProgress.reset();
        m_uploadSucceeded = false;
    }
    // m_orderPending is set and read only in the message handlers, so it is not under the lock.
    m_orderPending = false;
    // This object receives the uploader's callbacks for the run.
    m_uploader->StartUpload(
        { m_settings.serviceUrl, m_fields.sender, m_fields.code, m_fileReference, m_settings.pieceSize },
        *this);
}

void SendWorkflow::OnUploadStatus(const std::string& text)
{
    SetStatus(text);
    m_view.PostToSelf(PrivateMessage::Refresh);
}

void SendWorkflow::OnUploadProgress(int percent)
{
    {
        std::lock_guard lock(m_uploadMutex);
        // With 42 the status becomes "上传 42 \n", and 42 waits for the next Refresh to move the
        // bar.
        m_status = FillIn(texts::kStatusUploadProgress, { std::to_string(percent) });
        m_pendingProgress = percent;
    }
    m_view.PostToSelf(PrivateMessage::Refresh);
}

void SendWorkflow::OnUploadId(const std::string& id)
{
    std::lock_guard lock(m_uploadMutex);
    // Read back through UploadId when the order is built.
    m_uploadId = id;
}

void SendWorkflow::OnUploadFinished(bool success)
{
    {
        std::lock_guard lock(m_uploadMutex);
        m_uploadSucceeded = success;
    }
    // Only the outcome is recorded here; all window work waits for the UploadEnded message.
    m_view.PostToSelf(PrivateMessage::UploadEnded);
}

void SendWorkflow::EndUpload()
{
    if (m_state != kStateUploading)
        return;
    SetStatus(std::string(texts::kUploadEnded));
    m_view.SetProgressText(std::string(texts::kUploadEnded));
    // The state is set without SetState, so the controls are applied once, at the end, after the
    // outcome is known.
    m_state = kStateUploadEnded;
    Refresh();
    bool succeeded = false;
    {
        std::lock_guard lock(m_uploadMutex);
        succeeded = m_uploadSucceeded;
    }
    // Success arms exactly one order. Failure hides the panel and reports it, and the window stays
    // in state 5.
    if (succeeded) {
        m_orderPending = true;
        m_view.PostToSelf(PrivateMessage::PlaceOrder);
    } else {
        m_view.HideProgressPanel();
        m_view.ShowMessage(std::string(texts::kUploadFailed));
    }
    ApplyControls();
}

bool SendWorkflow::CallOrder(const webservice::tagColorPic_Send& order, webservice::tagResult& result)
{
    switch (m_mode) {
    case SendMode::ConfirmCode:
        return m_service->SendColorPic(order, result);
    case SendMode::PortalSSO:
        return m_service->SendColorPicSSO(order, result);
    case SendMode::PortalHX:
        return m_service->SendColorPicHX(order, result);
    case SendMode::PortalMMS:
        return m_service->SendColorPicMMS(order, result);
    // A None mode places no order, which PlaceOrder treats as a refusal.
    case SendMode::None:
        break;
    }
    return false;
}

std::string SendWorkflow::SuccessMessage(const webservice::tagResult& result) const
{
    if (m_mode != SendMode::ConfirmCode)
        return std::string(texts::kOrderedPortalMode);
    const std::string downloadCode = Utf16ToUtf8(result.strMsg.value_or(std::u16string()));
    // Cooperation ids below 2 use the short form. With id 7 and code "123" the text holds
    // "DGY123#7".
    if (m_cooperationId < 2)
        return FillIn(texts::kOrderedCodeMode, { downloadCode });
    return FillIn(texts::kOrderedCodeModeWithId, { downloadCode, std::to_string(m_cooperationId) });
}

void SendWorkflow::PlaceOrder()
{
    // One order per successful upload, however often the message arrives.
    if (!m_orderPending)
        return;
    // Cleared before the call, so a second PlaceOrder, however it arrives, finds nothing to do.
    m_orderPending = false;
    SetStatus(std::string(texts::kStatusOrdering));
    Refresh();
    m_view.SetProgressText(std::string(texts::kSendingMessage));

    webservice::tagColorPic_Send order;
    order.strSender = Utf8ToUtf16(m_fields.sender);
    order.iCooperationID = m_cooperationId;
    order.strReciever = Utf8ToUtf16(m_fields.receiver);
    order.strPassword = Utf8ToUtf16(m_fields.code);
    // The serial is the id the uploader reported; the serial number is the one FindPortal fetched.
    order.strSerial = Utf8ToUtf16(UploadId());
    order.strSerialNO = Utf8ToUtf16(m_sequenceNo);
    webservice::tagResult result;
    bool accepted = false;
    try {
        accepted = CallOrder(order, result) && result.bResult;
    } catch (const std::exception&) {
        accepted = false; // an exception from the call counts as a refusal
    }
    m_view.HideProgressPanel();
    if (accepted) {
        // The window is hidden before the success message and closed after it.
        m_view.HideWindow();
        m_view.ShowMessage(SuccessMessage(result));
        m_view.CloseWindow();
    } else {
        m_view.ShowMessage(std::string(texts::kOrderRefused));
    }
    // The status becomes "发送消息结束 1" on acceptance and "发送消息结束 0" otherwise.
    SetStatus(FillIn(texts::kStatusOrderEnded, { accepted ? "1" : "0" }));
    Refresh();
    ApplyControls();
}

PortalParameterSet SendWorkflow::ParameterSet() const
{
    // Mode "2" uses set B; every other mode uses set A.
    return m_mode == SendMode::PortalSSO ? PortalParameterSet::B : PortalParameterSet::A;
}

} // namespace zelvora::sender
