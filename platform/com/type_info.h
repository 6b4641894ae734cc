#pragma once

// Type information at run time: a loaded type library (ITypeLib) and the description of one
// of its interfaces (ITypeInfo), through which IDispatch calls are checked and converted.

#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"

#include <filesystem>
#include <vector>

namespace zelvora::platform::com {

class ITypeInfo : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00020401-0000-0000-C000-000000000046}");

    // The description stays valid while this type information is held.
    virtual const InterfaceDesc& Describe() = 0;
    // names[0] is a method (dispatch id into ids[0]), further names its parameters (their
    // positions). Names compare without case. DISP_E_UNKNOWNNAME with DISPID_UNKNOWN in the
    // slots of unknown names.
    virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) = 0;
    // Checks an Invoke against the description and converts its arguments to the described
    // types. On success `index` is the method's position in vtable order and `args` holds the
    // arguments in declaration order (rgvarg reversed). Errors: DISP_E_MEMBERNOTFOUND (unknown
    // id, or flags without DISPATCH_METHOD), DISP_E_NONAMEDARGS, DISP_E_BADPARAMCOUNT,
    // DISP_E_TYPEMISMATCH or DISP_E_BADVARTYPE (a record parameter) with *argError set to the
    // argument's index in rgvarg, E_INVALIDARG for a missing parameter block.
    virtual HRESULT PrepareCall(DISPID member, uint16_t flags, const DISPPARAMS* params, size_t& index,
        std::vector<Variant>& args, uint32_t* argError)
        = 0;

protected:
    ~ITypeInfo() = default;
};

class ITypeLib : public IUnknown {
public:
    static constexpr IID kIid = MakeGuid("{00020402-0000-0000-C000-000000000046}");

    virtual const TypeLibDesc& Describe() = 0;
    // TYPE_E_ELEMENTNOTFOUND when the library has no interface with that id.
    virtual HRESULT GetTypeInfoOfGuid(const GUID& iid, ITypeInfo** info) = 0;

protected:
    ~ITypeLib() = default;
};

// A library object for a description (a server's own, compiled in). E_INVALIDARG when the
// description is not valid.
HRESULT CreateTypeLib(const TypeLibDesc& desc, ITypeLib** lib);

// Loads a description file. TYPE_E_CANTLOADLIBRARY when it cannot be read or is malformed.
HRESULT LoadTypeLib(const std::filesystem::path& file, ITypeLib** lib);

// Loads the registered library with this id, the same major version and at least this minor
// version (the highest such one). TYPE_E_LIBNOTREGISTERED when there is none,
// TYPE_E_CANTLOADLIBRARY when its file cannot be loaded or describes another library.
HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID lcid, ITypeLib** lib);

// Writes the description to `file` and registers it under HKCR\TypeLib. A failure to write
// the file gives E_ACCESSDENIED, a registry failure its status.
HRESULT RegisterTypeLib(const TypeLibDesc& desc, const std::filesystem::path& file);
// Removes the version's key (and the library's key when no version is left). The file stays
// beside its module, as the module itself does: another process may be loading it. S_OK when
// the library was not registered.
HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID lcid);

// "1.0": the version key, major and minor in hexadecimal as the registry writes them.
std::string TypeLibVersionKey(uint16_t major, uint16_t minor);

} // namespace zelvora::platform::com
