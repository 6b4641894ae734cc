// The sample server across a real module boundary: registration, creation, late-bound calls,
// events, unregistration and unloading.

#include "platform/com/tests/sample_interfaces.h"
#include "platform/registry/registry.h"
#include "tests/support/test_env.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

namespace {

namespace com = zelvora::platform::com;
using namespace zelvora::com_sample;
using zelvora::platform::RegKey;
using zelvora::platform::Registry;
using zelvora::platform::RegResult;
using zelvora::platform::RegRoot;

// Calls one of the module's registration entry points the way regsvr does.
com::HRESULT CallEntry(const std::string& module, const char* entry)
{
    // RTLD_LOCAL keeps the module's symbols out of the global namespace; a module that cannot be
    // loaded maps to CO_E_DLLNOTFOUND and a missing entry point to CO_E_ERRORINDLL.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return com::CO_E_DLLNOTFOUND;
    auto function = reinterpret_cast<com::DllRegisterServerFunction>(dlsym(handle, entry));
    com::HRESULT hr = function ? function() : com::CO_E_ERRORINDLL;
    // The handle is closed after the call, so registration keeps no reference of its own holding
    // the module in memory.
    dlclose(handle);
    return hr;
}

bool ModuleLoaded(const std::string& module)
{
    // RTLD_NOLOAD returns a handle only for a module already in memory and never loads it; the
    // dlclose undoes the reference this dlopen added.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

std::optional<std::string> ReadValue(const std::string& path, const std::string& name = "")
{
    RegKey key;
    // An empty name reads the key's default value; a key that cannot be opened gives nullopt,
    // which callers show as <missing>.
    if (Registry::Default().OpenKey(RegRoot::ClassesRoot, path, key) != RegResult::Success)
        return std::nullopt;
    return key.GetString(name);
}

bool KeyExists(const std::string& path)
{
    RegKey key;
    return Registry::Default().OpenKey(RegRoot::ClassesRoot, path, key) == RegResult::Success;
}

// Records every Wave event; dispatched through the registered type information.
class CWaveSink final : public com::Object<com::Dispatch<ISampleEvents, &ISampleEvents::Wave>> {
public:
    // Copies num bytes from the by-reference array and records the calling thread; the mutex is
    // needed because RaiseWaveOnThread calls this from another thread while the test reads the
    // fields.
    com::HRESULT Wave(uint8_t* arg, uint8_t num) override
    {
        std::lock_guard lock(m_mutex);
        m_points.assign(arg, arg + num);
        m_count = num;
        m_thread = std::this_thread::get_id();
        ++m_events;
        return com::E_NOTIMPL; // a sink's result is ignored by the source
    }

    // Fields are public so tests can read them, always under m_mutex.
    std::mutex m_mutex;
    std::vector<uint8_t> m_points;
    uint8_t m_count { 0 };
    std::thread::id m_thread;
    int m_events { 0 };
};

class SampleServer : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The module is copied into a fresh temporary directory, so registration records that
        // copy's path and writes its .tlb beside it; the string is heap-held so it lives for the
        // whole suite.
        s_module = new std::string((zelvora::test::MakeTempDir("install") / "ComSample.so").string());
        std::filesystem::copy_file(ZELVORA_COM_SAMPLE_SERVER, *s_module);
        // COM is initialized once for the suite on the test thread and uninitialized in
        // TearDownTestSuite.
        com::CoInitialize(nullptr);
    }
    static void TearDownTestSuite()
    {
        com::CoUninitialize();
        delete s_module;
    }

    // Every test starts with the server registered and ends with it unregistered; the
    // unregistration result is not checked.
    void SetUp() override { ASSERT_EQ(CallEntry(Module(), "DllRegisterServer"), com::S_OK); }
    void TearDown() override { CallEntry(Module(), "DllUnregisterServer"); }

    static const std::string& Module() { return *s_module; }

