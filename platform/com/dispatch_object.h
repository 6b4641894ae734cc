#pragma once

// IDispatch for a dual interface, dispatched through its type information onto the vtable.
//
// The class lists the interface's own methods in vtable order; names, dispatch ids and the
// described parameter types come from the ITypeInfo bound to the object, which checks each
// Invoke and converts its arguments before the method is called through the vtable:
//
//     using SendDispatch = com::Dispatch<ISend, &ISend::SendMMS, &ISend::SendMMS2>;
//     class CSend final : public com::Object<SendDispatch> {
//         com::HRESULT SendMMS(const com::Bstr& uri) override;
//         com::HRESULT SendMMS2(const com::Bstr& uri, const com::Bstr& cooperationId) override;
//     };
//
// A server's class gets its module's own description bound on creation (CreateObject in
// platform/com/server.h). An event sink binds the type information of the outgoing interface
// loaded from the registered library:
//
//     com::ComPtr<com::ITypeLib> lib;
//     com::LoadRegTypeLib(kLibid, 1, 0, com::LOCALE_USER_DEFAULT, lib.Put());
//     auto sink = com::MakeObject<CRecordEventSink>(receiver);
//     hr = sink->BindTypeLib(lib.Get());
//
// Parameter types of the C++ methods: int32_t (int), uint8_t (byte), uint8_t* (byte*),
// const Bstr& (bstr), VARIANT_BOOL (bool), IDispatch* (dispatch); any structure stands for a
// record, which Invoke refuses. Binding fails with TYPE_E_TYPEMISMATCH when the description
// does not have the same methods with the same parameter types in the same order.
//
// Threads: bind before the object is handed out (before a sink is advised). After that the
// type information is only read, so Invoke may come from any thread; a sink of events raised
// on another thread (the recorder's audio thread) runs its method on that thread, and whatever
// it touches there is its own to protect.

#include "platform/com/type_info.h"

#include <array>
#include <type_traits>
#include <utility>
#include <vector>

namespace zelvora::platform::com {

namespace detail {

template <class T>
struct ArgTraits {
    static_assert(std::is_class_v<std::remove_cvref_t<T>>, "unsupported parameter type");
    static constexpr VARTYPE kType = VT_RECORD;
    // Records never reach a call: PrepareCall refuses them.
    static std::remove_cvref_t<T> Get(const Variant&) { return {}; }
};
template <>
struct ArgTraits<int32_t> {
    static constexpr VARTYPE kType = VT_I4;
    static int32_t Get(const Variant& v) { return v.GetI4(); }
};
template <>
struct ArgTraits<uint8_t> {
    static constexpr VARTYPE kType = VT_UI1;
    static uint8_t Get(const Variant& v) { return v.GetUI1(); }
};
template <>
struct ArgTraits<uint8_t*> {
    static constexpr VARTYPE kType = VT_UI1 | VT_BYREF;
    static uint8_t* Get(const Variant& v) { return v.GetUI1Ref(); }
};
template <>
struct ArgTraits<const Bstr&> {
    static constexpr VARTYPE kType = VT_BSTR;
    static const Bstr& Get(const Variant& v) { return v.GetBstr(); }
};
template <>
struct ArgTraits<VARIANT_BOOL> {
    static constexpr VARTYPE kType = VT_BOOL;
    static VARIANT_BOOL Get(const Variant& v) { return v.GetBool(); }
};
template <>
struct ArgTraits<IDispatch*> {
    static constexpr VARTYPE kType = VT_DISPATCH;
    static IDispatch* Get(const Variant& v) { return v.GetDispatch(); }
};

template <class Method>
struct MethodTraits;
template <class Interface, class... Args>
struct MethodTraits<HRESULT (Interface::*)(Args...)> {
    static constexpr std::array<VARTYPE, sizeof...(Args)> kTypes { ArgTraits<Args>::kType... };

    template <auto Method, size_t... I>
    static HRESULT Call(Interface* self, const std::vector<Variant>& args, std::index_sequence<I...>)
    {
        return (self->*Method)(ArgTraits<Args>::Get(args[I])...);
    }
    template <auto Method>
    static HRESULT Call(Interface* self, const std::vector<Variant>& args)
    {
        return Call<Method>(self, args, std::index_sequence_for<Args...> {});
    }
};

struct MethodShape {
    const VARTYPE* types;
    size_t count;
};

// TYPE_E_TYPEMISMATCH unless `info` describes interface `iid` with exactly these methods.
HRESULT CheckBinding(ITypeInfo* info, const IID& iid, const MethodShape* shapes, size_t count);
// The checks of IDispatch::Invoke before the vtable call.
HRESULT PrepareInvoke(ITypeInfo* info, const IID& iid, DISPID member, uint16_t flags, DISPPARAMS* params,
    size_t& index, std::vector<Variant>& args, uint32_t* argError);
HRESULT GetIDsOfNamesThrough(ITypeInfo* info, const IID& iid, const char16_t* const* names, uint32_t count,
    DISPID* ids);

} // namespace detail

template <class Interface, auto... Methods>
class Dispatch : public Interface {
    static_assert(std::is_base_of_v<IDispatch, Interface>, "a dual interface derives from IDispatch");

public:
    // Binds the description of Interface (see the top of this file).
    HRESULT BindTypeInfo(ITypeInfo* info)
    {
        static constexpr detail::MethodShape kShapes[sizeof...(Methods) + 1] = {
            { detail::MethodTraits<decltype(Methods)>::kTypes.data(),
                detail::MethodTraits<decltype(Methods)>::kTypes.size() }...,
            { nullptr, 0 },
        };
        HRESULT hr = detail::CheckBinding(info, Interface::kIid, kShapes, sizeof...(Methods));
        if (Succeeded(hr))
            m_typeInfo = ComPtr<ITypeInfo>(info);
        return hr;
    }
    HRESULT BindTypeLib(ITypeLib* lib)
    {
        if (!lib)
            return E_POINTER;
        ComPtr<ITypeInfo> info;
        HRESULT hr = lib->GetTypeInfoOfGuid(Interface::kIid, info.Put());
        return Failed(hr) ? hr : BindTypeInfo(info.Get());
    }

    HRESULT GetTypeInfoCount(uint32_t* count) override
    {
        if (!count)
            return E_POINTER;
        *count = m_typeInfo ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t index, LCID, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0 || !m_typeInfo)
            return DISP_E_BADINDEX;
        return m_typeInfo.CopyTo(info);
    }
    HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count, LCID, DISPID* ids) override
    {
        return detail::GetIDsOfNamesThrough(m_typeInfo.Get(), iid, names, count, ids);
    }
    HRESULT Invoke(DISPID member, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params, Variant* result,
        EXCEPINFO*, uint32_t* argError) override
    {
        using Thunk = HRESULT (*)(Interface*, const std::vector<Variant>&);
        static constexpr Thunk kThunks[sizeof...(Methods) + 1] = {
            &detail::MethodTraits<decltype(Methods)>::template Call<Methods>...,
            nullptr,
        };
        size_t index = 0;
        std::vector<Variant> args;
        HRESULT hr = detail::PrepareInvoke(m_typeInfo.Get(), iid, member, flags, params, index, args, argError);
        if (Failed(hr))
            return hr;
        if (result)
            result->Clear();
        // The method's own status is the call's result.
        return kThunks[index](this, args);
    }

protected:
    ~Dispatch() = default;

private:
    ComPtr<ITypeInfo> m_typeInfo;
};

} // namespace zelvora::platform::com
