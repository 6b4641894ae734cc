/*
 * Builds the send window's widgets from skin bitmaps of the "Corvane" resource module and
 * implements ISendView for SendWorkflow. Button clicks, loss of focus in the sender edit, sent
 * user messages and posted private messages are all forwarded to the workflow. Private messages
 * travel as posted SendMessageEvent objects, so whatever thread posts them, event() hands them to
 * the workflow on the window's own thread. The progress panel is created by Panel on first use and
 * placed under the window each time the window moves.
 */
#include "sender/send_window.h"

#include "controls/bitmap_region.h"
#include "controls/message_dlg.h"
#include "controls/resource_module.h"
#include "controls/skin_font.h"
#include "controls/tooltip.h"
#include "controls/transfer_button.h"
#include "controls/transparent_static2.h"
#include "controls/window_drag.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include <array>

using namespace zelvora::sender;
namespace controls = zelvora::controls;

namespace {

const controls::ResourceModule& Module()
{
    // A function-local static: the module is loaded on first use and shared by every window in the
    // process.
    static const controls::ResourceModule module(QStringLiteral("Corvane"));
    return module;
}

// A private message on its way to the window's thread.
class SendMessageEvent final : public QEvent {
public:
    explicit SendMessageEvent(PrivateMessage message)
        : QEvent(SendMessageEventType(message))
        , m_message(message)
    {
    }
    PrivateMessage Message() const { return m_message; }

private:
    PrivateMessage m_message;
};

// A window message sent (not posted) to the window, with room for its answer.
class UserMessageEvent final : public QEvent {
public:
    static Type EventType()
    {
        // Registered once per process on first use, so every UserMessageEvent shares one type
        // number.
        static const Type type = static_cast<Type>(QEvent::registerEventType());
        return type;
    }
    explicit UserMessageEvent(uint32_t sent)
        : QEvent(EventType())
        , message(sent)
    {
    }
    uint32_t message;
    uint32_t answer { 0 };
};

// Passes the byte count, so conversion does not depend on a terminating NUL and keeps any embedded
// ones.
QString FromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

} // namespace

namespace zelvora::sender {

QEvent::Type SendMessageEventType(PrivateMessage message)
{
    // One registered type for each number from 5001 to 5005.
    static const std::array<QEvent::Type, 5> types = [] {
        std::array<QEvent::Type, 5> registered {};
        for (auto& type : registered)
            type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }();
    // The index is taken relative to PrivateMessage::Refresh, so Refresh gives 0 and the fifth
    // message 4. Any value outside 0 to 4 yields QEvent::None, which no SendMessageEvent should
    // carry.
    const int index = static_cast<int>(message) - static_cast<int>(PrivateMessage::Refresh);
    return index >= 0 && index < static_cast<int>(types.size()) ? types[static_cast<size_t>(index)] : QEvent::None;
}

} // namespace zelvora::sender

CSendWindow::CSendWindow(SendMode mode, SendSettings settings, QWidget* parent, SendWorkflowParts parts)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("发送彩信"));
    setWindowIcon(Module().LoadIcon(5));
    // The background covers every pixel of the window's shape: nothing to erase.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_background = Module().LoadBitmap(kBackgroundId);
    // 285 x 116 dialog units when the background is missing.
    resize(m_background.isNull() ? QSize(428, 189) : m_background.size());
    if (!m_background.isNull())
        ApplyBitmapRegion(this, m_background);
    new controls::BodyDrag(this);

    // Order matters. The controls must exist before the workflow is given this view, and
    // ApplyControls then sets their first enabled and shown states.
    CreateControls();
    m_workflow = std::make_unique<SendWorkflow>(mode, std::move(settings), *this, std::move(parts));
    m_workflow->ApplyControls();
}

CSendWindow::~CSendWindow()
{
    // The panel tells its callback when it is destroyed; the window is no longer there to hear.
    if (m_panel) {
        m_panel->SetCallback(nullptr);
        delete m_panel;
        m_panel = nullptr;
    }
    // Stops an upload in flight and waits for its thread while the view is still whole.
    m_workflow.reset();
}

