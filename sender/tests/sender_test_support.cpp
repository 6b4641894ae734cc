/*
 * Shared helpers for the sender tests. They install scrambled settings and point the registry at
 * them, make files of known content to send, and build settings aimed at the provider simulator.
 * They also make windows whose shown messages are recorded, and a timer-driven user that answers
 * message dialogs and fills in and submits any visible send window. WaitUntil turns the Qt event
 * loop, which the windows' network work and the user's timer both need in order to run.
 */
#include "sender/tests/sender_test_support.h"

#include "platform/registry/registry.h"
#include "settings/installation_settings.h"
#include "settings/scramble.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include "controls/message_dlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

namespace zelvora::sender::test {

// Checks done between rounds of event processing until it holds or the deadline passes. The last
// call after the deadline still catches a condition met during the final round.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > deadline.count())
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

void InstallSettings(const std::string& settingsText)
{
    const auto folder = zelvora::test::MakeTempDir("install");
    // The file is scrambled with the key byte derived from kKeyString. The registry then points at
    // it: path is the folder with a trailing slash, and ini is the file name.
    zelvora::test::WriteFile(folder / "corvane.ini",
        settings::Scramble(settingsText, settings::KeyByte(settings::kKeyString)));
    auto registry = platform::Registry::Default();
    const std::string key(settings::kRegistryKey);
    registry.SetString(platform::RegRoot::LocalMachine, key, "path", folder.string() + "/");
    registry.SetString(platform::RegRoot::LocalMachine, key, "ini", "corvane.ini");
}

std::string MakeSendFile(const std::string& name, size_t size)
{
    std::string bytes(size, '\0');
    // The content is known, so uploads can be compared byte for byte. i * 7 alone would repeat
    // every 256 bytes, making every 1024-byte piece identical; the i / 251 term makes the pieces
    // differ.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const auto path = zelvora::test::MakeTempDir("files") / name;
    zelvora::test::WriteFile(path, bytes);
    return path.string();
}

SendSettings SimulatorSettings(const std::string& endpointUrl, const std::string& portalBase, int32_t pieceSize)
{
    SendSettings settings;
    settings.serviceUrl = endpointUrl;
    settings.pieceSize = pieceSize;
    settings.portal.signOnHost = portalBase;
    return settings;
}

RecordedWindow MakeRecordedWindow(SendMode mode, SendSettings settings)
{
    RecordedWindow recorded { MakeSendWindow(mode, std::move(settings)), std::make_shared<QStringList>() };
    auto messages = recorded.messages;
    // The lambda holds its own copy of the shared list, so the recorded messages outlive the
    // window.
    recorded.window->SetMessageHook([messages](const QString& text) { messages->append(text); });
    return recorded;
}

SendWindowUser::SendWindowUser(const zelvora::test::ProviderSimProcess& sim, std::string number, bool portal)
    : m_sim(sim)
    , m_number(std::move(number))
    , m_portal(portal)
{
    connect(&m_timer, &QTimer::timeout, this, &SendWindowUser::Act);
    m_timer.start(20);
}

void SendWindowUser::Act()
{
    // Widgets are looked at by class name and object name only: the window may come from a
    // module with its own copy of the classes.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A visible message dialog is read and accepted first, one per tick, and no window is
        // driven in that tick.
        if (top->isVisible() && top->inherits("CMessageDlg")) {
            messages.append(static_cast<CMessageDlg*>(top)->Message());
            static_cast<CMessageDlg*>(top)->accept();
            return;
        }
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("CSendWindow"))
            Drive(top);
    }
}

void SendWindowUser::Drive(QWidget* window)
{
    // A window pointer different from the last one counts as a new window.
    if (window != m_window) {
        m_window = window;
        ++windowsSeen;
    }
    auto* sender = window->findChild<QLineEdit*>("control16003");
    auto* code = window->findChild<QLineEdit*>("control16002");
    // One step per tick. An empty, shown number edit is filled and the code requested. Once the
    // code edit is shown, enabled and empty, it gets the simulator's code, or "none" when the
    // simulator has none, and Send is pressed.
    if (!sender->isHidden() && sender->text().isEmpty()) {
        sender->setText(QString::fromStdString(m_number));
        window->findChild<QAbstractButton*>("control16007")->click();
    } else if (!code->isHidden() && code->isEnabled() && code->text().isEmpty()) {
        auto sent = m_portal ? m_sim.PortalPassword(m_number) : m_sim.SmsCode(m_number);
        code->setText(QString::fromStdString(sent.value_or("none")));
        window->findChild<QAbstractButton*>("control16000")->click();
    }
}

bool Shown(const CSendWindow& window, int id)
{
    // isHidden reflects the control's own hidden state, so this works before the window itself is
    // shown; a missing control counts as not shown.
    QWidget* control = window.Control(id);
    return control && !control->isHidden();
}

} // namespace zelvora::sender::test
