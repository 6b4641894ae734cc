/*
 * Implements one connection point for the outgoing interface m_iid. Advise asks each sink for that
 * interface and stores it under a new cookie, and Unadvise finds it by cookie and drops it. Fire
 * calls Invoke on every sink from a copy taken under m_mutex. Sink references are released only
 * after the lock is gone, and sinks are never called while it is held. The owning container is
 * reached through m_owner, which gets its own reference for each caller.
 */
#include "platform/com/connection_point.h"

namespace zelvora::platform::com {

HRESULT ConnectionPoint::QueryInterface(const IID& iid, void** object)
{
    // `*object` is cleared before the interface check, so the caller sees null on any failure
    // after the pointer test.
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IConnectionPoint::kIid)
        return E_NOINTERFACE;
    *object = static_cast<IConnectionPoint*>(this);
    AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid)
{
    if (!iid)
        return E_POINTER;
    *iid = m_iid;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container)
{
    if (!container)
        return E_POINTER;
    // The owner's reference is added for the caller, who is expected to release it.
    m_owner.AddRef();
    *container = &m_owner;
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, uint32_t* cookie)
{
    if (!cookie)
        return E_POINTER;
    *cookie = 0;
    if (!sink)
        return E_POINTER;
    void* events = nullptr;
    // The reference obtained here is the one the ComPtr holds.
    if (Failed(sink->QueryInterface(m_iid, &events)) || !events)
        return CONNECT_E_CANNOTCONNECT;
    // An outgoing interface derives from IDispatch alone, so its pointer is the sink's
    // IDispatch as well.
    auto held = ComPtr<IDispatch>::Adopt(static_cast<IDispatch*>(events));
    // The lock is taken only after the sink has been queried, so no sink code runs under it.
    std::lock_guard lock(m_mutex);
    *cookie = m_nextCookie++;
    m_sinks.emplace_back(*cookie, std::move(held));
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(uint32_t cookie)
{
    ComPtr<IDispatch> released;
    std::lock_guard lock(m_mutex);
    for (auto it = m_sinks.begin(); it != m_sinks.end(); ++it) {
        if (it->first == cookie) {
            // The sink's last reference may run its destructor, which must not happen under
            // the lock: `released` drops it after the lock is gone.
            released = std::move(it->second);
            m_sinks.erase(it);
            return S_OK;
        }
    }
    // An unknown cookie, or a second Unadvise for the same one, ends here.
    return CONNECT_E_NOCONNECTION;
}

HRESULT ConnectionPoint::Offer(const IID& iid, IConnectionPoint** point)
{
    if (!point)
        return E_POINTER;
    *point = nullptr;
    // The point is handed out, with a reference for the caller, only for the interface it serves.
    if (iid != m_iid)
        return CONNECT_E_NOCONNECTION;
    AddRef();
    *point = this;
    return S_OK;
}

std::vector<ComPtr<IDispatch>> ConnectionPoint::Sinks() const
{
    std::vector<ComPtr<IDispatch>> sinks;
    std::lock_guard lock(m_mutex);
    // The copy is taken under the lock so that Fire can call sinks without it. A sink that calls
    // Unadvise during an event therefore does not change the list being walked.
    sinks.reserve(m_sinks.size());
    for (const auto& entry : m_sinks)
        sinks.push_back(entry.second);
    return sinks;
}

void ConnectionPoint::Fire(DISPID member, DISPPARAMS& params) const
{
    for (const auto& sink : Sinks())
        sink->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

void ConnectionPoint::DisconnectAll()
{
    std::vector<std::pair<uint32_t, ComPtr<IDispatch>>> released;
    std::lock_guard lock(m_mutex);
    // `released` was declared before the lock, so it is destroyed after the lock is freed. The
    // sinks' last references therefore drop outside the lock, as in Unadvise.
    released.swap(m_sinks);
}

} // namespace zelvora::platform::com