void CSendWindow::CreateControls()
{
    // Geometry is in pixels. Each template id goes into m_controls, which is how Control and
    // ApplyState find the widget.
    AddLabel(3001, QStringLiteral("发送手机"), QRect(14, 37, 54, 14));
    m_senderEdit = AddEdit(16003, QRect(70, 35, 88, 18));
    AddLabel(3002, QStringLiteral("确认码"), QRect(14, 45, 44, 14));
    m_codeEdit = AddEdit(16002, QRect(60, 45, 98, 18));
    AddLabel(3004, QStringLiteral("接收手机"), QRect(14, 55, 54, 14));
    m_receiverEdit = AddEdit(16001, QRect(69, 55, 88, 18));
    m_statusEdit = AddEdit(16005, QRect(14, 60, 220, 14));
    m_statusEdit->setReadOnly(true);
    // The receiver and its label and the status line are never shown.
    m_statusEdit->hide();
    m_receiverEdit->hide();
    Control(3004)->hide();

    // kNotice is UTF-8 text, hence fromUtf8 rather than a QStringLiteral.
    auto* notice = AddLabel(3000, QString::fromUtf8(kNotice), QRect(14, 75, 220, 62));
    notice->setFont(SkinFont(QStringLiteral("宋体"), 12));

    // The last three ids are the hover, pressed and normal bitmaps; the button takes the normal
    // bitmap's size.
    auto* send = AddButton(16000, QStringLiteral("发送"), QPoint(162, 35), 16019, 16020, 16018);
    AddToolTip(send, QStringLiteral("发送到手机"));
    auto* close = AddButton(16004, QStringLiteral("关闭"), QPoint(225, 2), 16022, 16023, 16021);
    AddToolTip(close, QStringLiteral("关闭"));
    // These two buttons share one position; ApplyState decides which of them is visible.
    auto* codeRequest = AddButton(16007, QStringLiteral("取回密码"), QPoint(172, 35), 16046, 16048, 16045);
    auto* back = AddButton(16012, QStringLiteral("IDC_BUTTONFIRST"), QPoint(172, 35), 16044, 16047, 16043);
    AddButton(16011, QStringLiteral("Button1"), QPoint(172, 29), 16038, 16039, 16037)->hide();
    // This is a plain button rather than a skinned one. It is still kept in m_controls so that
    // ApplyState can show it.
    auto* diy = new QPushButton(QStringLiteral("DIY"), this);
    m_controls[16006] = diy;
    diy->hide();
    // Clients that see only widgets (a test driving the component, an accessibility tool) find
    // the controls by their template ids.
    for (auto [id, control] : m_controls)
        control->setObjectName(QStringLiteral("control%1").arg(id));

    // Each lambda runs with this as its context, so the connection ends with the window.
    // m_workflow already exists by the time any click can arrive.
    connect(codeRequest, &QAbstractButton::clicked, this, [this] { m_workflow->OnCodeRequest(); });
    connect(send, &QAbstractButton::clicked, this, [this] { m_workflow->OnSend(); });
    connect(back, &QAbstractButton::clicked, this, [this] { m_workflow->OnBack(); });
    // Rejecting ends exec, unlike CloseWindow, which accepts.
    connect(close, &QAbstractButton::clicked, this, [this] { reject(); });
    // The filter reports the sender edit's focus loss; see eventFilter.
    m_senderEdit->installEventFilter(this);
}

CTransferButton* CSendWindow::AddButton(int id, const QString& text, QPoint at, int hover, int pressed, int normal)
{
    auto* button = new CTransferButton(this);
    button->setText(text);
    button->setGeometry(QRect(at, Module().LoadBitmap(normal).size()));
    button->SetBitmaps(Module(), hover, pressed, normal, normal);
    // Assigning by id replaces any widget stored earlier under the same id.
    m_controls[id] = button;
    return button;
}

QLineEdit* CSendWindow::AddEdit(int id, QRect place)
{
    auto* edit = new QLineEdit(this);
    edit->setGeometry(place);
    edit->setFont(SkinFont(QStringLiteral("宋体"), 12));
    m_controls[id] = edit;
    return edit;
}

CTransparentStatic2* CSendWindow::AddLabel(int id, const QString& text, QRect place)
{
    auto* label = new CTransparentStatic2(this);
    label->setGeometry(place);
    label->setFont(SkinFont(QStringLiteral("宋体"), 12));
    label->setText(text);
    m_controls[id] = label;
    return label;
}

