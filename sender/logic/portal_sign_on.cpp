// The operator portal's side of the send workflow (modes "2" to "4"): the pre-order that makes
// the portal send the user a password, and the sign-on with it.

#include "sender/logic/send_rules.h"
#include "sender/logic/send_texts.h"
#include "sender/logic/send_workflow.h"
#include "webservice/text_encoding.h"

namespace zelvora::sender {

using platform::InternetOutcome;
using platform::InternetPage;
using webservice::Utf16ToUtf8;
using webservice::Utf8ToUtf16;

namespace {

constexpr std::string_view kVerifyImagePath = "/generateVerifyImg?.pa=";
constexpr std::string_view kUtilsPath = "/myhttputils";

// Builds a message as prefix, error, the read-address text, then the URL. The sign-on steps pass
// an empty prefix, so their messages start with the error.
std::string ReadFailure(std::string_view prefix, std::string_view error, std::string_view url)
{
    return std::string(prefix) + std::string(error) + std::string(texts::kReadAddressFailed)
        + std::string(url);
}

} // namespace

// The window moves to state 1 only after the number check, the portal lookup and the pre-order
// have all succeeded.
void SendWorkflow::RequestPortalCode()
{
    if (!TakeSenderAndReceiver() || !FindPortal())
        return;
    if (PlacePreOrder()) {
        SetState(kStateEnterCode);
        m_view.SetFocus(Field::Code);
    }
}

bool SendWorkflow::FindPortal()
{
    webservice::tagResult host;
    bool served = false;
    try {
        // A portal counts as found only when the call returns true and bResult is set; strMsg then
        // carries the portal base.
        served = m_service->GetHostName(Utf8ToUtf16(m_fields.sender), host) && host.bResult;
    } catch (const std::exception&) {
        Tell(texts::kConnectFailed, Field::Sender);
        served = false;
    }
    if (!served) {
        Tell(texts::kUnsupportedNumber, Field::Sender);
        return false;
    }
    // A missing strMsg leaves the base empty, and every portal URL after this starts from that.
    m_portalBase = Utf16ToUtf8(host.strMsg.value_or(std::u16string()));
    webservice::NullableString sequenceNo { std::u16string() };
    try {
        // A failing sequence-number call is ignored: m_sequenceNo stays empty and still goes into
        // the pre-order URL and the order's strSerialNO.
        m_service->GetSeqNO(sequenceNo);
    } catch (const std::exception&) {
    }
    m_sequenceNo = Utf16ToUtf8(sequenceNo.value_or(std::u16string()));
    return true;
}

bool SendWorkflow::PlacePreOrder()
{
    const std::string& sender = m_fields.sender;
    std::string url = BuildPreOrderUrl(ParameterSet(), m_settings.portal, m_portalBase, sender, m_sequenceNo);
    try {
        const InternetPage page = m_session->ReadPage(url);
        // A page that never opened gets the bare message; a failed read adds the error and the
        // URL.
        if (page.outcome == InternetOutcome::NotOpened) {
            Tell(texts::kCodeRequestFailed, Field::Sender);
            return false;
        }
        if (page.outcome == InternetOutcome::Failed) {
            Tell(ReadFailure(texts::kCodeRequestFailed, page.error, url), Field::Sender);
            return false;
        }
        const auto action = FindFormAction(page.text);
        if (!action)
            return false; // no sign-on form: nothing happens
        // Kept for SignOnAtPortal; a refused sign-on replaces it with the retry form.
        m_signOnUrl = BuildSignOnUrl(m_settings.portal.signOnHost, *action, sender);
        // Asking for the verification image makes the portal settle its code; the picture
        // itself is never looked at.
        if (const auto token = FindVerifyImageToken(page.text)) {
            url = m_portalBase + std::string(kVerifyImagePath) + *token;
            const InternetPage image = m_session->RequestUnread(url);
            // Only a failed image request stops the pre-order; any other outcome of it counts as
            // done.
            if (image.outcome == InternetOutcome::Failed) {
                Tell(ReadFailure(texts::kCodeRequestFailed, image.error, url), Field::Sender);
                return false;
            }
        }
    } catch (const std::exception& error) {
        // url holds whichever request was last built, the pre-order or the image URL, so the
        // message names the one that threw.
        Tell(ReadFailure(texts::kCodeRequestFailed, error.what(), url), Field::Sender);
        return false;
    }
    return true;
}

void SendWorkflow::SignOnAtPortal()
{
    const auto page = ReadSignOnPage();
    if (!page)
        return;
    // Refusal is tested first. The session stays open only on this path, for the next attempt with
    // the rebuilt form.
    if (IsRefusedSignOn(page->text)) {
        // The portal's new form asks again; only now may it send to a friend's number.
        if (const auto action = FindFormAction(page->text))
            m_signOnUrl = BuildRetrySignOnUrl(m_portalBase, *action, m_fields.sender, m_fields.receiver);
        Tell(texts::kWrongCode, Field::Code);
        return;
    }
    m_session->Close();
    if (IsAcceptedSignOn(page->text)) {
        BeginUpload();
        return;
    }
    Tell(texts::kUnknownProblem, std::nullopt);
}

std::optional<InternetPage> SendWorkflow::ReadSignOnPage()
{
    // The utils page is read first only for its image code; any outcome but Read and Failed leaves
    // that code empty and the sign-on goes ahead.
    std::string url = m_portalBase + std::string(kUtilsPath);
    InternetPage page;
    try {
        std::string imageCode;
        const InternetPage utils = m_session->ReadPage(url);
        if (utils.outcome == InternetOutcome::Failed) {
            Tell(ReadFailure("", utils.error, url), Field::Code);
            return std::nullopt;
        }
        if (utils.outcome == InternetOutcome::Read)
            imageCode = FindImageCode(utils.text);
        // Sends the code the user typed together with the image code from the utils page.
        url = BuildSignOnRequest(m_signOnUrl, m_fields.code, imageCode);
        page = m_session->ReadPage(url);
    } catch (const std::exception& error) {
        Tell(ReadFailure("", error.what(), url), Field::Code);
        return std::nullopt;
    }
    // A sign-on page that never opened is reported with the file-path text and the focus on the
    // sender field.
    if (page.outcome == InternetOutcome::NotOpened) {
        Tell(texts::kWrongFilePath, Field::Sender);
        return std::nullopt;
    }
    if (page.outcome == InternetOutcome::Failed) {
        Tell(ReadFailure("", page.error, url), Field::Code);
        return std::nullopt;
    }
    return page;
}

} // namespace zelvora::sender
