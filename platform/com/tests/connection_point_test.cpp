/*
 * Tests a ConnectionPoint offered by a container. The cases are a sink that unadvises itself while
 * an event is being raised, and sinks advised and unadvised on one thread while Fire runs on
 * another. Sinks are dispatch objects bound to a type library built from EventsLibrary, and each
 * Fire passes dispatch id 1 with DISPPARAMS. A further test checks that CoInitialize is counted
 * per thread.
 */
#include "platform/com/connection_point.h"
#include "platform/com/dispatch_object.h"
#include "platform/com/object.h"
#include "platform/com/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace com = zelvora::platform::com;

namespace {

// Describes IIRecordEvents as a dual interface whose only method, CurrentWave, has dispatch id 1
// and takes a by-reference byte and a byte. The interface's IID equals IIRecordEvents::kIid, so
// BindTypeLib can find it.
com::TypeLibDesc EventsLibrary()
{
    return {
        "Ondina",
        com::MakeGuid("{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}"),
        1,
        0,
        "",
        {},
        { { "IIRecordEvents", com::MakeGuid("{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}"), com::InterfaceKind::Dual, "",
            { { "CurrentWave", 1, "",
                { { "arg", com::VT_UI1 | com::VT_BYREF, {} }, { "num", com::VT_UI1, {} } } } } } },
        {},
    };
}

// The recorder's outgoing interface, with a sink that unadvises itself while an event is
// being raised.
class IIRecordEvents : public com::IDispatch {
public:
    static constexpr com::IID kIid = com::MakeGuid("{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}");
    virtual com::HRESULT CurrentWave(uint8_t* arg, uint8_t num) = 0;

protected:
    ~IIRecordEvents() = default;
};

class CSource final : public com::Object<com::IConnectionPointContainer> {
public:
    // Delegates to the single connection point, which answers only for its own IID.
    com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override
    {
        return m_events.Offer(iid, point);
    }
    // Holds a reference to its container, so it must not outlive the CSource.
    com::ConnectionPoint m_events { *this, IIRecordEvents::kIid };
};

class CLeavingSink final : public com::Object<com::Dispatch<IIRecordEvents, &IIRecordEvents::CurrentWave>> {
public:
    com::HRESULT CurrentWave(uint8_t* arg, uint8_t num) override
    {
        m_sum += arg[0] + num;
        ++m_calls;
        // Removes its own connection while Fire is still iterating over the sinks. Its answer
        // becomes the event's result for this sink.
        return m_point->Unadvise(m_cookie);
    }
    com::IConnectionPoint* m_point { nullptr };
    uint32_t m_cookie { 0 };
    int m_calls { 0 };
    int m_sum { 0 };
};

TEST(ConnectionPoint, ASinkMayUnadviseFromWithinAnEvent)
{
    com::ComPtr<com::ITypeLib> lib;
    ASSERT_EQ(com::CreateTypeLib(EventsLibrary(), lib.Put()), com::S_OK);
    auto source = com::MakeObject<CSource>();
    com::ComPtr<com::IConnectionPoint> point;
    ASSERT_EQ(source->FindConnectionPoint(IIRecordEvents::kIid, point.Put()), com::S_OK);
    com::ComPtr<CLeavingSink> sinks[2] = { com::MakeObject<CLeavingSink>(), com::MakeObject<CLeavingSink>() };
    for (auto& sink : sinks) {
        ASSERT_EQ(sink->BindTypeLib(lib.Get()), com::S_OK);
        sink->m_point = point.Get();
        ASSERT_EQ(point->Advise(sink.Get(), &sink->m_cookie), com::S_OK);
    }
    uint8_t points[1] = { 100 };
    // Arguments are stored last first: args[0] is num = 1 and args[1] points at 100. The worked
    // sum is therefore 100 + 1 = 101.
    com::Variant args[2] = { com::Variant::FromUI1(1), com::Variant::FromUI1Ref(points) };
    com::DISPPARAMS params { args, nullptr, 2, 0 };
    source->m_events.Fire(1, params);
    // Both sinks left during the first Fire, so this one reaches no sink and every count stays at
    // 1.
    source->m_events.Fire(1, params);
    for (auto& sink : sinks) {
        EXPECT_EQ(sink->m_calls, 1);
        EXPECT_EQ(sink->m_sum, 101);
    }
    EXPECT_TRUE(source->m_events.Sinks().empty());
}

TEST(Apartment, InitialisationIsCountedPerThread)
{
    EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK);
    EXPECT_EQ(com::CoInitialize(nullptr), com::S_FALSE);
    com::CoUninitialize();
    com::CoUninitialize();
    // Two uninitialise calls bring this thread's count back to zero, so initialising again answers
    // S_OK, not S_FALSE.
    EXPECT_EQ(com::CoInitialize(nullptr), com::S_OK);
    com::CoUninitialize();
}

