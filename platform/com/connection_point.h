#pragma once

// Events: a source object offers one connection point per outgoing interface; a client
// advises its sink there and gets a cookie (1, 2, 3, ... per connection point, never reused),
// which it gives back to Unadvise.
//
// Client side:
//
//     com::ComPtr<com::IConnectionPointContainer> container;
//     com::ComPtr<com::IConnectionPoint> point;
//     source.As(container);
//     container->FindConnectionPoint(IIRecordEvents::kIid, point.Put());
//     point->Advise(sink.Get(), &cookie);   ...   point->Unadvise(cookie);
//
// Source side: embed a ConnectionPoint per outgoing interface, answer FindConnectionPoint
// with Offer, and raise events with Fire:
//
//     class CRecord final : public com::Object<RecordDispatch, com::IConnectionPointContainer> {
//         com::HRESULT FindConnectionPoint(const com::IID& iid, com::IConnectionPoint** point) override
//         {
//             return m_events.Offer(iid, point);
//         }
//         com::ConnectionPoint m_events { *this, IIRecordEvents::kIid };
//     };
//
// Outgoing interfaces of this layer derive from IDispatch and events travel through Invoke.
// Threads: Advise and Unadvise come from the client's thread, while a source may raise events
// on another thread (the recorder raises them on the audio thread). The sink list is locked,
// and Fire calls the sinks outside the lock on a snapshot, so a sink may unadvise from within
// an event; a sink unadvised while an event is under way on another thread may still receive
// that one event, but it stays alive until the call returns.

#include "platform/com/dispatch.h"

#include <mutex>
#include <utility>
#include <vector>

namespace zelvora::platform::com {

class IConnectionPointContainer;

class IConnectionPoint : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{B196B286-BAB4-101A-B69C-00AA00341D07}");

    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    // CONNECT_E_CANNOTCONNECT when the sink does not implement the outgoing interface.
    virtual HRESULT Advise(IUnknown* sink, uint32_t* cookie) = 0;
    // CONNECT_E_NOCONNECTION for a cookie that is not connected.
    virtual HRESULT Unadvise(uint32_t cookie) = 0;

protected:
    ~IConnectionPoint() = default;
};

class IConnectionPointContainer : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{B196B284-BAB4-101A-B69C-00AA00341D07}");

    // CONNECT_E_NOCONNECTION when the object raises no events of that interface.
    virtual HRESULT FindConnectionPoint(const IID& iid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

// A connection point embedded in its source object, whose references it shares.
class ConnectionPoint final : public IConnectionPoint {
public:
    ConnectionPoint(IConnectionPointContainer& owner, const IID& iid) : m_owner(owner), m_iid(iid) { }
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;
    ~ConnectionPoint() = default;

    HRESULT QueryInterface(const IID& iid, void** object) override;
    uint32_t AddRef() override { return m_owner.AddRef(); }
    uint32_t Release() override { return m_owner.Release(); }

    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    HRESULT Advise(IUnknown* sink, uint32_t* cookie) override;
    HRESULT Unadvise(uint32_t cookie) override;

    // The container's FindConnectionPoint for this point: S_OK and a reference when `iid` is
    // this point's interface, CONNECT_E_NOCONNECTION otherwise.
    HRESULT Offer(const IID& iid, IConnectionPoint** point);

    // The connected sinks (as their outgoing interface), in the order they were advised.
    std::vector<ComPtr<IDispatch>> Sinks() const;
    // Calls Invoke on every connected sink with IID_NULL, the user's default locale and
    // DISPATCH_METHOD; results are ignored, so one failing sink does not stop the others.
    void Fire(DISPID member, DISPPARAMS& params) const;
    // Drops every connection (the source is going away).
    void DisconnectAll();

private:
    IConnectionPointContainer& m_owner;
    const IID m_iid;
    mutable std::mutex m_mutex;
    std::vector<std::pair<uint32_t, ComPtr<IDispatch>>> m_sinks;
    uint32_t m_nextCookie { 1 };
};

} // namespace zelvora::platform::com