    static com::ComPtr<ISampleCounter> CreateCounter()
    {
        com::ComPtr<com::IUnknown> object;
        com::ComPtr<ISampleCounter> counter;
        // EXPECT rather than ASSERT because gtest's ASSERT needs a void function; on failure a
        // null pointer is returned and callers assert on it.
        EXPECT_EQ(com::CoCreateInstance(kCounterClsid, nullptr, 23, com::IID_IUnknown, object.PutVoid()), com::S_OK);
        if (object) {
            // OleRun runs before querying ISampleCounter; both are skipped when creation left
            // object null.
            EXPECT_EQ(com::OleRun(object.Get()), com::S_OK);
            EXPECT_EQ(object.As(counter), com::S_OK);
        }
        return counter;
    }

    // Invokes with the arguments in declaration order (reversed into rgvarg here).
    static com::HRESULT Call(com::IDispatch* target, com::DISPID id, std::vector<com::Variant> args,
        uint32_t* argError = nullptr)
    {
        // args is taken by value, so reversing it does not touch the caller's list: {path, 37}
        // becomes rgvarg[0] = 37 and rgvarg[1] = path.
        std::reverse(args.begin(), args.end());
        com::DISPPARAMS params { args.data(), nullptr, static_cast<uint32_t>(args.size()), 0 };
        com::Variant result;
        // No named arguments are passed and the result variant is discarded; only the status and
        // argError reach the test.
        return target->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params, &result,
            nullptr, argError);
    }

    static com::ComPtr<CWaveSink> MakeSink()
    {
        com::ComPtr<com::ITypeLib> library;
        // Loads version 1.0 of the registered library, so this only works while the server is
        // registered; the bound sink dispatches Wave by that description.
        EXPECT_EQ(com::LoadRegTypeLib(kLibid, 1, 0, com::LOCALE_USER_DEFAULT, library.Put()), com::S_OK);
        auto sink = com::MakeObject<CWaveSink>();
        EXPECT_EQ(sink->BindTypeLib(library.Get()), com::S_OK);
        return sink;
    }

    static inline std::string* s_module = nullptr;
};

TEST_F(SampleServer, RegistrationWritesTheClassProgIdAppIdAndTypeLibKeys)
{
    const std::string clsid = com::FormatGuid(kCounterClsid);
    const std::string appId = com::FormatGuid(kAppId);
    const std::string libid = com::FormatGuid(kLibid);
    struct Expected {
        std::string key;
        std::string value;
        std::string data;
    };
    // Pairs of key and value name with the data registration must write; an empty value name is
    // the key's default value, and the type library path is the module path with .tlb as its
    // extension.
    const Expected expected[] = {
        { "AppID\\" + appId, "", "ComSample" },
        { "AppID\\ComSample.DLL", "AppID", appId },
        { "ComSample.Counter.1", "", "Counter Class" },
        { "ComSample.Counter.1\\CLSID", "", clsid },
        { "ComSample.Counter", "", "Counter Class" },
        { "ComSample.Counter\\CLSID", "", clsid },
        { "ComSample.Counter\\CurVer", "", "ComSample.Counter.1" },
        { "CLSID\\" + clsid, "", "Counter Class" },
        { "CLSID\\" + clsid, "AppID", appId },
        { "CLSID\\" + clsid + "\\ProgID", "", "ComSample.Counter.1" },
        { "CLSID\\" + clsid + "\\VersionIndependentProgID", "", "ComSample.Counter" },
        { "CLSID\\" + clsid + "\\InprocServer32", "", Module() },
        { "CLSID\\" + clsid + "\\InprocServer32", "ThreadingModel", "Apartment" },
        { "CLSID\\" + clsid + "\\TypeLib", "", libid },
        { "TypeLib\\" + libid + "\\1.0", "", "ComSample 1.0 类型库" },
        { "TypeLib\\" + libid + "\\1.0\\0\\linux", "", std::filesystem::path(Module()).replace_extension(".tlb").string() },
    };
    for (const auto& e : expected)
        EXPECT_EQ(ReadValue(e.key, e.value).value_or("<missing>"), e.data) << e.key << " " << e.value;
    // Programmable is only checked for existence, not for any value.
    EXPECT_TRUE(KeyExists("CLSID\\" + clsid + "\\Programmable"));
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(Module()).replace_extension(".tlb")));
}

