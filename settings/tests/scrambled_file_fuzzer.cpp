// Feeds arbitrary bytes to the scrambled-file reader as they would come from disk.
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
    }
    // Any text scrambles into a file that unscrambles to it.
    std::string back;
    if (!Unscramble(Scramble(stored, key), key, back) || back != stored)
        std::abort();
    return 0;
}
