#pragma once

// The root of every component interface, and the smart pointer that holds one.
//
// Interfaces are plain C++ classes of pure virtual functions; every module of the suite is
// built by the same compiler, so their layout is the same on both sides of a module boundary.
// The vtable order is part of the contract: new methods go at the end of an interface, and
// interfaces have no virtual destructor (an object is destroyed by its own Release).
//
// Each interface names its identifier as a static member `kIid`, which IidOf<T>() and
// ComPtr::As use:
//
//     class IWaveSource : public com::IUnknown {
//     public:
//         static constexpr com::IID kIid = com::MakeGuid("{...}");
//         virtual com::HRESULT Start() = 0;
//     protected:
//         ~IWaveSource() = default;
//     };
//
// Reference counts may change on any thread (events reach sinks on other threads), so
// implementations count atomically; see platform/com/object.h.

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

#include <cstdint>
#include <utility>

namespace zelvora::platform::com {

class IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00000000-0000-0000-C000-000000000046}");

    // On success *object holds a counted reference to the requested interface; on failure it
    // is null and the result is E_NOINTERFACE (E_POINTER when object is null).
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

inline constexpr IID IID_IUnknown = IUnknown::kIid;

template <class T>
constexpr const IID& IidOf()
{
    return T::kIid;
}

// Holds one counted reference. Copying adds a reference, destruction releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) { }
    // Takes a new reference to `pointer`.
    explicit ComPtr(T* pointer) : m_pointer(pointer) { AddRefHeld(); }
    ComPtr(const ComPtr& other) : m_pointer(other.m_pointer) { AddRefHeld(); }
    ComPtr(ComPtr&& other) noexcept : m_pointer(std::exchange(other.m_pointer, nullptr)) { }
    template <class U>
    ComPtr(const ComPtr<U>& other) : m_pointer(other.Get()) { AddRefHeld(); }
    ~ComPtr() { Reset(); }

    ComPtr& operator=(const ComPtr& other)
    {
        ComPtr(other).Swap(*this);
        return *this;
    }
    ComPtr& operator=(ComPtr&& other) noexcept
    {
        ComPtr(std::move(other)).Swap(*this);
        return *this;
    }
    ComPtr& operator=(std::nullptr_t)
    {
        Reset();
        return *this;
    }

    // Adopts a reference the caller already owns (an out parameter's result).
    static ComPtr Adopt(T* pointer)
    {
        ComPtr result;
        result.m_pointer = pointer;
        return result;
    }

    T* Get() const { return m_pointer; }
    T* operator->() const { return m_pointer; }
    T& operator*() const { return *m_pointer; }
    explicit operator bool() const { return m_pointer != nullptr; }

    // Releases what is held and returns the slot for an out parameter: Create(..., p.Put()).
    T** Put()
    {
        Reset();
        return &m_pointer;
    }
    void** PutVoid() { return reinterpret_cast<void**>(Put()); }

    // Gives the reference to the caller (an out parameter), leaving this empty.
    T* Detach() { return std::exchange(m_pointer, nullptr); }

    void Reset()
    {
        if (T* pointer = std::exchange(m_pointer, nullptr))
            pointer->Release();
    }
    void Swap(ComPtr& other) noexcept { std::swap(m_pointer, other.m_pointer); }

    // QueryInterface for U::kIid into `target`.
    template <class U>
    HRESULT As(ComPtr<U>& target) const
    {
        if (!m_pointer) {
            target.Reset();
            return E_POINTER;
        }
        return m_pointer->QueryInterface(IidOf<U>(), target.PutVoid());
    }

    // Hands a new reference to an out parameter.
    HRESULT CopyTo(T** target) const
    {
        if (!target)
            return E_POINTER;
        *target = m_pointer;
        AddRefHeld();
        return S_OK;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_pointer == b.m_pointer; }

private:
    void AddRefHeld() const
    {
        if (m_pointer)
            m_pointer->AddRef();
    }

    T* m_pointer { nullptr };
};

} // namespace zelvora::platform::com