TEST_F(SampleServer, RegistrationReplacesTheClassKey)
{
    const std::string clsidKey = "CLSID\\" + com::FormatGuid(kCounterClsid);
    // SetUp has registered already; a stray subkey planted under the class key must vanish on the
    // second registration, which shows the key is rebuilt rather than merged.
    ASSERT_EQ(Registry::Default().SetString(RegRoot::ClassesRoot, clsidKey + "\\Stale", "", "x"), RegResult::Success);
    ASSERT_EQ(CallEntry(Module(), "DllRegisterServer"), com::S_OK);
    EXPECT_FALSE(KeyExists(clsidKey + "\\Stale"));
    EXPECT_TRUE(KeyExists(clsidKey + "\\InprocServer32"));
}

TEST_F(SampleServer, CreatesByProgIdFollowingCurVerAndByClassId)
{
    com::CLSID clsid;
    // Both the UTF-16 and narrow overloads are used, and the lowercase ProgID still resolves, so
    // lookup ignores case.
    EXPECT_EQ(com::CLSIDFromProgID(u"ComSample.Counter", &clsid), com::S_OK);
    EXPECT_EQ(clsid, kCounterClsid);
    EXPECT_EQ(com::CLSIDFromProgID("comsample.counter.1", &clsid), com::S_OK);
    EXPECT_EQ(clsid, kCounterClsid);

    // CurVer wins over the version-independent key's own CLSID.
    const std::string other = com::FormatGuid(kGreedyClsid);
    // Points the version-independent ProgID at Greedy's CLSID; the lookup still finds Counter
    // because CurVer leads to ComSample.Counter.1, whose CLSID key is Counter's.
    ASSERT_EQ(Registry::Default().SetString(RegRoot::ClassesRoot, "ComSample.Counter\\CLSID", "", other),
        RegResult::Success);
    EXPECT_EQ(com::CLSIDFromProgID("ComSample.Counter", &clsid), com::S_OK);
    EXPECT_EQ(clsid, kCounterClsid);

    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    // The probe interface of the same object reads the total back: Add(2) on a fresh counter gives
    // 2.
    EXPECT_EQ(counter->Add(2), com::S_OK);
    com::ComPtr<ISampleProbe> probe;
    ASSERT_EQ(counter.As(probe), com::S_OK);
    EXPECT_EQ(probe->Total(), 2);
}

TEST_F(SampleServer, CurVerLoopsAndDanglingCurVerFallBackToTheProgIdsOwnClass)
{
    const std::string clsid = com::FormatGuid(kCounterClsid);
    Registry store = Registry::Default();
    // Loop.A and Loop.B name each other in CurVer, Dangling names a ProgID that does not exist,
    // and BadClsid holds text that is no GUID.
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "Loop.A\\CurVer", "", "Loop.B"), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "Loop.B\\CurVer", "", "Loop.A"), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "Loop.A\\CLSID", "", clsid), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "Dangling\\CurVer", "", "Nowhere.1"), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "Dangling\\CLSID", "", clsid), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "BadClsid\\CLSID", "", "{not-a-guid}"), RegResult::Success);

    com::CLSID found;
    // Following Loop.A leads back to Loop.A, so its own CLSID is used instead of looping.
    EXPECT_EQ(com::CLSIDFromProgID("Loop.A", &found), com::S_OK);
    EXPECT_EQ(found, kCounterClsid);
    EXPECT_EQ(com::CLSIDFromProgID("Loop.B", &found), com::S_OK); // through Loop.A
    EXPECT_EQ(found, kCounterClsid);
    EXPECT_EQ(com::CLSIDFromProgID("Dangling", &found), com::S_OK);
    EXPECT_EQ(found, kCounterClsid);
    // A CLSID value that does not parse fails the lookup rather than falling back.
    EXPECT_EQ(com::CLSIDFromProgID("BadClsid", &found), com::CO_E_CLASSSTRING);
}

