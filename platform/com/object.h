#pragma once

// Reference counting and QueryInterface for classes that implement interfaces.
//
//     class CSink final : public com::Object<IWaveEvents> { ... };
//     com::ComPtr<CSink> sink = com::MakeObject<CSink>(args...);  // null when out of memory
//
// Object<I...> answers IUnknown, each listed interface and IDispatch when one of them
// derives from it; a class answers further identifiers by overriding FindInterface. An object
// starts with no reference; whoever creates it takes the first (ComPtr does).
//
// Every live object holds a lock on the module whose code it runs, so an in-process server is
// not unloaded under it (platform/com/server.h). Counts are atomic: apartment-threaded
// objects are called on the thread that created them, but references to event sinks are taken
// and dropped on the thread that raises the events.

#include "platform/com/dispatch.h"

#include <atomic>
#include <new>
#include <type_traits>
#include <utility>

namespace zelvora::platform::com {

// The lock count of the module this code is linked into: live objects, class factories and
// IClassFactory::LockServer locks. Each module links its own copy of this layer, so each
// module has its own count.
void LockModule();
void UnlockModule();
long ModuleLockCount();

namespace detail {

template <class First, class... Rest>
struct FirstType {
    using Type = First;
};

} // namespace detail

template <class... Interfaces>
class Object : public Interfaces... {
    static_assert(sizeof...(Interfaces) > 0);
    using Primary = typename detail::FirstType<Interfaces...>::Type;

public:
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = Find(iid);
        if (!*object)
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }

    uint32_t AddRef() override { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }

    uint32_t Release() override
    {
        uint32_t left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    Object() { LockModule(); }
    virtual ~Object() { UnlockModule(); }

    // Further interfaces this object answers to; the pointer is returned without a reference.
    virtual void* FindInterface(const IID& /*iid*/) { return nullptr; }

private:
    void* Find(const IID& iid)
    {
        if (iid == IID_IUnknown)
            return static_cast<IUnknown*>(static_cast<Primary*>(this));
        void* found = nullptr;
        ((found = found ? found : (iid == Interfaces::kIid ? static_cast<Interfaces*>(this) : nullptr)), ...);
        if (!found && iid == IID_IDispatch) {
            ((found = found ? found : DispatchOf<Interfaces>()), ...);
        }
        return found ? found : FindInterface(iid);
    }

    template <class I>
    void* DispatchOf()
    {
        if constexpr (std::is_base_of_v<IDispatch, I>)
            return static_cast<IDispatch*>(static_cast<I*>(this));
        else
            return nullptr;
    }

    std::atomic<uint32_t> m_references { 0 };
};

// A new object with its first reference; null when memory runs out or the constructor throws.
template <class T, class... Args>
ComPtr<T> MakeObject(Args&&... args)
{
    try {
        return ComPtr<T>(new T(std::forward<Args>(args)...));
    } catch (...) {
        return nullptr;
    }
}

} // namespace zelvora::platform::com
