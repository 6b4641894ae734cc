/*
 * Runs one send call from start to end. The installation settings come from the default registry,
 * a web-service client is pointed at their URL, and PlanSend decides the mode. Only then is a
 * QApplication made if the process lacks one, and the mode's window is built, given the file
 * reference and cooperation id, and run modally. The call's own application lives only as long as
 * the call, and the window is destroyed before it.
 */
#include "sender/send_call.h"

#include "platform/registry/registry.h"
#include "sender/send_window_kinds.h"
#include "settings/installation_settings.h"

#include <QApplication>
#include <QThread>

#include <memory>

namespace zelvora::sender {

namespace {

// A QApplication for the call when the host has none; none when the host's can be used.
class CallApplication {
public:
    // QApplication keeps references to argc and argv, so they are members. m_own is declared after
    // them and so is destroyed before them.
    CallApplication()
    {
        if (!QCoreApplication::instance())
            m_own = std::make_unique<QApplication>(m_argc, m_argv);
    }
    // A widget can be shown on this thread.
    bool Usable() const
    {
        // This fails in two cases: when the instance is only a QCoreApplication (the cast gives
        // null), or when it lives on another thread.
        return qobject_cast<QApplication*>(QCoreApplication::instance())
            && QThread::currentThread() == QCoreApplication::instance()->thread();
    }

private:
    int m_argc { 1 };
    char m_name[8] = "Corvane";
    // argv is null-terminated and points into the member buffer, not at a literal, because
    // QApplication takes a non-const char**.
    char* m_argv[2] = { m_name, nullptr };
    std::unique_ptr<QApplication> m_own;
};

} // namespace

SendMode RunSendCall(std::string_view uri, const std::optional<std::string>& cooperationIdArgument,
    const SendCallOptions& options)
{
    const settings::CorvaneSettings settings = settings::ReadCorvaneSettings(platform::Registry::Default());
    webservice::MMSService service;
    service.SetUrl(settings.webServiceUrl);
    // The mode is asked before any application check, so the web service sees the query even when
    // no window can be shown.
    const SendPlan plan = PlanSend(uri, cooperationIdArgument, service);
    if (plan.mode == SendMode::None)
        return SendMode::None;

    CallApplication application;
    if (!application.Usable())
        return SendMode::None;
    std::unique_ptr<CSendWindow> window = MakeSendWindow(plan.mode, SendSettingsFrom(settings));
    window->SetFileReference(plan.fileReference);
    if (plan.cooperationId)
        window->SetCooperationId(*plan.cooperationId);
    if (options.beforeRun)
        options.beforeRun(*window);
    window->exec();
    // Destroys the window and its workflow, stopping any upload, while the call's application
    // still exists.
    window.reset();
    return plan.mode;
}

} // namespace zelvora::sender