class CCountingSink final : public com::Object<com::Dispatch<IIRecordEvents, &IIRecordEvents::CurrentWave>> {
public:
    com::HRESULT CurrentWave(uint8_t*, uint8_t num) override
    {
        m_points += num;
        return com::S_OK;
    }
    // Atomic because the raiser thread adds to it while the test thread reads it.
    std::atomic<int> m_points { 0 };
};

// Events raised on another thread while the client thread connects and disconnects sinks, as
// the recorder's audio thread does while the composer stops a recording.
TEST(ConnectionPoint, AdviseAndUnadviseWhileEventsArriveOnAnotherThread)
{
    com::ComPtr<com::ITypeLib> lib;
    ASSERT_EQ(com::CreateTypeLib(EventsLibrary(), lib.Put()), com::S_OK);
    auto source = com::MakeObject<CSource>();
    com::ComPtr<com::IConnectionPoint> point;
    ASSERT_EQ(source->FindConnectionPoint(IIRecordEvents::kIid, point.Put()), com::S_OK);
    auto sink = com::MakeObject<CCountingSink>();
    ASSERT_EQ(sink->BindTypeLib(lib.Get()), com::S_OK);

    std::atomic<bool> stop { false };
    std::thread raiser([&] {
        uint8_t points[2] = { 1, 2 };
        while (!stop) {
            // Each event adds num = 2 to every connected sink, so a count of 6 means three events,
            // and the total is always even.
            com::Variant args[2] = { com::Variant::FromUI1(2), com::Variant::FromUI1Ref(points) };
            com::DISPPARAMS params { args, nullptr, 2, 0 };
            source->m_events.Fire(1, params);
        }
    });
    uint32_t lastCookie = 0;
    for (int i = 0; i < 300; ++i) {
        // A fresh sink each round: the last reference may go while an event is under way.
        auto round = com::MakeObject<CCountingSink>();
        ASSERT_EQ(round->BindTypeLib(lib.Get()), com::S_OK);
        uint32_t cookie = 0;
        ASSERT_EQ(point->Advise(round.Get(), &cookie), com::S_OK);
        // Cookies keep rising across rounds, so a cookie freed by Unadvise is not handed out
        // again.
        EXPECT_GT(cookie, lastCookie);
        lastCookie = cookie;
        ASSERT_EQ(point->Unadvise(cookie), com::S_OK);
    }
    uint32_t cookie = 0;
    ASSERT_EQ(point->Advise(sink.Get(), &cookie), com::S_OK);
    // Wait until the raiser has reached the kept sink at least once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline ends the wait after 30 seconds, so the test fails rather than hangs if no event
    // arrives.
    while (sink->m_points == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    raiser.join();
    EXPECT_GT(sink->m_points, 0);
    EXPECT_EQ(sink->m_points % 2, 0);
    EXPECT_EQ(point->Unadvise(cookie), com::S_OK);
}

} // namespace