TEST_F(SampleServer, DispatchesByNameAndByIdWithPositionalArguments)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    const char16_t* names[] = { u"note", u"VALUE", u"path" };
    com::DISPID ids[3] = {};
    // The first name is the method, matched ignoring case; the rest are its parameters, which get
    // their zero-based positions: VALUE is Note's second parameter, so 1, and path its first, so
    // 0.
    ASSERT_EQ(counter->GetIDsOfNames(com::IID_NULL, names, 3, com::LOCALE_USER_DEFAULT, ids), com::S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1);
    EXPECT_EQ(ids[2], 0);

    // Script passes numbers as text at times: "5" becomes 5.
    EXPECT_EQ(Call(counter.Get(), 1, { com::Variant::FromBstr(u"5") }), com::S_OK);
    // The text "5" passed to Add (id 1) just before raised the total to 5, so Note with 37 writes
    // counter:42 into this file.
    auto file = zelvora::test::MakeTempDir("note") / "note.txt";
    EXPECT_EQ(Call(counter.Get(), ids[0], { com::Variant::FromBstr(com::Bstr::FromUtf8(file.string())),
                                               com::Variant::FromI4(37) }),
        com::S_OK);
    EXPECT_EQ(zelvora::test::ReadFile(file), "counter:42");
    // The method's own failure is the call's result.
    EXPECT_EQ(Call(counter.Get(), 2, { com::Variant::FromBstr(u""), com::Variant::FromI4(1) }), com::E_INVALIDARG);
}

TEST_F(SampleServer, InvokeRefusesWrongCallsWithTheirStatus)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    using V = com::Variant;
    struct Case {
        const char* name;
        com::DISPID id;
        std::vector<V> args;
        com::HRESULT expected;
        uint32_t argError;
    };
    // argError starts at 99 each time and stays so when the error is not about one argument;
    // otherwise it is the rgvarg index, where the last parameter sits at 0. For Note(path, value)
    // the value is index 0 and the path index 1.
    const Case cases[] = {
        { "too few", 2, { V::FromBstr(u"/tmp/x") }, com::DISP_E_BADPARAMCOUNT, 99 },
        { "too many", 1, { V::FromI4(1), V::FromI4(2) }, com::DISP_E_BADPARAMCOUNT, 99 },
        // rgvarg holds the last parameter first: the first parameter is at index 1.
        { "text for the path is fine, words for the value are not", 2, { V::FromBstr(u"/tmp/x"), V::FromBstr(u"many") },
            com::DISP_E_TYPEMISMATCH, 0 },
        { "a dispatch for a path", 2, { V::FromDispatch(counter.Get()), V::FromI4(1) }, com::DISP_E_TYPEMISMATCH, 1 },
        { "a byte out of range", 3, { V::FromI4(300) }, com::DISP_E_TYPEMISMATCH, 0 },
        { "a record cannot travel through Invoke", 5, { V::FromI4(1) }, com::DISP_E_BADVARTYPE, 0 },
        { "unknown dispatch id", 77, {}, com::DISP_E_MEMBERNOTFOUND, 99 },
    };
    for (const auto& c : cases) {
        uint32_t argError = 99;
        EXPECT_EQ(Call(counter.Get(), c.id, c.args, &argError), c.expected) << c.name;
        EXPECT_EQ(argError, c.argError) << c.name;
    }

    // The checks below each break one rule: a named argument, a riid other than IID_NULL, a
    // property put on a method, and missing DISPPARAMS.
    com::DISPID named = 0;
    V arg = V::FromI4(1);
    com::DISPPARAMS withNames { &arg, &named, 1, 1 };
    EXPECT_EQ(counter->Invoke(1, com::IID_NULL, 0, com::DISPATCH_METHOD, &withNames, nullptr, nullptr, nullptr),
        com::DISP_E_NONAMEDARGS);
    com::DISPPARAMS one { &arg, nullptr, 1, 0 };
    EXPECT_EQ(counter->Invoke(1, ISampleCounter::kIid, 0, com::DISPATCH_METHOD, &one, nullptr, nullptr, nullptr),
        com::DISP_E_UNKNOWNINTERFACE);
    EXPECT_EQ(counter->Invoke(1, com::IID_NULL, 0, com::DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr),
        com::DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(counter->Invoke(1, com::IID_NULL, 0, com::DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
        com::E_INVALIDARG);

    const char16_t* unknown[] = { u"Subtract" };
    com::DISPID id = 0;
    // An unknown name fails and sets its id slot to DISPID_UNKNOWN, overwriting the 0 set above.
    EXPECT_EQ(counter->GetIDsOfNames(com::IID_NULL, unknown, 1, 0, &id), com::DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, com::DISPID_UNKNOWN);

    // Nothing of the refused calls reached the object.
    com::ComPtr<ISampleProbe> probe;
    ASSERT_EQ(counter.As(probe), com::S_OK);
    EXPECT_EQ(probe->Total(), 0);
}

TEST_F(SampleServer, RecordsReachTheObjectThroughTheVtable)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    // A record argument is refused through Invoke but passes through the vtable: the UTF-8 name
    // survives the Bstr round trip and the count replaces the total.
    EXPECT_EQ(counter->Configure({ com::Bstr::FromUtf8("录音"), 7 }), com::S_OK);
    com::ComPtr<ISampleProbe> probe;
    ASSERT_EQ(counter.As(probe), com::S_OK);
    EXPECT_EQ(probe->Name(), "录音");
    EXPECT_EQ(probe->Total(), 7);
}

