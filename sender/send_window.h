#pragma once

// CSendWindow: the send window the Send component runs modally, the one layout and widget
// side of the four kinds (CWndSend, SSOSend, CHXSend, CCorvaneWnd; send_window_kinds.h). The
// workflow itself (states, checks, code request, sign-on, upload, order, texts) is
// SendWorkflow's; the window forwards its commands and private messages there and carries out
// what the workflow asks of its view.
//
//     auto window = MakeSendWindow(plan.mode, SendSettingsFrom(settings));
//     window->SetFileReference(plan.fileReference);
//     if (plan.cooperationId) window->SetCooperationId(*plan.cooperationId);
//     window->exec();
//
// The window takes the size and outline of background bitmap 16017 and is dragged by its body.
// The progress panel (CProcessDlg) is created on the window's first move and kept centred 5
// pixels under it. The private messages 5001 to 5005 arrive as posted events of their own
// types (SendMessageEventType), also when the upload thread posts them; no widget is touched
// off the window's thread. Message 0x0400 is answered through SendUserMessage.

#include "controls/process_dlg.h"
#include "sender/logic/send_workflow.h"

#include <QDialog>
#include <QImage>

#include <functional>
#include <map>
#include <memory>

class QLineEdit;
class QPushButton;
class CTransferButton;
class CTransparentStatic2;

namespace zelvora::sender {

// The event type that carries a private message (5001 to 5005) to the window.
QEvent::Type SendMessageEventType(PrivateMessage message);

} // namespace zelvora::sender

class CSendWindow : public QDialog, public zelvora::sender::ISendView, private IProcessDlgCallback {
    Q_OBJECT

public:
    // Shows a message in place of the modal message box (tests).
    using MessageHook = std::function<void(const QString& message)>;

    static constexpr int kBackgroundId = 16017;
    static constexpr int kPanelGap = 5;
    static constexpr const char* kNotice = "重要提示：手机号必须是全球通或动感地带用户，并且是已开通 GPRS "
                                           "服务的彩信手机。移动用户可拨打1860咨询开通GPRS服务。资费：每条2元。";

    CSendWindow(zelvora::sender::SendMode mode, zelvora::sender::SendSettings settings, QWidget* parent = nullptr,
        zelvora::sender::SendWorkflowParts parts = {});
    ~CSendWindow() override;

    void SetFileReference(std::string fileReference);
    void SetCooperationId(int32_t cooperationId);

    // The answer the window gives to a sent window message (0x0400; 0 for any other).
    uint32_t SendUserMessage(uint32_t message);

    void SetMessageHook(MessageHook hook) { m_messageHook = std::move(hook); }

    // The control with a template id (3000 to 16012), or null. Its object name is
    // "control<id>".
    QWidget* Control(int id) const;
    zelvora::sender::SendWorkflow& Workflow() { return *m_workflow; }
    // Null until the window has first moved.
    CProcessDlg* ProgressPanel() const { return m_panel; }
    const QImage& Background() const { return m_background; }

    // ISendView.
    zelvora::sender::FieldTexts ReadFields() override;
    void WriteFields(const zelvora::sender::FieldTexts& fields, const std::string& status) override;
    void ShowMessage(const std::string& text) override;
    void SetFocus(zelvora::sender::Field field) override;
    void ApplyState(int state, std::span<const zelvora::sender::ControlState> controls) override;
    void ResetProgressRange() override;
    void ShowProgressPanel() override;
    void HideProgressPanel() override;
    void SetProgressText(const std::string& text) override;
    void SetProgressPosition(int percent) override;
    void ConnectProgressPanel(bool connected) override;
    void HideWindow() override;
    void CloseWindow() override;
    void PostToSelf(zelvora::sender::PrivateMessage message) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void OnCancel() override;

    void CreateControls();
    CTransferButton* AddButton(int id, const QString& text, QPoint at, int hover, int pressed, int normal);
    QLineEdit* AddEdit(int id, QRect place);
    CTransparentStatic2* AddLabel(int id, const QString& text, QRect place);
    CProcessDlg* Panel();
    void PlacePanel();
    QLineEdit* Edit(zelvora::sender::Field field) const;

    QImage m_background;
    std::map<int, QWidget*> m_controls;
    QLineEdit* m_senderEdit { nullptr };
    QLineEdit* m_codeEdit { nullptr };
    QLineEdit* m_receiverEdit { nullptr };
    QLineEdit* m_statusEdit { nullptr };
    CProcessDlg* m_panel { nullptr };
    MessageHook m_messageHook;
    // Declared last: destroyed first, while the view it calls is still whole.
    std::unique_ptr<zelvora::sender::SendWorkflow> m_workflow;
};
