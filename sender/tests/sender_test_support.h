#pragma once

// Helpers of the sender's widget tests: waiting on the event loop, the installation settings
// the component reads, and a window whose messages are recorded instead of shown.

#include "sender/send_window_kinds.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace zelvora::test {
class ProviderSimProcess;
}

namespace zelvora::sender::test {

// Runs the event loop until `done` holds or the deadline passes; returns `done()`.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Writes HKLM\software\zelvora (path, ini) into the test's registry and a scrambled settings
// file with these lines (e.g. "[WebService]\nURL=...\n") into a fresh installation folder.
void InstallSettings(const std::string& settingsText);

// A file of `size` bytes with a recognisable pattern in a fresh folder.
std::string MakeSendFile(const std::string& name, size_t size);

// Settings of a window talking to the simulator: endpoint, and the portal's sign-on host.
SendSettings SimulatorSettings(const std::string& endpointUrl, const std::string& portalBase, int32_t pieceSize = 1024);

// Plays the user, from a timer, on whatever send window is on screen (one the component runs
// modally, say): the number and a code request, the code the simulator sent by SMS (or the
// portal's password), Send. Every message box is read and dismissed.
class SendWindowUser : public QObject {
public:
    SendWindowUser(const zelvora::test::ProviderSimProcess& sim, std::string number, bool portal);

    QStringList messages;
    int windowsSeen { 0 };

private:
    void Act();
    void Drive(QWidget* window);

    const zelvora::test::ProviderSimProcess& m_sim;
    std::string m_number;
    bool m_portal;
    QTimer m_timer;
    QWidget* m_window { nullptr };
};

// A window of the mode whose messages are collected in `messages` rather than shown.
struct RecordedWindow {
    std::unique_ptr<CSendWindow> window;
    std::shared_ptr<QStringList> messages;
};
RecordedWindow MakeRecordedWindow(SendMode mode, SendSettings settings);

// The controls' visibility as the window shows them (offscreen, before and after show()).
bool Shown(const CSendWindow& window, int id);

} // namespace zelvora::sender::test
