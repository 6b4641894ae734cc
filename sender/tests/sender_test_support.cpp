#include "sender/tests/sender_test_support.h"

#include "platform/registry/registry.h"
#include "settings/installation_settings.h"
#include "settings/scramble.h"
#include "tests/support/test_env.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace zelvora::sender::test {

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
    recorded.window->SetMessageHook([messages](const QString& text) { messages->append(text); });
    return recorded;
}

bool Shown(const CSendWindow& window, int id)
{
    QWidget* control = window.Control(id);
    return control && !control->isHidden();
}

} // namespace zelvora::sender::test
