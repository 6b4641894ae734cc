/*
 * Builds variants of each supported type and converts between them for dispatched calls. Each
 * From* factory sets the type tag and the one member that goes with it. ChangeType works on a copy
 * of the source: it first turns a by-reference byte into the byte it points at, and returns a
 * value that already has the target type unchanged. Otherwise it reads empty, integer, byte,
 * boolean and decimal-text sources as one number through NumericValue. A value the target cannot
 * hold answers DISP_E_TYPEMISMATCH; a target type outside the handled set answers
 * DISP_E_BADVARTYPE.
 */
#include "platform/com/dispatch.h"

#include "platform/system/ascii.h"

#include <charconv>
#include <string>

namespace zelvora::platform::com {

Variant Variant::FromI4(int32_t value)
{
    Variant v;
    v.m_type = VT_I4;
    v.m_i4 = value;
    return v;
}

Variant Variant::FromUI1(uint8_t value)
{
    Variant v;
    v.m_type = VT_UI1;
    v.m_ui1 = value;
    return v;
}

Variant Variant::FromUI1Ref(uint8_t* pointer)
{
    Variant v;
    v.m_type = VT_UI1 | VT_BYREF;
    v.m_ui1Ref = pointer;
    return v;
}

Variant Variant::FromBstr(Bstr value)
{
    Variant v;
    v.m_type = VT_BSTR;
    v.m_bstr = std::move(value);
    return v;
}

Variant Variant::FromBool(bool value)
{
    Variant v;
    v.m_type = VT_BOOL;
    v.m_bool = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

Variant Variant::FromDispatch(IDispatch* value)
{
    Variant v;
    v.m_type = VT_DISPATCH;
    // The ComPtr constructor adds its own reference, so the caller keeps the one it had. A null
    // pointer gives an empty dispatch, which is what ChangeType uses for empty-to-dispatch.
    v.m_dispatch = ComPtr<IDispatch>(value);
    return v;
}

namespace {

// A whole decimal number, blanks allowed around it, as script passes numbers in text.
bool ParseInteger(const Bstr& text, int64_t& value)
{
    // Script numbers arrive as text, so the text is narrowed to UTF-8 and trimmed. For example, "
    // +42 " becomes "+42" and then 42.
    std::string narrow = text.ToUtf8();
    std::string_view digits = ascii::Trim(narrow);
    if (digits.empty())
        return false;
    const char* first = digits.data();
    const char* last = digits.data() + digits.size();
    // std::from_chars rejects a leading plus sign, so the sign is stepped over here. A minus sign
    // is left for from_chars to read.
    if (*first == '+')
        ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    // The whole text must be consumed. "12abc" reads 12 but stops early, so it fails; a number too
    // large for int64 fails through ec.
    return ec == std::errc() && ptr == last;
}

// The value of a numeric, boolean or empty variant; false for anything else.
bool NumericValue(const Variant& from, int64_t& value)
{
    switch (from.Type()) {
    case VT_EMPTY:
        value = 0;
        return true;
    case VT_I4:
        value = from.GetI4();
        return true;
    case VT_UI1:
        value = from.GetUI1();
        return true;
    case VT_BOOL:
        value = from.GetBool();
        return true;
    case VT_BSTR:
        return ParseInteger(from.GetBstr(), value);
    default:
        return false;
    }
}

// Text "true" and "false" in any case, or a number (non-zero is true).
HRESULT ToBool(const Variant& from, Variant& out)
{
    if (from.Type() == VT_BSTR) {
        std::string text = from.GetBstr().ToUtf8();
        // The words are checked before the number path, which would reject them. "False" gives
        // false, "2" gives true, and "yes" gives DISP_E_TYPEMISMATCH.
        if (ascii::EqualNoCase(text, "true") || ascii::EqualNoCase(text, "false")) {
            out = Variant::FromBool(ascii::EqualNoCase(text, "true"));
            return S_OK;
        }
    }
    int64_t number = 0;
    if (!NumericValue(from, number))
        return DISP_E_TYPEMISMATCH;
    out = Variant::FromBool(number != 0);
    return S_OK;
}

} // namespace

HRESULT ChangeType(const Variant& source, VARTYPE to, Variant& out)
{
    // The copy lets a by-reference byte be replaced below without touching the caller's source.
    Variant from = source;
    // A by-reference byte converts through the byte it points at.
    if (from.Type() == (VT_UI1 | VT_BYREF) && to != from.Type()) {
        // A null byte pointer is a type mismatch rather than a dereference. Converting to the
        // by-reference type itself skips this branch and is matched as the same type just below.
        if (!from.GetUI1Ref())
            return DISP_E_TYPEMISMATCH;
        from = Variant::FromUI1(*from.GetUI1Ref());
    }
    if (from.Type() == to) {
        out = from;
        return S_OK;
    }
    int64_t number = 0;
    switch (to) {
    case VT_EMPTY:
        out = Variant();
        return S_OK;
    case VT_I4:
        // NumericValue reads into int64, so text such as "3000000000" parses but is out of int32
        // range and is refused.
        if (!NumericValue(from, number) || number < INT32_MIN || number > INT32_MAX)
            return DISP_E_TYPEMISMATCH;
        out = Variant::FromI4(static_cast<int32_t>(number));
        return S_OK;
    case VT_UI1:
        // A true boolean becomes the byte 0xFF, not 1, so this case is handled before
        // NumericValue. Other sources must lie in 0 to 255, so an I4 of 256 is a mismatch.
        if (from.Type() == VT_BOOL) {
            number = from.GetBool() ? 0xFF : 0;
        } else if (!NumericValue(from, number) || number < 0 || number > 0xFF) {
            return DISP_E_TYPEMISMATCH;
        }
        out = Variant::FromUI1(static_cast<uint8_t>(number));
        return S_OK;
    case VT_BOOL:
        return ToBool(from, out);
    case VT_BSTR:
        if (from.Type() == VT_DISPATCH)
            return DISP_E_TYPEMISMATCH;
        if (!NumericValue(from, number))
            return DISP_E_TYPEMISMATCH;
        // An empty source becomes an empty string rather than "0". Numbers become decimal digits:
        // I4 -5 gives "-5" and byte 200 gives "200". A text source never gets here, because
        // same-type values return earlier.
        out = Variant::FromBstr(from.Type() == VT_EMPTY ? Bstr() : Bstr::FromUtf8(std::to_string(number)));
        return S_OK;
    case VT_DISPATCH:
        // Only an empty variant converts to a dispatch, and it gives a null one.
        if (from.Type() != VT_EMPTY)
            return DISP_E_TYPEMISMATCH;
        out = Variant::FromDispatch(nullptr);
        return S_OK;
    // The only value that reaches this type is another by-reference byte, which returned above as
    // the same type.
    case VT_UI1 | VT_BYREF:
        return DISP_E_TYPEMISMATCH;
    default:
        return DISP_E_BADVARTYPE;
    }
}

} // namespace zelvora::platform::com