TEST_F(SampleServer, EventsReachSinksThatDispatchThroughTheRegisteredTypeLibrary)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    com::ComPtr<com::IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(container), com::S_OK);
    com::ComPtr<com::IConnectionPoint> point;
    // An id the container does not offer fails and leaves point null.
    EXPECT_EQ(container->FindConnectionPoint(ISampleCounter::kIid, point.Put()), com::CONNECT_E_NOCONNECTION);
    EXPECT_FALSE(point);
    ASSERT_EQ(container->FindConnectionPoint(ISampleEvents::kIid, point.Put()), com::S_OK);

    auto first = MakeSink();
    auto second = MakeSink();
    uint32_t cookies[2] = {};
    ASSERT_EQ(point->Advise(first.Get(), &cookies[0]), com::S_OK);
    ASSERT_EQ(point->Advise(second.Get(), &cookies[1]), com::S_OK);
    // Cookies start at 1 and rise with each Advise on this point.
    EXPECT_EQ(cookies[0], 1u);
    EXPECT_EQ(cookies[1], 2u);

    // Both sinks are called before RaiseWave returns, on the calling thread, each with 20 points 0
    // to 19.
    ASSERT_EQ(counter->RaiseWave(20), com::S_OK);
    for (auto* sink : { first.Get(), second.Get() }) {
        std::lock_guard lock(sink->m_mutex);
        EXPECT_EQ(sink->m_events, 1);
        EXPECT_EQ(sink->m_count, 20);
        ASSERT_EQ(sink->m_points.size(), 20u);
        EXPECT_EQ(sink->m_points[0], 0);
        EXPECT_EQ(sink->m_points[19], 19);
        EXPECT_EQ(sink->m_thread, std::this_thread::get_id());
    }

    // A cookie can be unadvised once; a second try and a cookie never issued both fail.
    EXPECT_EQ(point->Unadvise(cookies[0]), com::S_OK);
    EXPECT_EQ(point->Unadvise(cookies[0]), com::CONNECT_E_NOCONNECTION);
    EXPECT_EQ(point->Unadvise(99), com::CONNECT_E_NOCONNECTION);
    // Only the second sink is still advised, and it is now called from the worker thread that
    // RaiseWaveOnThread joins.
    ASSERT_EQ(counter->RaiseWaveOnThread(3), com::S_OK);
    {
        std::lock_guard lock(first->m_mutex);
        EXPECT_EQ(first->m_events, 1);
    }
    {
        std::lock_guard lock(second->m_mutex);
        EXPECT_EQ(second->m_events, 2);
        EXPECT_EQ(second->m_count, 3);
        EXPECT_NE(second->m_thread, std::this_thread::get_id());
    }
    // A new connection gets a new cookie, never a freed one.
    uint32_t third = 0;
    ASSERT_EQ(point->Advise(first.Get(), &third), com::S_OK);
    EXPECT_EQ(third, 3u);
}

