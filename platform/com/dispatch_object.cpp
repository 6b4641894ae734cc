/*
 * Non-template checks shared by every Dispatch instantiation: CheckBinding compares a type
 * description with the class's compile-time method shapes once, when it is bound, and the other
 * two guard each GetIDsOfNames and Invoke before passing them to the bound ITypeInfo.
 */
#include "platform/com/dispatch_object.h"

namespace zelvora::platform::com::detail {

HRESULT CheckBinding(ITypeInfo* info, const IID& iid, const MethodShape* shapes, size_t count)
{
    if (!info)
        return E_POINTER;
    const InterfaceDesc& face = info->Describe();
    // A description of kind Custom is refused, as is one listing more or fewer methods than the
    // class.
    if (face.iid != iid || face.kind == InterfaceKind::Custom || face.funcs.size() != count)
        return TYPE_E_TYPEMISMATCH;
    for (size_t i = 0; i < count; ++i) {
        const auto& params = face.funcs[i].params;
        if (params.size() != shapes[i].count)
            return TYPE_E_TYPEMISMATCH;
        for (size_t p = 0; p < params.size(); ++p) {
            // Types compare exactly, with no coercion: a described bstr against an int32_t
            // parameter fails the binding.
            if (params[p].type != shapes[i].types[p])
                return TYPE_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

HRESULT PrepareInvoke(ITypeInfo* info, const IID& iid, DISPID member, uint16_t flags, DISPPARAMS* params,
    size_t& index, std::vector<Variant>& args, uint32_t* argError)
{
    // The interface check comes first, so a wrong iid is reported even on an unbound object.
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!info)
        return E_UNEXPECTED;
    return info->PrepareCall(member, flags, params, index, args, argError);
}

HRESULT GetIDsOfNamesThrough(ITypeInfo* info, const IID& iid, const char16_t* const* names, uint32_t count,
    DISPID* ids)
{
    if (iid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!info)
        return E_UNEXPECTED;
    return info->GetIDsOfNames(names, count, ids);
}

} // namespace zelvora::platform::com::detail
