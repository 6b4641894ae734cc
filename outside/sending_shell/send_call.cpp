/*
 * Resolves the Send component's class from its ProgID, creates it in process, looks up SendMMS2 or
 * SendMMS by name and invokes it through IDispatch with the file and the optional cooperation id,
 * all inside one COM apartment held for the call. Each failing step ends the call with its HRESULT
 * and the step's name, so RunShell can tell a component that cannot be found or loaded
 * (NotRegistered) from a failure reported by the component itself.
 */
#include "outside/sending_shell/send_call.h"

#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

#include <vector>

namespace zelvora::sending_shell {

namespace com = platform::com;

namespace {

constexpr const char* kProgId = "Corvane.Send";

SendCallResult Failure(const char* step, com::HRESULT status) { return { status, step }; }

// Pairs CoInitialize with CoUninitialize on every way out.
struct Apartment {
    Apartment() { com::CoInitialize(nullptr); }
    ~Apartment() { com::CoUninitialize(); }
};

} // namespace

// True for the HRESULTs meaning the class or its module cannot be found or loaded, as opposed to
// an error returned by a loaded component; RunShell shows the reinstall message for these.
bool SendCallResult::NotRegistered() const
{
    return status == com::CO_E_CLASSSTRING || status == com::REGDB_E_CLASSNOTREG
        || status == com::CO_E_DLLNOTFOUND || status == com::CO_E_ERRORINDLL;
}

SendCallResult CallSendComponent(const std::string& file, const std::optional<std::string>& cooperationId)
{
    Apartment apartment;
    com::CLSID clsid;
    com::HRESULT hr = com::CLSIDFromProgID(kProgId, &clsid);
    if (com::Failed(hr))
        return Failure("CLSIDFromProgID", hr);
    com::ComPtr<com::IDispatch> send;
    hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, com::IID_IDispatch, send.PutVoid());
    if (com::Failed(hr))
        return Failure("CoCreateInstance", hr);

    // The name is held in a u16string so the pointer placed in names stays valid through
    // GetIDsOfNames.
    const std::u16string name = cooperationId ? u"SendMMS2" : u"SendMMS";
    const char16_t* names[] = { name.c_str() };
    com::DISPID member = com::DISPID_UNKNOWN;
    hr = send->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &member);
    if (com::Failed(hr))
        return Failure("GetIDsOfNames", hr);

    // Arguments go last first: the cooperation id, then the file.
    std::vector<com::Variant> args;
    if (cooperationId)
        args.push_back(com::Variant::FromBstr(com::Bstr::FromUtf8(*cooperationId)));
    args.push_back(com::Variant::FromBstr(com::Bstr::FromUtf8(file)));
    com::DISPPARAMS params { args.data(), nullptr, static_cast<uint32_t>(args.size()), 0 };
    com::Variant result;
    uint32_t argError = 0;
    hr = send->Invoke(member, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params, &result,
        nullptr, &argError);
    if (com::Failed(hr))
        return Failure(cooperationId ? "SendMMS2" : "SendMMS", hr);
    return {};
}

} // namespace zelvora::sending_shell