TEST_F(SampleServer, AdviseRefusesObjectsThatAreNoSink)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    com::ComPtr<com::IConnectionPointContainer> container;
    ASSERT_EQ(counter.As(container), com::S_OK);
    com::ComPtr<com::IConnectionPoint> point;
    ASSERT_EQ(container->FindConnectionPoint(ISampleEvents::kIid, point.Put()), com::S_OK);
    uint32_t cookie = 5;
    // The counter itself does not implement ISampleEvents, so it is refused and the cookie is
    // reset to 0.
    EXPECT_EQ(point->Advise(counter.Get(), &cookie), com::CONNECT_E_CANNOTCONNECT);
    EXPECT_EQ(cookie, 0u);
    EXPECT_EQ(point->Advise(nullptr, &cookie), com::E_POINTER);
}

TEST_F(SampleServer, CreationFailuresGiveTheirStatus)
{
    // Five class ids below stand in different broken states: a module path that does not exist, a
    // module without the entry point, the sample module for a class it does not serve, and a class
    // key with no InprocServer32; unknown stays unregistered.
    const std::string missingModule = (zelvora::test::MakeTempDir("gone") / "Gone.so").string();
    const com::CLSID missing = com::MakeGuid("{5B0C7E30-3F6A-4C8E-9A51-1D2E3F405162}");
    const com::CLSID noExports = com::MakeGuid("{5B0C7E31-3F6A-4C8E-9A51-1D2E3F405162}");
    const com::CLSID notServed = com::MakeGuid("{5B0C7E32-3F6A-4C8E-9A51-1D2E3F405162}");
    const com::CLSID unknown = com::MakeGuid("{5B0C7E33-3F6A-4C8E-9A51-1D2E3F405162}");
    const com::CLSID noServerKey = com::MakeGuid("{5B0C7E34-3F6A-4C8E-9A51-1D2E3F405162}");
    Registry store = Registry::Default();
    auto server = [](const com::CLSID& clsid) { return "CLSID\\" + com::FormatGuid(clsid) + "\\InprocServer32"; };
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, server(missing), "", missingModule), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, server(noExports), "", ZELVORA_COM_NO_EXPORTS), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, server(notServed), "", Module()), RegResult::Success);
    ASSERT_EQ(store.SetString(RegRoot::ClassesRoot, "CLSID\\" + com::FormatGuid(noServerKey), "", "x"),
        RegResult::Success);

    struct Case {
        const char* name;
        com::CLSID clsid;
        uint32_t context;
        com::IID iid;
        com::HRESULT expected;
    };
    // Each case isolates one failure: a context asking only for a local server finds no in-process
    // registration, asking the object for IClassFactory fails after creation, and CGreedy's
    // throwing constructor becomes E_OUTOFMEMORY.
    const Case cases[] = {
        { "unknown class", unknown, 23, com::IID_IUnknown, com::REGDB_E_CLASSNOTREG },
        { "no InprocServer32", noServerKey, 23, com::IID_IUnknown, com::REGDB_E_CLASSNOTREG },
        { "module missing", missing, 23, com::IID_IUnknown, com::CO_E_DLLNOTFOUND },
        { "module without the entry point", noExports, 23, com::IID_IUnknown, com::CO_E_ERRORINDLL },
        { "class the module does not serve", notServed, 23, com::IID_IUnknown, com::CLASS_E_CLASSNOTAVAILABLE },
        { "only a local server asked for", kCounterClsid, com::CLSCTX_LOCAL_SERVER, com::IID_IUnknown,
            com::REGDB_E_CLASSNOTREG },
        { "interface the object lacks", kCounterClsid, 23, com::IID_IClassFactory, com::E_NOINTERFACE },
        { "constructor out of memory", kGreedyClsid, 23, com::IID_IUnknown, com::E_OUTOFMEMORY },
    };
    for (const auto& c : cases) {
        // A non-null sentinel shows that CoCreateInstance clears the out pointer on each of these
        // failures.
        void* object = reinterpret_cast<void*>(1);
        EXPECT_EQ(com::CoCreateInstance(c.clsid, nullptr, c.context, c.iid, &object), c.expected) << c.name;
        EXPECT_EQ(object, nullptr) << c.name;
    }

    com::ComPtr<com::IUnknown> outer;
    com::ComPtr<com::IUnknown> object;
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    // Passing the counter as outer asks for aggregation, which the class refuses.
    EXPECT_EQ(com::CoCreateInstance(kCounterClsid, counter.Get(), 23, com::IID_IUnknown, object.PutVoid()),
        com::CLASS_E_NOAGGREGATION);

    com::CLSID clsid;
    // An unknown ProgID, an empty one and one shaped like a registry path all fail with
    // CO_E_CLASSSTRING.
    EXPECT_EQ(com::CLSIDFromProgID("ComSample.Nothing", &clsid), com::CO_E_CLASSSTRING);
    EXPECT_EQ(com::CLSIDFromProgID("", &clsid), com::CO_E_CLASSSTRING);
    EXPECT_EQ(com::CLSIDFromProgID("CLSID\\x", &clsid), com::CO_E_CLASSSTRING);
    EXPECT_EQ(com::CLSIDFromString(u"{5B0C7E10-3F6A-4C8E-9A51-1D2E3F405162}", &clsid), com::S_OK);
    EXPECT_EQ(clsid, kCounterClsid);
    // CLSIDFromString needs the full braced form; a truncated GUID is refused.
    EXPECT_EQ(com::CLSIDFromString(u"{5B0C7E10}", &clsid), com::CO_E_CLASSSTRING);
    EXPECT_EQ(com::OleRun(nullptr), com::E_INVALIDARG);
}

