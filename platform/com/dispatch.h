#pragma once

// Late-bound calls: IDispatch and the subset of VARIANT the suite's components exchange.
//
// A caller finds a method's dispatch id by name (GetIDsOfNames) and calls Invoke with the
// arguments in a DISPPARAMS block. Arguments are positional and stored in reverse: rgvarg[0]
// is the LAST parameter, rgvarg[cArgs - 1] the first. Named arguments are not supported.
//
// Supported argument types: VT_EMPTY, VT_I4, VT_UI1, VT_UI1 | VT_BYREF (a byte array the
// caller owns for the duration of the call), VT_BSTR, VT_BOOL and VT_DISPATCH. ChangeType
// converts between them the way an implementation coerces a script's arguments.

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

#include <cstdint>

namespace zelvora::platform::com {

using DISPID = int32_t;
using LCID = uint32_t;
using VARTYPE = uint16_t;
using VARIANT_BOOL = int16_t;

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr LCID LOCALE_USER_DEFAULT = 0x0400;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;

inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_DISPATCH = 9;
inline constexpr VARTYPE VT_BOOL = 11;
inline constexpr VARTYPE VT_UI1 = 17;
// A structure passed by value to a vtable method; type descriptions name it, but it cannot
// travel through Invoke.
inline constexpr VARTYPE VT_RECORD = 36;
inline constexpr VARTYPE VT_BYREF = 0x4000;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

class IDispatch;
class ITypeInfo;

// One argument or result. Holds its own copy of a string and a reference to a dispatch
// object; a by-reference byte points into memory the caller owns.
class Variant {
public:
    Variant() = default;

    static Variant FromI4(int32_t value);
    static Variant FromUI1(uint8_t value);
    static Variant FromUI1Ref(uint8_t* pointer);
    static Variant FromBstr(Bstr value);
    static Variant FromBool(bool value);
    static Variant FromDispatch(IDispatch* value); // takes its own reference

    VARTYPE Type() const { return m_type; }
    // Accessors for the type the variant holds; any other type gives the zero value.
    int32_t GetI4() const { return m_type == VT_I4 ? m_i4 : 0; }
    uint8_t GetUI1() const { return m_type == VT_UI1 ? m_ui1 : 0; }
    uint8_t* GetUI1Ref() const { return m_type == (VT_UI1 | VT_BYREF) ? m_ui1Ref : nullptr; }
    const Bstr& GetBstr() const { return m_bstr; }
    VARIANT_BOOL GetBool() const { return m_type == VT_BOOL ? m_bool : VARIANT_FALSE; }
    IDispatch* GetDispatch() const { return m_dispatch.Get(); }

    void Clear() { *this = Variant(); }

private:
    VARTYPE m_type { VT_EMPTY };
    int32_t m_i4 { 0 };
    uint8_t m_ui1 { 0 };
    uint8_t* m_ui1Ref { nullptr };
    VARIANT_BOOL m_bool { VARIANT_FALSE };
    Bstr m_bstr;
    ComPtr<IDispatch> m_dispatch;
};

using VARIANT = Variant;

// Converts `from` to type `to` into `out`. DISP_E_TYPEMISMATCH when the value has no form of
// that type (text that is not a number, a number out of a byte's range, a dispatch object as a
// number); DISP_E_BADVARTYPE when `to` is outside the supported subset.
HRESULT ChangeType(const Variant& from, VARTYPE to, Variant& out);

struct DISPPARAMS {
    Variant* rgvarg { nullptr };
    DISPID* rgdispidNamedArgs { nullptr };
    uint32_t cArgs { 0 };
    uint32_t cNamedArgs { 0 };
};

struct EXCEPINFO {
    uint16_t wCode { 0 };
    Bstr bstrSource;
    Bstr bstrDescription;
    HRESULT scode { S_OK };
};

class IDispatch : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00020400-0000-0000-C000-000000000046}");

    // 1 when the object describes itself through GetTypeInfo, 0 otherwise.
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** info) = 0;
    // names[0] is a member, further names its parameters. Names compare without case.
    // Unknown names give DISP_E_UNKNOWNNAME and DISPID_UNKNOWN in their slots.
    virtual HRESULT GetIDsOfNames(const IID& iid, const char16_t* const* names, uint32_t count,
        LCID lcid, DISPID* ids)
        = 0;
    // iid must be IID_NULL. On a conversion failure *argError (when given) is the index in
    // rgvarg of the offending argument.
    virtual HRESULT Invoke(DISPID member, const IID& iid, LCID lcid, uint16_t flags,
        DISPPARAMS* params, Variant* result, EXCEPINFO* exception, uint32_t* argError)
        = 0;

protected:
    ~IDispatch() = default;
};

inline constexpr IID IID_IDispatch = IDispatch::kIid;

} // namespace zelvora::platform::com
