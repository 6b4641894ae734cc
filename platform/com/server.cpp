/*
 * Implements the module side of an in-process server. ServerGetClassObject looks up the requested
 * class id in the module's class table and returns a new ClassFactory bound to that entry. The
 * factory's CreateInstance builds a type library from the ServerInfo and passes it to the class's
 * create function. LockServer changes the module-wide lock count, and ServerCanUnloadNow reports
 * whether that count is zero. ServerRegister writes the AppID keys and the class keys in two
 * separate registry updates, then registers the type library; ServerUnregister deletes the same
 * keys in the same order.
 */
#include "platform/com/server.h"

#include "platform/registry/registry.h"

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <system_error>

namespace zelvora::platform::com {

namespace {

// The lock count of the module this copy of the layer is linked into.
std::atomic<long> g_moduleLocks { 0 };

// Holds references, not copies, to the server table and its class entry. Both must therefore
// outlive every factory, as namespace-scope constants in the module do.
class ClassFactory final : public Object<IClassFactory> {
public:
    ClassFactory(const ServerInfo& server, const ServerClass& serverClass)
        : m_server(server)
        , m_class(serverClass)
    {
    }

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // Aggregation is refused before any work is done, so an outer object never receives a
        // half-built inner one.
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // Each object holds its own copy of the module's library, so nothing of it outlives
        // the module's last object.
        ComPtr<ITypeLib> library;
        // With no library description, `library` stays null and the create function receives null.
        // CreateObject then answers E_UNEXPECTED for a class that has BindTypeLib.
        if (m_server.library) {
            HRESULT hr = CreateTypeLib(*m_server.library, library.Put());
            if (Failed(hr))
                return hr;
        }
        // The factory's own reference to the library ends when this call returns, whatever the
        // create function answers.
        return m_class.create(library.Get(), iid, object);
    }

    // Lock and unlock calls must be paired. While a lock is held, ServerCanUnloadNow answers
    // S_FALSE.
    HRESULT LockServer(bool lock) override
    {
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }

private:
    const ServerInfo& m_server;
    const ServerClass& m_class;
};

// Passes the numeric value of the RegResult through as a Win32 error code.
HRESULT FromRegistry(RegResult result) { return HresultFromWin32(static_cast<long>(result)); }

// For example, kCounterClsid gives "CLSID\{5B0C7E10-3F6A-4C8E-9A51-1D2E3F405162}", because
// FormatGuid writes upper case inside braces.
std::string ClassKey(const ServerClass& serverClass) { return "CLSID\\" + FormatGuid(serverClass.clsid); }

// A moduleName of "Corvane" gives "AppID\Corvane.DLL", whatever the module file is called.
std::string AppIdModuleKey(const ServerInfo& server) { return std::string("AppID\\") + server.moduleName + ".DLL"; }

// Only the extension changes, so "lib/Corvane.so" becomes "lib/Corvane.tlb" in the same directory.
std::filesystem::path LibraryFile(const std::string& modulePath)
{
    return std::filesystem::path(modulePath).replace_extension(".tlb");
}

// An all-zero appId means the server has no AppID, and every AppID key and value is skipped.
bool HasAppId(const ServerInfo& server) { return server.appId != GUID_NULL; }

void WriteClass(RegTree& tree, const ServerInfo& server, const ServerClass& serverClass, const std::string& modulePath)
{
    const std::string clsid = FormatGuid(serverClass.clsid);
    auto defaultValue = [&tree](const std::string& path, std::string_view value) {
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, path), "", value);
    };
    // A null or empty ProgID writes no ProgID key and no ProgID subkey under the class.
    if (serverClass.progId && *serverClass.progId) {
        defaultValue(serverClass.progId, serverClass.description);
        defaultValue(std::string(serverClass.progId) + "\\CLSID", clsid);
    }
    if (serverClass.versionIndependentProgId && *serverClass.versionIndependentProgId) {
        std::string key = serverClass.versionIndependentProgId;
        defaultValue(key, serverClass.description);
        defaultValue(key + "\\CLSID", clsid);
        // CurVer is written only when both ProgIDs are given, because it links the independent one
        // to the versioned one.
        if (serverClass.progId && *serverClass.progId)
            defaultValue(key + "\\CurVer", serverClass.progId);
    }
    const std::string classKey = ClassKey(serverClass);
    // Deleting the class key first removes subkeys left by an earlier registration that this one
    // no longer writes.
    tree.DeleteTree(RegRoot::ClassesRoot, classKey);
    defaultValue(classKey, serverClass.description);
    if (serverClass.progId && *serverClass.progId)
        defaultValue(classKey + "\\ProgID", serverClass.progId);
    if (serverClass.versionIndependentProgId && *serverClass.versionIndependentProgId)
        defaultValue(classKey + "\\VersionIndependentProgID", serverClass.versionIndependentProgId);
    tree.Create(RegRoot::ClassesRoot, classKey + "\\Programmable");
    auto& server32 = tree.Create(RegRoot::ClassesRoot, classKey + "\\InprocServer32");
    RegTree::SetValue(server32, "", modulePath);
    // A null threading model is written as "Apartment".
    RegTree::SetValue(server32, "ThreadingModel", serverClass.threadingModel ? serverClass.threadingModel : "Apartment");
    if (HasAppId(server))
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, classKey), "AppID", FormatGuid(server.appId));
    if (server.library)
        defaultValue(classKey + "\\TypeLib", FormatGuid(server.library->libid));
}

} // namespace

