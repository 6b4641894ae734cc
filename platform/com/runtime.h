#pragma once

// Creating components: class ids and ProgIDs looked up under HKEY_CLASSES_ROOT, in-process
// servers loaded from the path of their InprocServer32 key and asked for a class factory.
//
//     com::CoInitialize(nullptr);
//     com::ComPtr<com::IUnknown> object;
//     com::ComPtr<IIRecord> recorder;
//     if (com::Succeeded(com::CoCreateInstance(kClsid, nullptr, 23, com::IID_IUnknown, object.PutVoid()))
//         && com::Succeeded(com::OleRun(object.Get())))
//         object.As(recorder);
//     ...
//     com::CoUninitialize();
//
// Only in-process servers exist here; other contexts in the mask are ignored. A module is
// loaded once per process and unloaded by CoFreeUnusedLibraries once its DllCanUnloadNow
// agrees (no object, class factory or server lock of it is left).
//
// Threads: there is no marshalling. An apartment-threaded object ("ThreadingModel" =
// "Apartment") must be called on the thread that created it, except where its own contract
// says otherwise (events the recorder raises on the audio thread). The functions here may be
// called on any thread.

#include "platform/com/dispatch.h"

#include <string_view>

namespace zelvora::platform::com {

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr uint32_t CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER
    | CLSCTX_REMOTE_SERVER;

class IClassFactory : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000001-0000-0000-C000-000000000046}");

    // CLASS_E_NOAGGREGATION when outer is given; E_OUTOFMEMORY when the object cannot be made;
    // E_NOINTERFACE when it lacks the interface.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // Keeps the server loaded without holding an object.
    virtual HRESULT LockServer(bool lock) = 0;

protected:
    ~IClassFactory() = default;
};

inline constexpr IID IID_IClassFactory = IClassFactory::kIid;

// An object that must be put into its running state before use (OleRun).
class IRunnableObject : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000126-0000-0000-C000-000000000046}");

    virtual HRESULT Run(void* bindContext) = 0;
    virtual bool IsRunning() = 0;

protected:
    ~IRunnableObject() = default;
};

// The entry points every in-process server exports (extern "C").
using DllGetClassObjectFunction = HRESULT (*)(const CLSID& clsid, const IID& iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

// Counted per thread: S_OK on the first call, S_FALSE on further ones. Creation works without
// it, because every module links its own copy of this layer and would not see the host's
// initialisation; callers still pair the calls as the suite's code always has.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// REGDB_E_CLASSNOTREG: the class or its InprocServer32 key is not registered (or the context
// has no in-process server); CO_E_DLLNOTFOUND: the module cannot be loaded; CO_E_ERRORINDLL:
// it lacks DllGetClassObject; otherwise what the module answers (CLASS_E_CLASSNOTAVAILABLE for
// a class it does not serve).
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* serverInfo, const IID& iid, void** object);
// CoGetClassObject, then IClassFactory::CreateInstance.
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object);

// The class id of a ProgID: follows `CurVer` to the current version's ProgID when there is
// one, otherwise takes the ProgID's own `CLSID`. CO_E_CLASSSTRING for an unknown ProgID.
HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID* clsid);
HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid);
// A braced class id, or else a ProgID.
HRESULT CLSIDFromString(std::u16string_view text, CLSID* clsid);

// Puts an object into its running state (IRunnableObject::Run); an object without that
// interface is always running. E_INVALIDARG for a null object.
HRESULT OleRun(IUnknown* object);

// Unloads every module loaded for a class whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

} // namespace zelvora::platform::com
