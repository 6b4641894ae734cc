// Reads arbitrary bytes as ini text; a key written into it must read back, and the buffer
// forms must stay inside their buffers.
#include "platform/profile/profile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvora::platform;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto profile = Profile::FromText(input);
    char small[7];
    profile.GetString("WebService", "URL", "default", small, sizeof small);
    profile.GetKeyNames("FileList", small, sizeof small);
    if (std::memchr(small, 0, sizeof small) == nullptr)
        std::abort();
    profile.GetInt("DownLoad", "Readlen", 4096);

    std::string text(input);
    if (WriteProfileText(text, "FileList", "Update.exe", "2;new")) {
        if (Profile::FromText(text).GetString("filelist", "UPDATE.EXE", "") != "2;new")
            std::abort();
    }
    return 0;
}
