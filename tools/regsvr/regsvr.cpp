// regsvr: registers or unregisters an in-process server by calling its own entry point.
//
//   regsvr MODULE      calls DllRegisterServer
//   regsvr -u MODULE   calls DllUnregisterServer
//
// Prints the entry point's HRESULT. Exit status: 0 success, 1 bad command line, 3 the module
// cannot be loaded, 4 it lacks the entry point, 5 the entry point failed.

#include "platform/com/runtime.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace com = zelvora::platform::com;

namespace {

enum ExitCode { kSuccess = 0, kUsage = 1, kLoadFailed = 3, kNoEntryPoint = 4, kEntryFailed = 5 };

int Usage()
{
    std::fprintf(stderr, "usage: regsvr [-u] MODULE\n");
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    std::string module;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-u" && !unregister)
            unregister = true;
        else if (module.empty() && !arg.empty() && arg[0] != '-')
            module = arg;
        else
            return Usage();
    }
    if (module.empty())
        return Usage();

    // The module writes its own path into InprocServer32, so it must be loaded by an absolute
    // path; a bare name would also make the loader search the library path instead.
    std::error_code error;
    std::filesystem::path path = std::filesystem::absolute(module, error).lexically_normal();
    if (error || !std::filesystem::is_regular_file(path, error)) {
        std::fprintf(stderr, "regsvr: %s: no such module\n", module.c_str());
        return kLoadFailed;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "regsvr: %s cannot be loaded: %s\n", path.c_str(), dlerror());
        return kLoadFailed;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<com::DllRegisterServerFunction>(dlsym(handle, entryName));
    if (!entry) {
        std::fprintf(stderr, "regsvr: %s has no %s\n", path.c_str(), entryName);
        dlclose(handle);
        return kNoEntryPoint;
    }
    com::HRESULT hr = entry();
    std::printf("%s %s: %s\n", entryName, path.c_str(), com::DescribeHresult(hr).c_str());
    dlclose(handle);
    return com::Succeeded(hr) ? kSuccess : kEntryFailed;
}
