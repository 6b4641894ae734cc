#pragma once

// The send window's workflow without a widget: the states, the code request and the send of
// each mode, the upload's end and the order. The window (CWndSend, SSOSend, CHXSend,
// CCorvaneWnd) implements ISendView and forwards its commands and private messages.
//
// Usage, in the window:
//
//     SendWorkflow m_workflow { mode, SendSettingsFrom(ReadCorvaneSettings(registry)), *this };
//     // after the widgets exist:
//     m_workflow.SetFileReference(plan.fileReference);
//     if (plan.cooperationId) m_workflow.SetCooperationId(*plan.cooperationId);
//     m_workflow.ApplyControls();                       // state 0
//     // commands and events:
//     16007 -> m_workflow.OnCodeRequest();   16000 -> m_workflow.OnSend();
//     16012 -> m_workflow.OnBack();          16003 loses focus -> m_workflow.OnSenderEditLeft();
//     progress panel OnCancel -> m_workflow.OnProgressCancel();
//     message 0x0400 -> answer m_workflow.AnswerUserMessage();
//     PostToSelf(m) -> post a QEvent; on its delivery -> m_workflow.HandleMessage(m);
//
// Threads: everything but ISendView::PostToSelf is called on the window's thread. The upload
// thread only stores texts (under a lock) and calls PostToSelf; the window's thread then
// refreshes the controls, ends the upload and places the order. Destroy the workflow before the
// view goes away: its destructor stops an upload in flight and waits for the upload thread,
// which may still call PostToSelf until then.

#include "platform/inet/internet_session.h"
#include "sender/logic/portal_config.h"
#include "sender/logic/portal_pages.h"
#include "sender/logic/send_mode.h"
#include "sender/logic/send_states.h"
#include "sender/logic/uploader.h"
#include "settings/installation_settings.h"
#include "webservice/mms_service.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

namespace zelvora::sender {

// The window's edits: sender 16003, code 16002, receiver 16001.
enum class Field { Sender, Code, Receiver };

struct FieldTexts {
    std::string sender;
    std::string code;
    std::string receiver;
};

// The window's private messages. UploadEnded is ours: the upload thread reports the end and the
// window's thread acts on it.
enum class PrivateMessage : int {
    Refresh = 5001, // copy the member texts into the controls (and the progress position)
    StartUpload = 5003, // start the upload of the file reference
    PlaceOrder = 5004, // place the order
    UploadEnded = 5005, // the upload thread has finished
};

inline constexpr uint32_t kUserMessage = 0x0400;
inline constexpr uint32_t kUserMessageAnswerInState0 = 0x534B3E87;
inline constexpr uint32_t kUserMessageAnswerOtherwise = 0x534B3E80;

class ISendView {
public:
    virtual ~ISendView() = default;
    // Copies the edits' texts out (UpdateData(TRUE)).
    virtual FieldTexts ReadFields() = 0;
    // Copies the texts into the edits and the (hidden) status line 16005 (UpdateData(FALSE)).
    virtual void WriteFields(const FieldTexts& fields, const std::string& status) = 0;
    // Shows the message box modally and returns when the user has dismissed it.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void SetFocus(Field field) = 0;
    virtual void ApplyState(int state, std::span<const ControlState> controls) = 0;
    // The progress panel (CProcessDlg).
    virtual void ResetProgressRange() = 0; // SetRange(1, 100), then AddStep(1)
    virtual void ShowProgressPanel() = 0;
    virtual void HideProgressPanel() = 0;
    virtual void SetProgressText(const std::string& text) = 0; // SetMessage
    virtual void SetProgressPosition(int percent) = 0; // SetProgress
    // SetCallback(window) when true, SetCallback(nullptr) when false.
    virtual void ConnectProgressPanel(bool connected) = 0;
    // Before the success message: the window disappears, then the message, then CloseWindow.
    virtual void HideWindow() = 0;
    // Ends the window's modal run.
    virtual void CloseWindow() = 0;
    // Thread-safe, called from the upload thread too: queue the message for the window's
    // thread, which hands it to SendWorkflow::HandleMessage.
    virtual void PostToSelf(PrivateMessage message) = 0;
};

// What the window reads from the installation settings when it is constructed.
struct SendSettings {
    std::string serviceUrl; // WebService/URL
    int32_t cooperationId { 0 }; // Cooperation/ID
    int32_t pieceSize { 1024 }; // UpFile/SendLen
    PortalConfig portal; // defaults with the [Portal] section applied
};

SendSettings SendSettingsFrom(const settings::CorvaneSettings& settings);

// The outside world of one window; an empty member gets the real thing.
struct SendWorkflowParts {
    std::unique_ptr<webservice::MMSService> service; // the window thread's client
    std::unique_ptr<platform::IInternetSession> session; // the portal's session (libcurl)
    std::unique_ptr<IUploader> uploader; // Uploader with default options
};

class SendWorkflow final : private IUploadCallback {
public:
    // Points the client at settings.serviceUrl; state 0. Calls nothing on the view.
    SendWorkflow(SendMode mode, SendSettings settings, ISendView& view, SendWorkflowParts parts = {});
    ~SendWorkflow() override;
    SendWorkflow(const SendWorkflow&) = delete;
    SendWorkflow& operator=(const SendWorkflow&) = delete;