void LockModule() { g_moduleLocks.fetch_add(1, std::memory_order_relaxed); }

// The release ordering of the decrement pairs with the acquire load below. A caller that reads
// zero therefore sees everything done before the last unlock.
void UnlockModule() { g_moduleLocks.fetch_sub(1, std::memory_order_acq_rel); }

long ModuleLockCount() { return g_moduleLocks.load(std::memory_order_acquire); }

// dladdr names the loaded file containing the address. A relative name is made absolute against
// the current directory and normalised. Failure at any step gives an empty string.
std::string ModulePathOf(const void* address)
{
    Dl_info info {};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return {};
    std::error_code error;
    auto absolute = std::filesystem::absolute(info.dli_fname, error);
    return error ? std::string() : absolute.lexically_normal().string();
}

HRESULT ServerGetClassObject(const ServerInfo& server, const CLSID& clsid, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The search is linear and the first entry with a matching clsid wins. Each call makes a fresh
    // factory.
    for (const auto& serverClass : server.classes) {
        if (serverClass.clsid != clsid)
            continue;
        auto factory = MakeObject<ClassFactory>(server, serverClass);
        if (!factory)
            return E_OUTOFMEMORY;
        // If the factory lacks the interface, the QueryInterface answer is returned and the
        // factory is released as `factory` goes out of scope.
        return factory->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ServerCanUnloadNow() { return ModuleLockCount() == 0 ? S_OK : S_FALSE; }

HRESULT ServerRegister(const ServerInfo& server, const void* addressInModule)
{
    const std::string modulePath = ModulePathOf(addressInModule);
    // The module path is written into InprocServer32 and the moduleName into the AppID key, so
    // registration stops if either is missing.
    if (modulePath.empty() || !server.moduleName || !*server.moduleName)
        return SELFREG_E_CLASS;
    Registry registry = Registry::Default();
    // The AppID keys go in their own update. If it fails, nothing of the class keys is written.
    if (HasAppId(server)) {
        RegResult result = registry.Update([&](RegTree& tree) {
            const std::string appId = FormatGuid(server.appId);
            RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, "AppID\\" + appId), "", server.appName ? server.appName : "");
            RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, AppIdModuleKey(server)), "AppID", appId);
            return RegResult::Success;
        });
        if (result != RegResult::Success)
            return FromRegistry(result);
    }
    RegResult result = registry.Update([&](RegTree& tree) {
        for (const auto& serverClass : server.classes)
            WriteClass(tree, server, serverClass, modulePath);
        return RegResult::Success;
    });
    if (result != RegResult::Success)
        return FromRegistry(result);
    // The type library is registered last, only after every class key was written.
    if (server.library && Failed(RegisterTypeLib(*server.library, LibraryFile(modulePath))))
        return SELFREG_E_TYPELIB;
    return S_OK;
}

// The module path is not needed here, because keys are found by ProgID, clsid and moduleName.
HRESULT ServerUnregister(const ServerInfo& server, const void* /*addressInModule*/)
{
    if (!server.moduleName || !*server.moduleName)
        return SELFREG_E_CLASS;
    Registry registry = Registry::Default();
    // Keys that are already gone are no error: unregistering twice succeeds.
    RegResult result = registry.Update([&](RegTree& tree) {
        if (HasAppId(server)) {
            tree.DeleteTree(RegRoot::ClassesRoot, "AppID\\" + FormatGuid(server.appId));
            tree.DeleteTree(RegRoot::ClassesRoot, AppIdModuleKey(server));
        }
        return RegResult::Success;
    });
    if (result != RegResult::Success)
        return FromRegistry(result);
    result = registry.Update([&](RegTree& tree) {
        for (const auto& serverClass : server.classes) {
            if (serverClass.progId && *serverClass.progId)
                tree.DeleteTree(RegRoot::ClassesRoot, serverClass.progId);
            if (serverClass.versionIndependentProgId && *serverClass.versionIndependentProgId)
                tree.DeleteTree(RegRoot::ClassesRoot, serverClass.versionIndependentProgId);
            // Deleting the class key also removes the InprocServer32, ProgID and TypeLib subkeys
            // written under it.
            tree.DeleteTree(RegRoot::ClassesRoot, ClassKey(serverClass));
        }
        return RegResult::Success;
    });
    if (result != RegResult::Success)
        return FromRegistry(result);
    // The type library's registration is removed by libid and version. The .tlb file itself is
    // left in place.
    if (server.library
        && Failed(UnRegisterTypeLib(server.library->libid, server.library->major, server.library->minor,
            LOCALE_USER_DEFAULT)))
        return SELFREG_E_TYPELIB;
    return S_OK;
}

} // namespace zelvora::platform::com
