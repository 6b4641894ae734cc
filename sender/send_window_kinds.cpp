/*
 * Four window classes, each of which passes its own fixed SendMode to CSendWindow and adds nothing
 * else. MakeSendWindow maps a mode to the matching class, so callers can hold every window as a
 * CSendWindow.
 */
#include "sender/send_window_kinds.h"

using zelvora::sender::SendMode;
using zelvora::sender::SendSettings;
using zelvora::sender::SendWorkflowParts;

CWndSend::CWndSend(SendSettings settings, QWidget* parent, SendWorkflowParts parts)
    : CSendWindow(SendMode::ConfirmCode, std::move(settings), parent, std::move(parts))
{
}

SSOSend::SSOSend(SendSettings settings, QWidget* parent, SendWorkflowParts parts)
    : CSendWindow(SendMode::PortalSSO, std::move(settings), parent, std::move(parts))
{
}

CHXSend::CHXSend(SendSettings settings, QWidget* parent, SendWorkflowParts parts)
    : CSendWindow(SendMode::PortalHX, std::move(settings), parent, std::move(parts))
{
}

CCorvaneWnd::CCorvaneWnd(SendSettings settings, QWidget* parent, SendWorkflowParts parts)
    : CSendWindow(SendMode::PortalMMS, std::move(settings), parent, std::move(parts))
{
}

namespace zelvora::sender {

// Each named mode maps to its class, for example PortalHX to CHXSend. SendMode::None, and any
// value outside the cases, falls through to nullptr, so callers must rule out None first, as
// RunSendCall does.
std::unique_ptr<CSendWindow> MakeSendWindow(SendMode mode, SendSettings settings, QWidget* parent,
    SendWorkflowParts parts)
{
    switch (mode) {
    case SendMode::ConfirmCode:
        return std::make_unique<CWndSend>(std::move(settings), parent, std::move(parts));
    case SendMode::PortalSSO:
        return std::make_unique<SSOSend>(std::move(settings), parent, std::move(parts));
    case SendMode::PortalHX:
        return std::make_unique<CHXSend>(std::move(settings), parent, std::move(parts));
    case SendMode::PortalMMS:
        return std::make_unique<CCorvaneWnd>(std::move(settings), parent, std::move(parts));
    case SendMode::None:
        break;
    }
    return nullptr;
}

} // namespace zelvora::sender
