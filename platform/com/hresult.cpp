/*
 * Turns a status into text for tools' messages: always the zero-padded hex form, followed by a
 * constant's name when a linear search of a fixed table finds the value, with nothing appended for
 * an unknown value.
 */
#include "platform/com/hresult.h"

#include <cstdio>

namespace zelvora::platform::com {

namespace {

struct NamedHresult {
    HRESULT value;
    const char* name;
};

// Where two constants share a value, the first is the name registration tools print.
constexpr NamedHresult kNames[] = {
    { S_OK, "S_OK" },
    { S_FALSE, "S_FALSE" },
    { E_NOTIMPL, "E_NOTIMPL" },
    { E_NOINTERFACE, "E_NOINTERFACE" },
    { E_POINTER, "E_POINTER" },
    { E_FAIL, "E_FAIL" },
    { E_UNEXPECTED, "E_UNEXPECTED" },
    { E_ACCESSDENIED, "E_ACCESSDENIED" },
    { E_OUTOFMEMORY, "E_OUTOFMEMORY" },
    { E_INVALIDARG, "E_INVALIDARG" },
    { DISP_E_UNKNOWNINTERFACE, "DISP_E_UNKNOWNINTERFACE" },
    { DISP_E_MEMBERNOTFOUND, "DISP_E_MEMBERNOTFOUND" },
    { DISP_E_TYPEMISMATCH, "DISP_E_TYPEMISMATCH" },
    { DISP_E_UNKNOWNNAME, "DISP_E_UNKNOWNNAME" },
    { DISP_E_NONAMEDARGS, "DISP_E_NONAMEDARGS" },
    { DISP_E_BADVARTYPE, "DISP_E_BADVARTYPE" },
    { DISP_E_BADINDEX, "DISP_E_BADINDEX" },
    { DISP_E_BADPARAMCOUNT, "DISP_E_BADPARAMCOUNT" },
    { TYPE_E_LIBNOTREGISTERED, "TYPE_E_LIBNOTREGISTERED" },
    { TYPE_E_ELEMENTNOTFOUND, "TYPE_E_ELEMENTNOTFOUND" },
    { TYPE_E_TYPEMISMATCH, "TYPE_E_TYPEMISMATCH" },
    { TYPE_E_CANTLOADLIBRARY, "TYPE_E_CANTLOADLIBRARY" },
    { SELFREG_E_TYPELIB, "SELFREG_E_TYPELIB" },
    { SELFREG_E_CLASS, "SELFREG_E_CLASS" },
    { CONNECT_E_CANNOTCONNECT, "CONNECT_E_CANNOTCONNECT" },
    { CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION" },
    { CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE" },
    { REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG" },
    { CO_E_CLASSSTRING, "CO_E_CLASSSTRING" },
    { CO_E_DLLNOTFOUND, "CO_E_DLLNOTFOUND" },
    { CO_E_ERRORINDLL, "CO_E_ERRORINDLL" },
};

} // namespace

std::string DescribeHresult(HRESULT hr)
{
    // "0x" plus eight digits plus the terminator needs 11 bytes, so the 16-byte buffer never
    // truncates.
    char text[16];
    // The cast prints a failure as its bit pattern, so E_FAIL (-2147467259) gives "0x80004005"
    // rather than a negative number, and S_FALSE pads to "0x00000001".
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    std::string result = text;
    // The first match wins, so 0x80040200 prints "0x80040200 SELFREG_E_TYPELIB";
    // CONNECT_E_NOCONNECTION has no entry of its own.
    for (const auto& named : kNames) {
        if (named.value == hr) {
            result += ' ';
            result += named.name;
            break;
        }
    }
    return result;
}

} // namespace zelvora::platform::com
