#pragma once

// The Send component of the sender (Corvane.so) as its clients see it: class, interface,
// type library and application ids, and the dual interface ISend.
//
//     com::CLSID clsid;
//     com::CLSIDFromProgID("Corvane.Send", &clsid);
//     com::ComPtr<corvane::ISend> send;
//     com::CoCreateInstance(clsid, nullptr, com::CLSCTX_INPROC_SERVER, corvane::ISend::kIid, send.PutVoid());
//     send->SendMMS2(com::Bstr::FromUtf8("\"/tmp/zelvora.jpg\""), com::Bstr(u"12"));
//
// Late-bound callers (the sending shell, scripts) use IDispatch: SendMMS is dispatch id 1,
// SendMMS2 dispatch id 2. Both return S_OK once the send window has closed, and also when no
// window was shown at all.

#include "platform/com/com.h"

namespace zelvora::corvane {

namespace com = zelvora::platform::com;

inline constexpr com::CLSID kSendClsid = com::MakeGuid("{0E6E0B51-0300-4AE2-B6C4-F4EFE33A33B2}");
inline constexpr com::GUID kLibid = com::MakeGuid("{1F805A43-0E95-4245-8EAF-9271D520722A}");
inline constexpr com::GUID kAppId = com::MakeGuid("{88ABD365-12AE-44E7-8450-DA5C3653325B}");

inline constexpr const char* kSendProgId = "Corvane.Send.1";
inline constexpr const char* kSendIndependentProgId = "Corvane.Send";

inline constexpr com::DISPID kDispidSendMMS = 1;
inline constexpr com::DISPID kDispidSendMMS2 = 2;

class ISend : public com::IDispatch {
public:
    static constexpr com::IID kIid = com::MakeGuid("{DC616C5A-3BD6-4774-9823-F20802655811}");

    // URI: the file to send, with or without surrounding quotation marks.
    virtual com::HRESULT SendMMS(const com::Bstr& uri) = 0;
    // As SendMMS; the cooperation id (decimal text) applies in the sending modes "1" and "2".
    virtual com::HRESULT SendMMS2(const com::Bstr& uri, const com::Bstr& cooperationId) = 0;

protected:
    ~ISend() = default;
};

} // namespace zelvora::corvane
