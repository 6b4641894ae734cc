// Corvane.so: the sender's in-process server. One creatable class, Send (ProgID
// "Corvane.Send"), with the dual interface ISend; its type library is registered with it.

#include "platform/com/server.h"
#include "sender/send_call.h"
#include "sender/send_interfaces.h"

namespace zelvora::corvane {

namespace {

using SendDispatch = com::Dispatch<ISend, &ISend::SendMMS, &ISend::SendMMS2>;

// Keeps nothing between calls: each call makes its own web-service client and window.
class CSend final : public com::Object<SendDispatch> {
public:
    com::HRESULT SendMMS(const com::Bstr& uri) override { return Send(uri, std::nullopt); }

    com::HRESULT SendMMS2(const com::Bstr& uri, const com::Bstr& cooperationId) override
    {
        return Send(uri, cooperationId.ToUtf8());
    }

private:
    // S_OK in every case, also when no window was shown; nothing is thrown across the
    // interface.
    static com::HRESULT Send(const com::Bstr& uri, const std::optional<std::string>& cooperationId)
    {
        try {
            sender::RunSendCall(uri.ToUtf8(), cooperationId);
        } catch (...) {
        }
        return com::S_OK;
    }
};

com::ParamDesc Bstr(const char* name) { return { name, com::VT_BSTR, {} }; }

const com::TypeLibDesc kLibrary {
    "Corvane",
    kLibid,
    1,
    0,
    "Corvane 1.0 类型库",
    {},
    { { "ISend", ISend::kIid, com::InterfaceKind::Dual, "ISend 接口",
        {
            { "SendMMS", kDispidSendMMS, "方法SendMMS", { Bstr("URI") } },
            { "SendMMS2", kDispidSendMMS2, "方法SendMMS2", { Bstr("URI"), Bstr("CooperationID") } },
        } } },
    { { "Send", kSendClsid, "Send Class", "ISend", "" } },
};

const com::ServerClass kClasses[] = {
    { kSendClsid, "Send Class", kSendProgId, kSendIndependentProgId, "Apartment", &com::CreateObject<CSend> },
};

const com::ServerInfo kServer { "Corvane", kAppId, "Corvane", kClasses, &kLibrary };

} // namespace

} // namespace zelvora::corvane

ZELVORA_COM_SERVER(zelvora::corvane::kServer)