QWidget* CSendWindow::Control(int id) const
{
    auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void CSendWindow::SetFileReference(std::string fileReference) { m_workflow->SetFileReference(std::move(fileReference)); }

void CSendWindow::SetCooperationId(int32_t cooperationId) { m_workflow->SetCooperationId(cooperationId); }

// sendEvent delivers synchronously, so the stack event already holds event()'s answer when the
// call returns.
uint32_t CSendWindow::SendUserMessage(uint32_t message)
{
    UserMessageEvent event(message);
    QCoreApplication::sendEvent(this, &event);
    return event.answer;
}

// Any Field value outside the switch falls back to the sender edit.
QLineEdit* CSendWindow::Edit(Field field) const
{
    switch (field) {
    case Field::Sender:
        return m_senderEdit;
    case Field::Code:
        return m_codeEdit;
    case Field::Receiver:
        return m_receiverEdit;
    }
    return m_senderEdit;
}

FieldTexts CSendWindow::ReadFields()
{
    // toStdString yields UTF-8, matching the FromUtf8 conversion in WriteFields.
    return { m_senderEdit->text().toStdString(), m_codeEdit->text().toStdString(),
        m_receiverEdit->text().toStdString() };
}

void CSendWindow::WriteFields(const FieldTexts& fields, const std::string& status)
{
    m_senderEdit->setText(FromUtf8(fields.sender));
    m_codeEdit->setText(FromUtf8(fields.code));
    m_receiverEdit->setText(FromUtf8(fields.receiver));
    // The status goes to an edit that is never shown.
    m_statusEdit->setText(FromUtf8(status));
}

void CSendWindow::ShowMessage(const std::string& text)
{
    // When a hook is set, it replaces the message box entirely and nothing modal runs.
    if (m_messageHook) {
        m_messageHook(FromUtf8(text));
        return;
    }
    // The box runs modally and blocks the workflow's call until the user closes it.
    CMessageDlg dlg(controls::MessageDlgVariant::ForCorvane(), this);
    dlg.SetMessage(FromUtf8(text));
    dlg.exec();
}

void CSendWindow::SetFocus(Field field) { Edit(field)->setFocus(Qt::OtherFocusReason); }

// The state number is ignored. Each entry names a control by template id, and ids with no control
// are skipped.
void CSendWindow::ApplyState(int, std::span<const ControlState> states)
{
    for (const ControlState& state : states) {
        QWidget* control = Control(static_cast<int>(state.id));
        if (!control)
            continue;
        // Labels take no input: disabling one would only grey its text on the skin.
        if (!qobject_cast<CTransparentStatic2*>(control))
            control->setEnabled(state.enabled);
        // Visibility is applied to labels as well, even though their enabled state is left alone.
        control->setVisible(state.shown);
    }
}

CProcessDlg* CSendWindow::Panel()
{
    // Whichever caller comes first creates the panel: a move, or any progress call. It is parented
    // to the window.
    if (!m_panel) {
        m_panel = new CProcessDlg(controls::ProcessDlgVariant::ForCorvane(), this);
        PlacePanel();
    }
    return m_panel;
}

void CSendWindow::PlacePanel()
{
    const QRect window = frameGeometry();
    // The panel is centred on the window's frame and sits kPanelGap below its bottom edge.
    // Example: a window at x 100 with width 428 and a panel 200 wide gives x = 100 + (428 - 200) /
    // 2 = 214.
    m_panel->move(window.x() + (window.width() - m_panel->width()) / 2, window.y() + window.height() + kPanelGap);
    // Every placement also resets the panel's range to 1 to 100.
    m_panel->SetRange(1, 100);
    m_panel->AddStep(1);
}

void CSendWindow::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    // Panel() makes sure m_panel exists before PlacePanel dereferences it.
    Panel();
    PlacePanel();
}

void CSendWindow::ResetProgressRange()
{
    Panel()->SetRange(1, 100);
    Panel()->AddStep(1);
}

void CSendWindow::ShowProgressPanel() { Panel()->show(); }

void CSendWindow::HideProgressPanel() { Panel()->hide(); }

void CSendWindow::SetProgressText(const std::string& text) { Panel()->SetMessage(FromUtf8(text)); }

void CSendWindow::SetProgressPosition(int percent) { Panel()->SetProgress(percent); }

// Setting this window as the panel's callback routes its cancel to OnCancel; passing null stops
// that.
void CSendWindow::ConnectProgressPanel(bool connected) { Panel()->SetCallback(connected ? this : nullptr); }

void CSendWindow::OnCancel() { m_workflow->OnProgressCancel(); }

void CSendWindow::HideWindow() { hide(); }

// Accepting ends exec; RunSendCall then destroys the window.
void CSendWindow::CloseWindow() { done(QDialog::Accepted); }

void CSendWindow::PostToSelf(PrivateMessage message)
{
    // postEvent takes ownership of the heap event and may be called from the upload thread.
    // Delivery happens in event() on the window's thread.
    QCoreApplication::postEvent(this, new SendMessageEvent(message));
}

bool CSendWindow::event(QEvent* event)
{
    if (event->type() == UserMessageEvent::EventType()) {
        auto* user = static_cast<UserMessageEvent*>(event);
        // Only kUserMessage is answered by the workflow; any other message gets 0. The event is
        // consumed either way.
        user->answer = user->message == kUserMessage ? m_workflow->AnswerUserMessage() : 0;
        return true;
    }
    // The posted message is recognised by its class rather than by type number, since each message
    // has a type of its own.
    if (auto* posted = dynamic_cast<SendMessageEvent*>(event)) {
        m_workflow->HandleMessage(posted->Message());
        return true;
    }
    return QDialog::event(event);
}

bool CSendWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The workflow is told first, and the event still goes to the base filter, so the edit handles
    // its focus change as usual.
    if (watched == m_senderEdit && event->type() == QEvent::FocusOut)
        m_workflow->OnSenderEditLeft();
    return QDialog::eventFilter(watched, event);
}

void CSendWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn at the origin with no erase, because the window is opaque-painted. A null background
    // draws nothing.
    painter.drawImage(0, 0, m_background);
}