TEST_F(SampleServer, UnregistrationRemovesItsKeysButKeepsTheRoots)
{
    // SetUp registered the server, so this unregisters it; TearDown runs DllUnregisterServer once
    // more afterward.
    ASSERT_EQ(CallEntry(Module(), "DllUnregisterServer"), com::S_OK);
    // Greedy's CLSID key goes too, though Greedy has no coclass in the library; the shared CLSID
    // and AppID roots must survive.
    for (const std::string& key : { "CLSID\\" + com::FormatGuid(kCounterClsid), "CLSID\\" + com::FormatGuid(kGreedyClsid),
             std::string("ComSample.Counter"), std::string("ComSample.Counter.1"), "AppID\\" + com::FormatGuid(kAppId),
             std::string("AppID\\ComSample.DLL"), "TypeLib\\" + com::FormatGuid(kLibid) })
        EXPECT_FALSE(KeyExists(key)) << key;
    EXPECT_TRUE(KeyExists("CLSID"));
    EXPECT_TRUE(KeyExists("AppID"));

    com::CLSID clsid;
    EXPECT_EQ(com::CLSIDFromProgID("ComSample.Counter", &clsid), com::CO_E_CLASSSTRING);
    com::ComPtr<com::IUnknown> object;
    EXPECT_EQ(com::CoCreateInstance(kCounterClsid, nullptr, 23, com::IID_IUnknown, object.PutVoid()),
        com::REGDB_E_CLASSNOTREG);
    com::ComPtr<com::ITypeLib> library;
    EXPECT_EQ(com::LoadRegTypeLib(kLibid, 1, 0, 0, library.Put()), com::TYPE_E_LIBNOTREGISTERED);
    // Twice is fine.
    EXPECT_EQ(CallEntry(Module(), "DllUnregisterServer"), com::S_OK);
}

