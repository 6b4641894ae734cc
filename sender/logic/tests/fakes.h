#pragma once

// Test doubles of the send window and the upload's callback, and a pump that plays the
// window's thread: it hands posted private messages to the workflow until a condition holds.

#include "platform/inet/internet_session.h"
#include "sender/logic/send_workflow.h"
#include "sender/logic/uploader.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zelvora::sender::test {

inline constexpr std::chrono::seconds kDeadline { 30 };

// Records every report as "status:...", "progress:N", "id:...", "finished:0|1".
class RecordingCallback : public IUploadCallback {
public:
    void OnUploadStatus(const std::string& text) override;
    void OnUploadProgress(int percent) override;
    void OnUploadId(const std::string& id) override;
    void OnUploadFinished(bool success) override;

    // Waits for OnUploadFinished; false when it did not come in time.
    bool WaitFinished(std::chrono::milliseconds timeout = kDeadline);
    std::vector<std::string> Events() const;
    std::vector<int> Progress() const;
    // Runs on the upload thread before each report is recorded.
    std::function<void(const std::string& event)> onEvent;

private:
    void Add(std::string event, bool finished = false);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
    bool m_finished { false };
};

// The send window: edits, message box, progress panel, and a queue of posted messages.
class FakeSendView : public ISendView {
public:
    FieldTexts ReadFields() override { return fields; }
    void WriteFields(const FieldTexts& texts, const std::string& statusText) override;
    void ShowMessage(const std::string& text) override;
    void SetFocus(Field field) override;
    void ApplyState(int state, std::span<const ControlState> controls) override;
    void ResetProgressRange() override { Log("range"); }
    void ShowProgressPanel() override;
    void HideProgressPanel() override;
    void SetProgressText(const std::string& text) override;
    void SetProgressPosition(int percent) override;
    void ConnectProgressPanel(bool connected) override { Log(connected ? "connect" : "disconnect"); }
    void HideWindow() override { Log("hide window"); }
    void CloseWindow() override;
    void PostToSelf(PrivateMessage message) override;

    // Hands posted messages to the workflow until `done` holds (checked after each one and
    // first of all); false when the deadline passed first.
    bool Pump(SendWorkflow& workflow, const std::function<bool()>& done,
        std::chrono::milliseconds timeout = kDeadline);
    // Hands over whatever is queued now and returns.
    void PumpPending(SendWorkflow& workflow);
    std::vector<PrivateMessage> Queued() const;
    // Back to a fresh window: texts, records and queue cleared.
    void Reset();

    // What the window shows; edited by the tests like a user would.
    FieldTexts fields;
    std::string status;
    std::vector<std::string> messages;
    std::vector<std::string> events; // "focus:Code", "state:1", "panel:show", "progress:40"...
    std::vector<std::string> progressTexts;
    int state { -1 };
    std::vector<ControlState> controls;
    bool panelShown { false };
    bool closed { false };
    // Called inside ShowMessage, as a user reading the message would act.
    std::function<void(const std::string&)> onMessage;

private:
    void Log(std::string event) { events.push_back(std::move(event)); }

    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<PrivateMessage> m_queue;
};

// An internet session with recorded pages: each request is answered by the page whose key
// occurs in the URL (the first match in the order added), or a failure when none does.
class RecordedInternetSession : public platform::IInternetSession {
public:
    void Add(std::string key, platform::InternetPage page)
    {
        m_pages.emplace_back(std::move(key), std::move(page));
    }
    platform::InternetPage ReadPage(const std::string& url) override;
    platform::InternetPage RequestUnread(const std::string& url) override;
    void Close() override { m_open = false; }
    bool IsOpen() const override { return m_open; }
    std::vector<std::string> requests; // "read <url>" or "unread <url>"

private:
    platform::InternetPage Answer(const std::string& url);

    std::vector<std::pair<std::string, platform::InternetPage>> m_pages;
    bool m_open { true };
};

// A page that was read.
platform::InternetPage PageOf(std::string text);

// "Sender", "Code" or "Receiver".
std::string FieldName(Field field);

} // namespace zelvora::sender::test
