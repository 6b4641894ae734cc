#pragma once

// Writing an in-process server: a table of the module's classes and type library, and one
// macro for the four entry points (DllGetClassObject, DllCanUnloadNow, DllRegisterServer,
// DllUnregisterServer).
//
//     // ondina_module.cpp
//     namespace {
//     const com::TypeLibDesc kLibrary { "Ondina", kLibid, 1, 0, "Ondina 1.0 Type Library", ... };
//     const com::ServerClass kClasses[] = {
//         { kClsidRecord, "IRecord Class", "Ondina.IRecord.1", "Ondina.IRecord", "Apartment",
//           &com::CreateObject<CRecord> },
//     };
//     const com::ServerInfo kServer { "Ondina", kAppId, "Ondina", kClasses, &kLibrary };
//     }
//     ZELVORA_COM_SERVER(kServer)
//
// The module is a CMake MODULE library linked with `platform_com_module` (hidden symbols,
// so that the module's copy of this layer, with its own lock count, is not mixed with the
// host's; and no unique symbols, which would keep the module from ever being unloaded).
//
// Registration writes, in this order: HKCR\AppID\{appid} ("appName") and
// HKCR\AppID\<module>.DLL (value AppID); the ProgID keys (description, CLSID, and CurVer
// under the version-independent one); CLSID\{clsid} (replaced): description, ProgID,
// VersionIndependentProgID, Programmable, InprocServer32 = the module's path with
// ThreadingModel, value AppID, TypeLib; then the type library, written next to the module as
// "<module>.tlb". A key that cannot be written gives the registry's status as an HRESULT,
// the type library SELFREG_E_TYPELIB, a module whose path cannot be found SELFREG_E_CLASS.
// Unregistration removes the same keys and the type library's registration (its file stays
// beside the module); the CLSID and AppID roots stay.

#include "platform/com/object.h"
#include "platform/com/runtime.h"
#include "platform/com/type_info.h"

#include <exception>
#include <new>
#include <span>
#include <string>

namespace zelvora::platform::com {

struct ServerClass {
    CLSID clsid;
    const char* description; // "Send Class"
    const char* progId; // "Corvane.Send.1"
    const char* versionIndependentProgId; // "Corvane.Send"
    const char* threadingModel; // "Apartment"
    // Makes one object and answers `iid` from it; `library` is the module's type library
    // (null when the module has none).
    HRESULT (*create)(ITypeLib* library, const IID& iid, void** object);
};

struct ServerInfo {
    const char* moduleName; // "Corvane": HKCR\AppID\Corvane.DLL, Corvane.tlb
    GUID appId;
    const char* appName; // default value of HKCR\AppID\{appid}
    std::span<const ServerClass> classes;
    const TypeLibDesc* library; // may be null
};

// The creation function for ServerClass: a new T (default-constructed), its dispatch
// interface bound to the module's type library when T has BindTypeLib, then QueryInterface.
// E_OUTOFMEMORY when memory runs out; exceptions never leave the module.
template <class T>
HRESULT CreateObject(ITypeLib* library, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    try {
        ComPtr<T> instance(new T());
        if constexpr (requires(T & t, ITypeLib* l) { t.BindTypeLib(l); }) {
            HRESULT hr = library ? instance->BindTypeLib(library) : E_UNEXPECTED;
            if (Failed(hr))
                return hr;
        }
        return instance->QueryInterface(iid, object);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// What the four entry points do; ZELVORA_COM_SERVER wires them up.
HRESULT ServerGetClassObject(const ServerInfo& server, const CLSID& clsid, const IID& iid, void** object);
HRESULT ServerCanUnloadNow();
HRESULT ServerRegister(const ServerInfo& server, const void* addressInModule);
HRESULT ServerUnregister(const ServerInfo& server, const void* addressInModule);

// The absolute path of the shared module holding `address` (empty when unknown).
std::string ModulePathOf(const void* address);

} // namespace zelvora::platform::com

#define ZELVORA_COM_SERVER(server)                                                                             \
    extern "C" __attribute__((visibility("default"))) ::zelvora::platform::com::HRESULT DllGetClassObject(     \
        const ::zelvora::platform::com::CLSID& clsid, const ::zelvora::platform::com::IID& iid, void** object) \
    {                                                                                                          \
        return ::zelvora::platform::com::ServerGetClassObject(server, clsid, iid, object);                     \
    }                                                                                                          \
    extern "C" __attribute__((visibility("default"))) ::zelvora::platform::com::HRESULT DllCanUnloadNow()      \
    {                                                                                                          \
        return ::zelvora::platform::com::ServerCanUnloadNow();                                                 \
    }                                                                                                          \
    extern "C" __attribute__((visibility("default"))) ::zelvora::platform::com::HRESULT DllRegisterServer()    \
    {                                                                                                          \
        return ::zelvora::platform::com::ServerRegister(server, reinterpret_cast<const void*>(&DllCanUnloadNow)); \
    }                                                                                                          \
    extern "C" __attribute__((visibility("default"))) ::zelvora::platform::com::HRESULT DllUnregisterServer()  \
    {                                                                                                          \
        return ::zelvora::platform::com::ServerUnregister(server, reinterpret_cast<const void*>(&DllCanUnloadNow)); \
    }
