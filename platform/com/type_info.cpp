/*
 * Implements the run-time ITypeLib and ITypeInfo objects over a TypeLibDesc, plus the functions
 * that create, load, register and unregister libraries. CreateTypeLib and LoadTypeLib validate a
 * description before wrapping it in a TypeLib. GetTypeInfoOfGuid then hands out a TypeInfo for one
 * interface that keeps its library referenced, so the InterfaceDesc it points into stays alive. A
 * TypeInfo maps names to dispatch ids and turns an Invoke's reversed positional arguments into
 * converted values in declaration order. Registration writes TypeLib\{libid}\<hex major.minor>
 * keys whose 0\linux value names the description file, and LoadRegTypeLib reads those keys back.
 */
#include "platform/com/type_info.h"

#include "platform/com/object.h"
#include "platform/registry/registry.h"
#include "platform/system/ascii.h"
#include "platform/system/atomic_file.h"

#include <cstdio>
#include <system_error>

namespace zelvora::platform::com {

namespace {

// A description file larger than this is not one of ours.
constexpr uintmax_t kMaxDescriptionBytes = 1 << 20;

class TypeLib;

class TypeInfo final : public Object<ITypeInfo> {
public:
    TypeInfo(ComPtr<ITypeLib> lib, const InterfaceDesc& face) : m_lib(std::move(lib)), m_face(face) { }

    const InterfaceDesc& Describe() override { return m_face; }
    HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids) override;
    HRESULT PrepareCall(DISPID member, uint16_t flags, const DISPPARAMS* params, size_t& index,
        std::vector<Variant>& args, uint32_t* argError) override;

private:
    // Keeps the description alive.
    ComPtr<ITypeLib> m_lib;
    // Points into the description owned by m_lib, and is valid only while m_lib holds that
    // library.
    const InterfaceDesc& m_face;
};

class TypeLib final : public Object<ITypeLib> {
public:
    explicit TypeLib(TypeLibDesc desc) : m_desc(std::move(desc)) { }

