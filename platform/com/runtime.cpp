/*
 * Resolves class names and activates in-process servers on top of the registry and dlopen: ProgIDs
 * and braced strings become class ids, CoGetClassObject reads a class's InprocServer32 path, loads
 * that module once and asks its DllGetClassObject for a factory, and CoCreateInstance builds on
 * it. Loaded modules sit in one shared list under a recursive lock, which CoFreeUnusedLibraries
 * also takes to close modules whose DllCanUnloadNow answers S_OK. CoInitialize and CoUninitialize
 * only keep a per-thread count.
 */
#include "platform/com/runtime.h"

#include "platform/registry/registry.h"

#include <dlfcn.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace zelvora::platform::com {

namespace {

// How far CurVer is followed; a longer chain is a loop.
constexpr int kMaxCurVerDepth = 8;

// Calls to CoInitialize on this thread not yet matched by CoUninitialize.
thread_local int t_initialisations = 0;

struct LoadedModule {
    std::string path;
    void* handle;
};

// Modules this copy of the layer has loaded. The lock is held across DllGetClassObject, so
// CoFreeUnusedLibraries on another thread cannot unload a module before its new class factory
// holds it; it is recursive because a module's entry point may create objects in turn.
std::recursive_mutex& ModulesMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::vector<LoadedModule>& Modules()
{
    static std::vector<LoadedModule> modules;
    return modules;
}

// The key's unnamed value; nullopt when the key cannot be opened.
std::optional<std::string> ReadDefaultValue(const Registry& registry, const std::string& path)
{
    RegKey key;
    if (registry.OpenKey(RegRoot::ClassesRoot, path, key) != RegResult::Success)
        return std::nullopt;
    return key.GetString("");
}

// A ProgID names one key directly under the classes root.
bool ProgIdValid(std::string_view progId)
{
    if (progId.empty() || progId.size() > 255)
        return false;
    for (char c : progId) {
        // A backslash would reach into a subkey, and control characters are refused outright.
        if (c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

// Follows CurVer first: "App.Doc" with CurVer "App.Doc.2" gives App.Doc.2's CLSID, and only if
// that fails falls back to App.Doc's own CLSID value.
HRESULT ResolveProgId(const Registry& registry, const std::string& progId, std::set<std::string>& seen, int depth,
    CLSID& clsid)
{
    if (!ProgIdValid(progId) || depth > kMaxCurVerDepth)
        return CO_E_CLASSSTRING;
    RegKey key;
    if (registry.OpenKey(RegRoot::ClassesRoot, progId, key) != RegResult::Success)
        return CO_E_CLASSSTRING;
    // ASCII lower case, so a chain that returns in different case ("A.B" to "a.b") is still caught
    // as a loop.
    std::string lower;
    for (char c : progId)
        lower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    seen.insert(lower);
    if (auto current = ReadDefaultValue(registry, progId + "\\CurVer"); current && !current->empty()) {
        std::string currentLower;
        for (char c : *current)
            currentLower += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // A chain deeper than kMaxCurVerDepth fails in the inner call and so also falls back to
        // this level's CLSID.
        if (!seen.contains(currentLower)
            && Succeeded(ResolveProgId(registry, *current, seen, depth + 1, clsid)))
            return S_OK;
    }
    auto text = ReadDefaultValue(registry, progId + "\\CLSID");
    if (!text)
        return CO_E_CLASSSTRING;
    // The CLSID value must be the exact 38-character braced form.
    auto parsed = ParseGuid(*text);
    if (!parsed)
        return CO_E_CLASSSTRING;
    clsid = *parsed;
    return S_OK;
}

// The module's handle, loading it on first use. Called with the modules lock held.
void* ModuleHandle(const std::string& path)
{
    for (const auto& module : Modules()) {
        if (module.path == path)
            return module.handle;
    }
    // RTLD_NOW fails the load if a symbol is missing instead of failing mid-call; RTLD_LOCAL keeps
    // each module's copy of this layer, and its lock count, apart from the others.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // A failed load is not recorded, so the next call tries again.
    if (handle)
        Modules().push_back({ path, handle });
    return handle;
}

} // namespace

HRESULT CoInitialize(void*)
{
    // Post-increment: only the first call on a thread gives S_OK.
    return t_initialisations++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // An unmatched CoUninitialize leaves the count at zero.
    if (t_initialisations > 0)
        --t_initialisations;
}

HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void*, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // Only in-process servers are supported; any other context reports the class as not
    // registered.
    if (!(context & CLSCTX_INPROC_SERVER))
        return REGDB_E_CLASSNOTREG;
    Registry registry = Registry::Default();
    auto path = ReadDefaultValue(registry, "CLSID\\" + FormatGuid(clsid) + "\\InprocServer32");
    if (!path)
        return REGDB_E_CLASSNOTREG;
    // The key exists but names no file.
    if (path->empty())
        return CO_E_DLLNOTFOUND;
    std::lock_guard lock(ModulesMutex());
    void* handle = ModuleHandle(*path);
    if (!handle)
        return CO_E_DLLNOTFOUND;
    auto getClassObject = reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    // The module's own status is returned unchanged.
    return getClassObject(clsid, iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, factory.PutVoid());
    if (Failed(hr))
        return hr;
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    *clsid = GUID_NULL;
    std::set<std::string> seen;
    CLSID found;
    HRESULT hr = ResolveProgId(Registry::Default(), std::string(progId), seen, 0, found);
    if (Succeeded(hr))
        *clsid = found;
    return hr;
}

HRESULT CLSIDFromProgID(std::u16string_view progId, CLSID* clsid)
{
    return CLSIDFromProgID(Utf16ToUtf8(progId), clsid);
}

HRESULT CLSIDFromString(std::u16string_view text, CLSID* clsid)
{
    if (!clsid)
        return E_POINTER;
    std::string narrow = Utf16ToUtf8(text);
    // A leading brace means a literal identifier; any other text is taken as a ProgID.
    if (!narrow.empty() && narrow.front() == '{') {
        auto parsed = ParseGuid(narrow);
        *clsid = parsed.value_or(GUID_NULL);
        return parsed ? S_OK : CO_E_CLASSSTRING;
    }
    return CLSIDFromProgID(narrow, clsid);
}

HRESULT OleRun(IUnknown* object)
{
    if (!object)
        return E_INVALIDARG;
    ComPtr<IRunnableObject> runnable;
    // An object without IRunnableObject gives S_OK without any call.
    if (Failed(object->QueryInterface(IRunnableObject::kIid, runnable.PutVoid())))
        return S_OK;
    return runnable->Run(nullptr);
}

void CoFreeUnusedLibraries()
{
    std::lock_guard lock(ModulesMutex());
    auto& modules = Modules();
    for (auto it = modules.begin(); it != modules.end();) {
        auto canUnload = reinterpret_cast<DllCanUnloadNowFunction>(dlsym(it->handle, "DllCanUnloadNow"));
        // A module without DllCanUnloadNow stays for the life of the process.
        if (canUnload && canUnload() == S_OK) {
            dlclose(it->handle);
            // Erased after closing, so ModuleHandle loads the module afresh on its next use.
            it = modules.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace zelvora::platform::com
