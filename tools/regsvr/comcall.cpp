// comcall: creates a component by ProgID (or braced class id) and calls one method by name
// through IDispatch, the way script in a web page calls a component.
//
//   comcall PROGID METHOD [ARG...]
//
// An argument written as a decimal 32-bit integer is passed as an integer, any other as a
// string; the component converts them to the types its description gives. Prints the
// HRESULT of the call (or of the step that failed); exit status 0 when it succeeded, 1 when
// it failed, 2 for a bad command line.

#include "platform/com/runtime.h"
#include "platform/com/unknown.h"

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

namespace com = zelvora::platform::com;

namespace {

com::Variant ArgumentOf(const std::string& text)
{
    int32_t number = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size())
        return com::Variant::FromI4(number);
    return com::Variant::FromBstr(com::Bstr::FromUtf8(text));
}

int Report(const char* step, com::HRESULT hr)
{
    std::printf("%s: %s\n", step, com::DescribeHresult(hr).c_str());
    return com::Succeeded(hr) ? 0 : 1;
}

int Call(const std::string& progId, const std::string& method, const std::vector<std::string>& texts)
{
    com::CLSID clsid;
    com::HRESULT hr = com::CLSIDFromString(com::Utf8ToUtf16(progId), &clsid);
    if (com::Failed(hr))
        return Report("CLSIDFromString", hr);
    com::ComPtr<com::IUnknown> object;
    hr = com::CoCreateInstance(clsid, nullptr, com::CLSCTX_ALL, com::IID_IUnknown, object.PutVoid());
    if (com::Failed(hr))
        return Report("CoCreateInstance", hr);
    hr = com::OleRun(object.Get());
    if (com::Failed(hr))
        return Report("OleRun", hr);
    com::ComPtr<com::IDispatch> dispatch;
    hr = object.As(dispatch);
    if (com::Failed(hr))
        return Report("QueryInterface(IDispatch)", hr);

    std::u16string name = com::Utf8ToUtf16(method);
    const char16_t* names[] = { name.c_str() };
    com::DISPID id = com::DISPID_UNKNOWN;
    hr = dispatch->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id);
    if (com::Failed(hr))
        return Report("GetIDsOfNames", hr);

    // Positional arguments travel last parameter first.
    std::vector<com::Variant> args;
    for (auto it = texts.rbegin(); it != texts.rend(); ++it)
        args.push_back(ArgumentOf(*it));
    com::DISPPARAMS params { args.data(), nullptr, static_cast<uint32_t>(args.size()), 0 };
    com::Variant result;
    uint32_t argError = 0;
    hr = dispatch->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_METHOD, &params, &result,
        nullptr, &argError);
    if (hr == com::DISP_E_TYPEMISMATCH && argError < args.size())
        std::fprintf(stderr, "comcall: argument %zu does not fit\n", texts.size() - argError);
    return Report(method.c_str(), hr);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: comcall PROGID METHOD [ARG...]\n");
        return 2;
    }
    com::CoInitialize(nullptr);
    // The component is released before the apartment ends; its module stays loaded until the
    // process exits, as components with windows expect.
    int status = Call(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc));
    com::CoUninitialize();
    return status;
}
