/*
 * Implements the test doubles. RecordingCallback turns each upload report into a tagged string
 * under its mutex and wakes waiters once a finish has arrived. RecordedInternetSession answers
 * each URL from the first recorded page whose key it contains, and logs every request.
 * FakeSendView logs view calls into its event list and queues posted private messages under a
 * lock. Pump and PumpPending play the window's thread: they pop each message while holding the
 * lock, then hand it to SendWorkflow::HandleMessage after releasing it.
 */
#include "sender/logic/tests/fakes.h"

namespace zelvora::sender::test {

void RecordingCallback::Add(std::string event, bool finished)
{
    // The hook runs before the lock is taken, so a hook on the upload thread may call Events()
    // without deadlocking, and it runs before the report is recorded.
    if (onEvent)
        onEvent(event);
    {
        std::lock_guard lock(m_mutex);
        m_events.push_back(std::move(event));
        // m_finished only ever goes from false to true, so reports that arrive after a finish keep
        // WaitFinished returning at once.
        m_finished = m_finished || finished;
    }
    // Notifying after the lock is released is enough, because WaitFinished's predicate rechecks
    // m_finished on every wakeup.
    m_changed.notify_all();
}

void RecordingCallback::OnUploadStatus(const std::string& text)
{
    Add("status:" + text);
}
void RecordingCallback::OnUploadProgress(int percent)
{
    Add("progress:" + std::to_string(percent));
}
void RecordingCallback::OnUploadId(const std::string& id)
{
    Add("id:" + id);
}
void RecordingCallback::OnUploadFinished(bool success)
{
    Add(success ? "finished:1" : "finished:0", true);
}

bool RecordingCallback::WaitFinished(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // With a predicate, wait_for returns true at once if a finish was already recorded, and false
    // only when the timeout passes while m_finished is still false.
    return m_changed.wait_for(lock, timeout, [this] { return m_finished; });
}

std::vector<std::string> RecordingCallback::Events() const
{
    std::lock_guard lock(m_mutex);
    return m_events;
}

std::vector<int> RecordingCallback::Progress() const
{
    std::vector<int> progress;
    // Events() returns a copy taken under the lock, so parsing a snapshot is unaffected by reports
    // the upload thread adds meanwhile.
    for (const auto& event : Events()) {
        // rfind with position 0 can only match at the start, which makes it a starts-with test;
        // substr(9) skips the nine characters of "progress:", so "progress:40" yields 40.
        if (event.rfind("progress:", 0) == 0)
            progress.push_back(std::stoi(event.substr(9)));
    }
    return progress;
}

platform::InternetPage RecordedInternetSession::Answer(const std::string& url)
{
    // Once Close has run, every URL fails with "closed", before any recorded page is consulted.
    if (!m_open)
        return { platform::InternetOutcome::Failed, {}, "closed" };
    // Keys are tried in the order added and match anywhere in the URL, so a broad key added first
    // shadows later, more specific ones.
    for (const auto& [key, page] : m_pages) {
        if (url.find(key) != std::string::npos)
            return page;
    }
    return { platform::InternetOutcome::Failed, {}, "no recorded page" };
}

platform::InternetPage RecordedInternetSession::ReadPage(const std::string& url)
{
    requests.push_back("read " + url);
    return Answer(url);
}

platform::InternetPage RecordedInternetSession::RequestUnread(const std::string& url)
{
    requests.push_back("unread " + url);
    platform::InternetPage page = Answer(url);
    // The outcome and error of the matched page are kept; only its text is dropped.
    page.text.clear();
    return page;
}

platform::InternetPage PageOf(std::string text)
{
    return { platform::InternetOutcome::Read, std::move(text), {} };
}

std::string FieldName(Field field)
{
    switch (field) {
    case Field::Sender:
        return "Sender";
    case Field::Code:
        return "Code";
    case Field::Receiver:
        return "Receiver";
    }
    // Reached only for a value outside the three enumerators.
    return "?";
}

void FakeSendView::WriteFields(const FieldTexts& texts, const std::string& statusText)
{
    fields = texts;
    status = statusText;
}

void FakeSendView::ShowMessage(const std::string& text)
{
    messages.push_back(text);
    Log("message:" + text);
    if (onMessage)
        onMessage(text);
}

void FakeSendView::SetFocus(Field field)
{
    Log("focus:" + FieldName(field));
}

void FakeSendView::ApplyState(int newState, std::span<const ControlState> newControls)
{
    state = newState;
    // The span only views the caller's storage, so the controls are copied out to stay readable
    // after the call.
    controls.assign(newControls.begin(), newControls.end());
    Log("state:" + std::to_string(newState));
}

void FakeSendView::ShowProgressPanel()
{
    panelShown = true;
    Log("panel:show");
}

void FakeSendView::HideProgressPanel()
{
    panelShown = false;
    Log("panel:hide");
}

void FakeSendView::SetProgressText(const std::string& text)
{
    progressTexts.push_back(text);
    Log("text:" + text);
}

void FakeSendView::SetProgressPosition(int percent)
{
    Log("progress:" + std::to_string(percent));
}

void FakeSendView::CloseWindow()
{
    closed = true;
    Log("close");
}

void FakeSendView::PostToSelf(PrivateMessage message)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(message);
    }
    m_posted.notify_all();
}

void FakeSendView::Reset()
{
    fields = {};
    status.clear();
    messages.clear();
    events.clear();
    progressTexts.clear();
    state = -1;
    controls.clear();
    panelShown = false;
    closed = false;
    onMessage = nullptr;
    // Only the queue is shared with PostToSelf on other threads, so only its clearing takes the
    // lock.
    std::lock_guard lock(m_mutex);
    m_queue.clear();
}

std::vector<PrivateMessage> FakeSendView::Queued() const
{
    std::lock_guard lock(m_mutex);
    return { m_queue.begin(), m_queue.end() };
}

bool FakeSendView::Pump(
    SendWorkflow& workflow, const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // done() is checked before the first wait, so a condition that already holds returns true
    // without touching the queue.
    while (!done()) {
        PrivateMessage message;
        {
            std::unique_lock lock(m_mutex);
            // wait_until with a predicate returns false only when the deadline passes with the
            // queue still empty, which ends the pump with false.
            if (!m_posted.wait_until(lock, deadline, [this] { return !m_queue.empty(); }))
                return false;
            message = m_queue.front();
            m_queue.pop_front();
        }
        // HandleMessage runs without the lock because handlers may post again through PostToSelf,
        // which takes the same non-recursive mutex.
        workflow.HandleMessage(message);
    }
    return true;
}

void FakeSendView::PumpPending(SendWorkflow& workflow)
{
    // Messages posted by handlers during this call are also handed over before it returns, since
    // the queue is checked again after each one.
    for (;;) {
        PrivateMessage message;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                return;
            message = m_queue.front();
            m_queue.pop_front();
        }
        workflow.HandleMessage(message);
    }
}

} // namespace zelvora::sender::test
