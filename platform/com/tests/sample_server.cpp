// ComSample.so: an in-process server built with the server helper, one dual interface with
// an outgoing interface, and a second class whose construction runs out of memory.

#include "platform/com/server.h"
#include "platform/com/tests/sample_interfaces.h"

#include <fstream>
#include <thread>

namespace zelvora::com_sample {

namespace {

using CounterDispatch = com::Dispatch<ISampleCounter, &ISampleCounter::Add, &ISampleCounter::Note,
    &ISampleCounter::RaiseWave, &ISampleCounter::RaiseWaveOnThread, &ISampleCounter::Configure>;

// Apartment-threaded: its methods are called on the creating thread. Only RaiseWaveOnThread
// raises events elsewhere, as the recorder does on its audio thread.
class CCounter final : public com::Object<CounterDispatch, com::IConnectionPointContainer, ISampleProbe> {
public:
    // Disconnects every sink still advised on m_events when the counter is destroyed.
    ~CCounter() override { m_events.DisconnectAll(); }

    com::HRESULT Add(int32_t value) override
    {
        // Accumulates into m_total, which Note adds to its value and Configure overwrites.
        m_total += value;
        return com::S_OK;
    }

    com::HRESULT Note(const com::Bstr& path, int32_t value) override
    {
        // An empty path is refused before any file is opened; through Invoke this status becomes
        // the call's result.
        if (path.Empty())
            return com::E_INVALIDARG;
        std::ofstream out(path.ToUtf8(), std::ios::trunc);
        // Writes the name, a colon and value plus total, replacing any earlier content: with the
        // default name, total 5 and value 37 the file holds counter:42.
        out << m_name << ':' << value + m_total;
        return out.good() ? com::S_OK : com::E_FAIL;
    }

    com::HRESULT RaiseWave(uint8_t count) override
    {
        // Builds the wave 0, 1, …, count−1; points is local, so the by-reference argument is valid
        // only while Fire runs.
        std::vector<uint8_t> points(count);
        for (uint8_t i = 0; i < count; ++i)
            points[i] = i;
        // Last parameter first: the count, then the array by reference.
        com::Variant args[2] = { com::Variant::FromUI1(count), com::Variant::FromUI1Ref(points.data()) };
        com::DISPPARAMS params { args, nullptr, 2, 0 };
        // Dispatch id 1 is Wave in the library's event interface; each advised sink gets the two
        // arguments in rgvarg order.
        m_events.Fire(1, params);
        return com::S_OK;
    }

    com::HRESULT RaiseWaveOnThread(uint8_t count) override
    {
        // Runs RaiseWave on a new thread and joins before returning, so sinks are called off the
        // caller's thread, yet the call stays synchronous and the captured this stays valid.
        std::thread raiser([this, count] { RaiseWave(count); });
        raiser.join();
        return com::S_OK;
    }

    com::HRESULT Configure(tagSampleParam param) override
    {
        // Replaces both name and total rather than adding to them.
        m_name = param.strName.ToUtf8();
        m_total = param.iCount;
        return com::S_OK;
    }

    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override
    {
        // Only the ISampleEvents point exists, so any other id yields CONNECT_E_NOCONNECTION.
        return m_events.Offer(iid, point);
    }

    int32_t Total() override { return m_total; }
    std::string Name() override { return m_name; }

private:
    int32_t m_total { 0 };
    std::string m_name { "counter" };
    com::ConnectionPoint m_events { *this, ISampleEvents::kIid };
};

class CGreedy final : public com::Object<ISampleProbe> {
public:
    // Its constructor always throws std::bad_alloc, so creating the Greedy class comes back as
    // E_OUTOFMEMORY.
    CGreedy() { throw std::bad_alloc(); }
    int32_t Total() override { return 0; }
    std::string Name() override { return {}; }
};

com::ParamDesc Param(const char* name, com::VARTYPE type) { return { name, type, {} }; }

// Dispatch ids 1 to 5 follow the order of the members listed in CounterDispatch; the parameter
// names and types here are what GetIDsOfNames and Invoke work from.
const com::TypeLibDesc kLibrary {
    "ComSample",
    kLibid,
    1,
    0,
    "ComSample 1.0 类型库",
    { { "tagSampleParam", { Param("strName", com::VT_BSTR), Param("iCount", com::VT_I4) } } },
    {
        { "ISampleCounter", ISampleCounter::kIid, com::InterfaceKind::Dual, "ISampleCounter 接口",
            {
                { "Add", 1, "方法Add", { Param("value", com::VT_I4) } },
                { "Note", 2, "方法Note", { Param("path", com::VT_BSTR), Param("value", com::VT_I4) } },
                { "RaiseWave", 3, "", { Param("count", com::VT_UI1) } },
                { "RaiseWaveOnThread", 4, "", { Param("count", com::VT_UI1) } },
                { "Configure", 5, "", { { "param", com::VT_RECORD, "tagSampleParam" } } },
            } },
        { "ISampleEvents", ISampleEvents::kIid, com::InterfaceKind::Dual, "_ISampleCounter事件接口",
            { { "Wave", 1, "", { Param("arg", com::VT_UI1 | com::VT_BYREF), Param("num", com::VT_UI1) } } } },
    },
    { { "Counter", kCounterClsid, "Counter Class", "ISampleCounter", "ISampleEvents" } },
};

// Both classes are registered apartment-threaded; only Counter appears as a coclass in kLibrary,
// but registration and unregistration handle both CLSID keys.
const com::ServerClass kClasses[] = {
    { kCounterClsid, "Counter Class", kCounterProgId, kCounterIndependentProgId, "Apartment",
        &com::CreateObject<CCounter> },
    { kGreedyClsid, "Greedy Class", "ComSample.Greedy.1", "ComSample.Greedy", "Apartment",
        &com::CreateObject<CGreedy> },
};

const com::ServerInfo kServer { "ComSample", kAppId, "ComSample", kClasses, &kLibrary };

} // namespace

} // namespace zelvora::com_sample

ZELVORA_COM_SERVER(zelvora::com_sample::kServer)
