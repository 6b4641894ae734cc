#pragma once

// Type-library descriptions: which interfaces a component library has, their methods with
// dispatch ids, names and parameter types, its records and creatable classes.
//
// A server describes its library in C++ (TypeLibDesc) and registers it with the server: the
// description is written as a text file next to the module ("Ondina.so" gets "Ondina.tlb")
// and named under HKCR\TypeLib\{libid}\<major>.<minor>\0\linux. A client loads it by library
// id and version (LoadRegTypeLib) and dispatches incoming calls through the interface's
// ITypeInfo (see platform/com/dispatch_object.h).
//
// The text form, one record per line, fields separated by tabs; in texts a backslash escapes
// a tab (\t), a line feed (\n), a carriage return (\r) or itself (\\):
//
//     ZELVORA-TYPELIB	1
//     library	Ondina	{EEC51F4F-EE8D-4AFB-A420-9610058F34E1}	1.0	Ondina 1.0 Type Library
//     record	tagRecordParam
//     field	strSaveFile	bstr
//     interface	IIRecordEvents	{22F9C8D2-5BDE-4FA6-8FA6-24587287E54C}	dual	_IIRecord事件接口
//     method	CurrentWave	1	方法CurrentWave
//     param	arg	byte*
//     param	num	byte
//     coclass	IRecord	{A07835F5-D03C-4F96-8293-27ADDEBF4524}	IRecord Class	IIRecord	IIRecordEvents
//
// Fields and params belong to the record or method above them, methods to the interface
// above them, in vtable order. Parameter types: int, byte, byte*, bstr, bool, dispatch and
// record:<name>.

#include "platform/com/dispatch.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::platform::com {

struct ParamDesc {
    std::string name;
    VARTYPE type { VT_EMPTY };
    std::string recordName; // for VT_RECORD

    friend bool operator==(const ParamDesc&, const ParamDesc&) = default;
};

struct FuncDesc {
    std::string name;
    DISPID id { 0 };
    std::string help;
    std::vector<ParamDesc> params; // in declaration order; every method returns HRESULT

    friend bool operator==(const FuncDesc&, const FuncDesc&) = default;
};

enum class InterfaceKind { Custom, Dual, Dispatch };

struct InterfaceDesc {
    std::string name;
    IID iid;
    InterfaceKind kind { InterfaceKind::Dual };
    std::string help;
    std::vector<FuncDesc> funcs; // vtable order, after the IUnknown or IDispatch slots

    friend bool operator==(const InterfaceDesc&, const InterfaceDesc&) = default;
};

struct RecordDesc {
    std::string name;
    std::vector<ParamDesc> fields;

    friend bool operator==(const RecordDesc&, const RecordDesc&) = default;
};

struct CoclassDesc {
    std::string name;
    CLSID clsid;
    std::string help;
    std::string defaultInterface;
    std::string defaultSource; // empty when the class raises no events

    friend bool operator==(const CoclassDesc&, const CoclassDesc&) = default;
};

struct TypeLibDesc {
    std::string name;
    GUID libid;
    uint16_t major { 1 };
    uint16_t minor { 0 };
    std::string help;
    std::vector<RecordDesc> records;
    std::vector<InterfaceDesc> interfaces;
    std::vector<CoclassDesc> coclasses;

    friend bool operator==(const TypeLibDesc&, const TypeLibDesc&) = default;

    const InterfaceDesc* FindInterface(const IID& iid) const;
};

// Names are non-empty and free of tabs and line breaks; dispatch ids and method names are
// unique within an interface; interfaces and records are unique by name; records named by
// parameters exist; coclasses name interfaces of the library. `error` says what is wrong.
bool ValidateTypeLib(const TypeLibDesc& lib, std::string* error = nullptr);

std::string SerializeTypeLib(const TypeLibDesc& lib);
// nullopt when the text is malformed or the description is not valid; `error` says which
// line and why.
std::optional<TypeLibDesc> ParseTypeLib(std::string_view text, std::string* error = nullptr);

// The text of a parameter type ("byte*", "record:tagRecordParam").
std::string TypeName(const ParamDesc& param);

} // namespace zelvora::platform::com