TEST_F(SampleServer, ModuleUnloadsOnceNoObjectOrLockRemains)
{
    auto counter = CreateCounter();
    ASSERT_TRUE(counter);
    com::ComPtr<com::IClassFactory> factory;
    // Takes a lock through the class factory and drops the factory, leaving a live object and a
    // lock.
    ASSERT_EQ(com::CoGetClassObject(kCounterClsid, 23, nullptr, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    ASSERT_EQ(factory->LockServer(true), com::S_OK);
    factory = nullptr;
    ASSERT_TRUE(ModuleLoaded(Module()));

    // CoFreeUnusedLibraries unloads the module only when no object, lock or class factory
    // reference remains; each step below removes one of them.
    com::CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded(Module())) << "an object and a lock are left";
    counter = nullptr;
    com::CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded(Module())) << "the lock is left";

    // Getting the factory again to release the lock leaves that factory as the last reference
    // until it is dropped.
    ASSERT_EQ(com::CoGetClassObject(kCounterClsid, 23, nullptr, com::IID_IClassFactory, factory.PutVoid()), com::S_OK);
    ASSERT_EQ(factory->LockServer(false), com::S_OK);
    com::CoFreeUnusedLibraries();
    EXPECT_TRUE(ModuleLoaded(Module())) << "the class factory is left";
    factory = nullptr;
    com::CoFreeUnusedLibraries();
    EXPECT_FALSE(ModuleLoaded(Module()));

    // And it loads again on the next creation.
    EXPECT_TRUE(CreateCounter());
}

TEST_F(SampleServer, TypeLibraryLoadsByIdAndCompatibleVersionOnly)
{
    com::ComPtr<com::ITypeLib> library;
    // Version 1.0 is what kLibrary registers; ISampleProbe has no entry in the library.
    EXPECT_EQ(com::LoadRegTypeLib(kLibid, 1, 0, 0, library.Put()), com::S_OK);
    ASSERT_TRUE(library);
    EXPECT_EQ(library->Describe().name, "ComSample");
    com::ComPtr<com::ITypeInfo> info;
    EXPECT_EQ(library->GetTypeInfoOfGuid(ISampleProbe::kIid, info.Put()), com::TYPE_E_ELEMENTNOTFOUND);
    // A higher minor, a different major and a non-library id all count as not registered.
    EXPECT_EQ(com::LoadRegTypeLib(kLibid, 1, 1, 0, library.Put()), com::TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(com::LoadRegTypeLib(kLibid, 2, 0, 0, library.Put()), com::TYPE_E_LIBNOTREGISTERED);
    EXPECT_EQ(com::LoadRegTypeLib(kCounterClsid, 1, 0, 0, library.Put()), com::TYPE_E_LIBNOTREGISTERED);

    // Overwrites the registered .tlb with a header and a bare library line, which the parser
    // refuses, so loading fails.
    zelvora::test::WriteFile(std::filesystem::path(Module()).replace_extension(".tlb"), "ZELVORA-TYPELIB\t1\nlibrary\n");
    EXPECT_EQ(com::LoadRegTypeLib(kLibid, 1, 0, 0, library.Put()), com::TYPE_E_CANTLOADLIBRARY);

    // A sink cannot bind a description of another shape.
    ASSERT_EQ(CallEntry(Module(), "DllRegisterServer"), com::S_OK);
    // Registering again above rewrote the .tlb, so it loads once more.
    ASSERT_EQ(com::LoadRegTypeLib(kLibid, 1, 0, 0, library.Put()), com::S_OK);
    ASSERT_EQ(library->GetTypeInfoOfGuid(ISampleCounter::kIid, info.Put()), com::S_OK);
    auto sink = com::MakeObject<CWaveSink>();
    // ISampleCounter's description does not fit the Wave method the sink implements, so binding
    // fails with TYPE_E_TYPEMISMATCH.
    EXPECT_EQ(sink->BindTypeInfo(info.Get()), com::TYPE_E_TYPEMISMATCH);
}

} // namespace