    const TypeLibDesc& Describe() override { return m_desc; }
    HRESULT GetTypeInfoOfGuid(const GUID& iid, ITypeInfo** info) override
    {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        const InterfaceDesc* face = m_desc.FindInterface(iid);
        if (!face)
            return TYPE_E_ELEMENTNOTFOUND;
        // The TypeInfo keeps this library in m_lib, which is what keeps *face valid after the
        // caller releases the library.
        auto made = MakeObject<TypeInfo>(ComPtr<ITypeLib>(this), *face);
        if (!made)
            return E_OUTOFMEMORY;
        *info = made.Detach();
        return S_OK;
    }

private:
    // Being const, the description never changes, so the InterfaceDesc references handed to
    // TypeInfo objects stay valid while the library lives.
    const TypeLibDesc m_desc;
};

HRESULT TypeInfo::GetIDsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids)
{
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return E_INVALIDARG;
    // Every slot starts as DISPID_UNKNOWN, so unknown names report it, and so does every slot when
    // the method itself is unknown.
    for (uint32_t i = 0; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    const FuncDesc* found = nullptr;
    // A null name becomes empty text, which no validated name equals, so it is reported as
    // unknown.
    std::string member = names[0] ? Utf16ToUtf8(names[0]) : std::string();
    for (const auto& func : m_face.funcs) {
        // The first match wins; ValidateTypeLib refuses method names that differ only in case, so
        // at most one can match.
        if (ascii::EqualNoCase(func.name, member)) {
            found = &func;
            break;
        }
    }
    if (!found)
        return DISP_E_UNKNOWNNAME;
    ids[0] = found->id;
    HRESULT result = S_OK;
    for (uint32_t i = 1; i < count; ++i) {
        std::string name = names[i] ? Utf16ToUtf8(names[i]) : std::string();
        // A parameter's id is its declaration position: in Send(to, text), "text" gets 1.
        for (size_t p = 0; p < found->params.size(); ++p) {
            if (ascii::EqualNoCase(found->params[p].name, name))
                ids[i] = static_cast<DISPID>(p);
        }
        // The loop keeps going after a miss, so every known name still receives its id.
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT TypeInfo::PrepareCall(DISPID member, uint16_t flags, const DISPPARAMS* params, size_t& index,
    std::vector<Variant>& args, uint32_t* argError)
{
    const FuncDesc* func = nullptr;
    for (size_t i = 0; i < m_face.funcs.size(); ++i) {
        if (m_face.funcs[i].id == member) {
            func = &m_face.funcs[i];
            index = i;
            break;
        }
    }
    // Only the DISPATCH_METHOD bit is checked, so a call that adds other flags still passes, while
    // property calls without the bit are refused.
    if (!func || !(flags & DISPATCH_METHOD))
        return DISP_E_MEMBERNOTFOUND;
    if (!params || (params->cArgs > 0 && !params->rgvarg))
        return E_INVALIDARG;
    if (params->cNamedArgs > 0)
        return DISP_E_NONAMEDARGS;
    // The count must match exactly, because no parameter is optional.
    if (params->cArgs != func->params.size())
        return DISP_E_BADPARAMCOUNT;
    args.clear();
    args.resize(params->cArgs);
    for (uint32_t i = 0; i < params->cArgs; ++i) {
        // Positional arguments arrive last parameter first.
        uint32_t position = params->cArgs - 1 - i;
        // Record parameters are refused before ChangeType is tried.
        HRESULT converted = func->params[i].type == VT_RECORD
            ? DISP_E_BADVARTYPE
            : ChangeType(params->rgvarg[position], func->params[i].type, args[i]);
        if (Failed(converted)) {
            // The reported index is the position in rgvarg, the order in which the caller passed
            // the arguments.
            if (argError)
                *argError = position;
            // Clearing leaves no half-converted argument list behind for the caller.
            args.clear();
            // Any conversion failure other than a bad type is reported as a type mismatch.
            return converted == DISP_E_BADVARTYPE ? DISP_E_BADVARTYPE : DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}

std::string LibraryKey(const GUID& libid) { return "TypeLib\\" + FormatGuid(libid); }

HRESULT FromRegistry(RegResult result) { return HresultFromWin32(static_cast<long>(result)); }

// Parses a registry version key made of two non-empty hexadecimal parts, each at most 0xFFFF, and
// at most nine characters long, as in "ffff.ffff"; for example, "1.a" gives major 1, minor 10.
bool ParseHexVersion(std::string_view text, uint16_t& major, uint16_t& minor)
{
    size_t dot = text.find('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == text.size() || text.size() > 9)
        return false;
    unsigned long values[2] = { 0, 0 };
    std::string_view parts[2] = { text.substr(0, dot), text.substr(dot + 1) };
    for (int i = 0; i < 2; ++i) {
        for (char c : parts[i]) {
            int digit = ascii::HexDigit(c);
            if (digit < 0)
                return false;
            values[i] = values[i] * 16 + static_cast<unsigned long>(digit);
        }
        if (values[i] > 0xFFFF)
            return false;
    }
    major = static_cast<uint16_t>(values[0]);
    minor = static_cast<uint16_t>(values[1]);
    return true;
}

} // namespace

std::string TypeLibVersionKey(uint16_t major, uint16_t minor)
{
    char text[16];
    // Writes lowercase hexadecimal without leading zeros, so 10.0 becomes "a.0", the form
    // ParseHexVersion reads back; 16 bytes hold the longest key, "ffff.ffff", with room to spare.
    std::snprintf(text, sizeof text, "%x.%x", static_cast<unsigned>(major), static_cast<unsigned>(minor));
    return text;
}

HRESULT CreateTypeLib(const TypeLibDesc& desc, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    // The description is validated before it is copied into the library object.
    if (!ValidateTypeLib(desc))
        return E_INVALIDARG;
    auto made = MakeObject<TypeLib>(desc);
    if (!made)
        return E_OUTOFMEMORY;
    *lib = made.Detach();
    return S_OK;
}

HRESULT LoadTypeLib(const std::filesystem::path& file, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    std::error_code error;
    uintmax_t size = std::filesystem::file_size(file, error);
    // The size is checked before reading, so a missing file and an oversized one both fail with
    // TYPE_E_CANTLOADLIBRARY.
    if (error || size > kMaxDescriptionBytes)
        return TYPE_E_CANTLOADLIBRARY;
    std::string text;
    if (!ReadWholeFile(file, text))
        return TYPE_E_CANTLOADLIBRARY;
    // ParseTypeLib also validates, so a loaded library meets the same rules as one from
    // CreateTypeLib.
    auto desc = ParseTypeLib(text);
    if (!desc)
        return TYPE_E_CANTLOADLIBRARY;
    auto made = MakeObject<TypeLib>(std::move(*desc));
    if (!made)
        return E_OUTOFMEMORY;
    *lib = made.Detach();
    return S_OK;
}

// The locale argument is not used.
HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID, ITypeLib** lib)
{
    if (!lib)
        return E_POINTER;
    *lib = nullptr;
    Registry registry = Registry::Default();
    std::vector<std::string> versions;
    if (registry.EnumSubKeys(RegRoot::ClassesRoot, LibraryKey(libid), versions) != RegResult::Success)
        return TYPE_E_LIBNOTREGISTERED;
    std::optional<uint16_t> best;
    std::string bestKey;
    for (const auto& version : versions) {
        uint16_t foundMajor = 0;
        uint16_t foundMinor = 0;
        // Picks the highest minor version of the same major: asking for 1.2 when 1.1, 1.3, 1.a and
        // 2.5 are registered selects 1.a (minor 10). Subkeys that do not parse as versions are
        // skipped.
        if (ParseHexVersion(version, foundMajor, foundMinor) && foundMajor == major && foundMinor >= minor
            && (!best || foundMinor > *best)) {
            best = foundMinor;
            bestKey = version;
        }
    }
    if (!best)
        return TYPE_E_LIBNOTREGISTERED;
    RegKey key;
    std::string path = LibraryKey(libid) + "\\" + bestKey + "\\0\\linux";
    if (registry.OpenKey(RegRoot::ClassesRoot, path, key) != RegResult::Success)
        return TYPE_E_LIBNOTREGISTERED;
    auto file = key.GetString("");
    if (!file || file->empty())
        return TYPE_E_LIBNOTREGISTERED;
    ComPtr<ITypeLib> loaded;
    HRESULT hr = LoadTypeLib(*file, loaded.Put());
    if (Failed(hr))
        return hr;
    const TypeLibDesc& desc = loaded->Describe();
    // The file must describe the same libid and the exact version chosen; otherwise the load fails
    // even though the file parsed.
    if (desc.libid != libid || desc.major != major || desc.minor != *best)
        return TYPE_E_CANTLOADLIBRARY;
    *lib = loaded.Detach();
    return S_OK;
}

HRESULT RegisterTypeLib(const TypeLibDesc& desc, const std::filesystem::path& file)
{
    if (!ValidateTypeLib(desc))
        return E_INVALIDARG;
    // The file is written before the registry changes, so a failed write leaves the registry
    // untouched.
    if (!WriteFileAtomically(file, SerializeTypeLib(desc)))
        return E_ACCESSDENIED;
    std::string versionKey = LibraryKey(desc.libid) + "\\" + TypeLibVersionKey(desc.major, desc.minor);
    std::error_code error;
    // The registry stores an absolute path, so later loads do not depend on the current directory.
    std::string absolute = std::filesystem::absolute(file, error).string();
    if (error)
        return E_INVALIDARG;
    RegResult result = Registry::Default().Update([&](RegTree& tree) {
        // The version's old key is removed first, so subkeys from an earlier registration do not
        // linger.
        tree.DeleteTree(RegRoot::ClassesRoot, versionKey);
        // The version key's default value is the help text, or the library name when there is no
        // help text.
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, versionKey), "", desc.help.empty() ? desc.name : desc.help);
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, versionKey + "\\0\\linux"), "", absolute);
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, versionKey + "\\FLAGS"), "", "0");
        RegTree::SetValue(tree.Create(RegRoot::ClassesRoot, versionKey + "\\HELPDIR"), "",
            std::filesystem::path(absolute).parent_path().string());
        return RegResult::Success;
    });
    return FromRegistry(result);
}

HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID)
{
    std::string libraryKey = LibraryKey(libid);
    std::string versionKey = libraryKey + "\\" + TypeLibVersionKey(major, minor);
    RegResult result = Registry::Default().Update([&](RegTree& tree) {
        // When the version was not registered, the update ends with FileNotFound, which the return
        // below turns into S_OK.
        if (!tree.DeleteTree(RegRoot::ClassesRoot, versionKey))
            return RegResult::FileNotFound;
        const RegTree::Key* library = tree.Find(RegRoot::ClassesRoot, libraryKey);
        // The library's key is removed only when no other version remains under it.
        if (library && library->subKeys.empty())
            tree.DeleteTree(RegRoot::ClassesRoot, libraryKey);
        return RegResult::Success;
    });
    return result == RegResult::FileNotFound ? S_OK : FromRegistry(result);
}

} // namespace zelvora::platform::com
