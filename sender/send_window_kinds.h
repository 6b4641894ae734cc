#pragma once

// The four kinds of send window, one per sending mode. They share CSendWindow's layout and
// differ only in the workflow's mode: how the phone is proved and which order is placed.
//
//   "1"  CWndSend     confirmation code from the web service, SendColorPic
//   "2"  SSOSend      operator portal (parameter set B), SendColorPicSSO
//   "3"  CHXSend      operator portal (parameter set A), SendColorPicHX
//   "4"  CCorvaneWnd  operator portal (parameter set A), SendColorPicMMS

#include "sender/send_window.h"

#include <memory>

class CWndSend final : public CSendWindow {
    Q_OBJECT
public:
    explicit CWndSend(zelvora::sender::SendSettings settings, QWidget* parent = nullptr,
        zelvora::sender::SendWorkflowParts parts = {});
};

class SSOSend final : public CSendWindow {
    Q_OBJECT
public:
    explicit SSOSend(zelvora::sender::SendSettings settings, QWidget* parent = nullptr,
        zelvora::sender::SendWorkflowParts parts = {});
};

class CHXSend final : public CSendWindow {
    Q_OBJECT
public:
    explicit CHXSend(zelvora::sender::SendSettings settings, QWidget* parent = nullptr,
        zelvora::sender::SendWorkflowParts parts = {});
};

class CCorvaneWnd final : public CSendWindow {
    Q_OBJECT
public:
    explicit CCorvaneWnd(zelvora::sender::SendSettings settings, QWidget* parent = nullptr,
        zelvora::sender::SendWorkflowParts parts = {});
};

namespace zelvora::sender {

// The window of a mode; null for SendMode::None.
std::unique_ptr<CSendWindow> MakeSendWindow(SendMode mode, SendSettings settings, QWidget* parent = nullptr,
    SendWorkflowParts parts = {});

} // namespace zelvora::sender
