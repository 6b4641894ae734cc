// Feeds arbitrary bytes to the scrambled-file reader as they would come from disk, then reads
// the readers' keys from whatever text comes out.
#include "platform/profile/profile.h"
#include "settings/scramble.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvora::settings;
    const std::string_view stored(reinterpret_cast<const char*>(data), size);
    const uint8_t key = KeyByte(kKeyString);
    std::string plain;
    if (Unscramble(stored, key, plain)) {
        // A file that passes the trailer test is exactly the scrambled form of its text.
        if (Scramble(plain, key) != stored)
            std::abort();
    } else {
        // Not a settings file: read it as text anyway, to reach the parser with raw bytes.
        plain.assign(stored);
    }
    const auto profile = zelvora::platform::Profile::FromText(plain);
    char buffer[260];
    profile.GetString("WebService", "URL", "", buffer, sizeof buffer);
    profile.GetString("Cooperation", "URL", "x", buffer, sizeof buffer);
    profile.GetInt("Cooperation", "ID", 0);
    profile.GetInt("UpFile", "SendLen", 1024);
    for (const auto& name : profile.KeyNames("Portal"))
        profile.GetString("Portal", name, "");
    return 0;
}