    void SetFileReference(std::string fileReference);
    // SendMMS2 in modes "1" and "2".
    void SetCooperationId(int32_t cooperationId);

    // Applies the current state's controls.
    void ApplyControls();

    // Button 16007 "取回密码".
    void OnCodeRequest();
    // Button 16000 "发送".
    void OnSend();
    // Button 16012: state 0, focus on the sender edit.
    void OnBack();
    // Edit 16003 lost the focus: an empty receiver becomes a copy of the sender.
    void OnSenderEditLeft();
    // The progress panel was cancelled or destroyed.
    void OnProgressCancel();
    // A private message arrived on the window's thread.
    void HandleMessage(PrivateMessage message);
    // The answer to message 0x0400.
    uint32_t AnswerUserMessage() const;

    SendMode Mode() const { return m_mode; }
    int State() const { return m_state; }
    const FieldTexts& Fields() const { return m_fields; }
    std::string Status() const;
    std::string UploadId() const;
    int32_t CooperationId() const { return m_cooperationId; }
    const std::string& FileReference() const { return m_fileReference; }
    const std::string& PortalBase() const { return m_portalBase; }
    const std::string& SequenceNo() const { return m_sequenceNo; }
    const std::string& SignOnUrl() const { return m_signOnUrl; }

private:
    // IUploadCallback, called on the upload thread.
    void OnUploadStatus(const std::string& text) override;
    void OnUploadProgress(int percent) override;
    void OnUploadId(const std::string& id) override;
    void OnUploadFinished(bool success) override;

    void SetState(int state);
    void SetStatus(std::string status);
    void Refresh();
    void Tell(std::string_view message, std::optional<Field> focus);
    // Reads the fields and checks the sender; false after telling the user.
    bool TakeSenderAndReceiver();
    bool CheckBeforeSend();
    void BeginUpload();
    void StartUpload();
    void EndUpload();
    void PlaceOrder();
    bool CallOrder(const webservice::tagColorPic_Send& order, webservice::tagResult& result);
    std::string SuccessMessage(const webservice::tagResult& result) const;

    // Mode "1".
    void RequestConfirmCode();
    void CheckConfirmCode();
    // Modes "2" to "4" (portal_sign_on.cpp).
    void RequestPortalCode();
    bool FindPortal(); // GetHostName and GetSeqNO
    bool PlacePreOrder(); // the pre-order page and the verification image
    void SignOnAtPortal();
    std::optional<platform::InternetPage> ReadSignOnPage(); // nullopt after telling the user
    PortalParameterSet ParameterSet() const;

    SendMode m_mode;
    SendSettings m_settings;
    ISendView& m_view;
    std::unique_ptr<webservice::MMSService> m_service;
    std::unique_ptr<platform::IInternetSession> m_session;
    std::unique_ptr<IUploader> m_uploader;

    int m_state { kStateEnterNumber };
    FieldTexts m_fields;
    std::string m_fileReference;
    int32_t m_cooperationId { 0 };
    std::string m_portalBase;
    std::string m_sequenceNo;
    std::string m_signOnUrl;
    bool m_orderPending { false }; // a successful upload awaits its order

    // Written by the upload thread, read by the window's thread.
    mutable std::mutex m_uploadMutex;
    std::string m_status;
    std::string m_uploadId;
    std::optional<int> m_pendingProgress;
    bool m_uploadSucceeded { false };
};

} // namespace zelvora::sender
