// Splits arbitrary bytes as a command line. No argument may hold a NUL or, outside the
// program token, be longer than the text it came from.
#include "platform/process/process.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t total = 0;
    for (const auto& arg : zelvora::platform::SplitCommandLine(text)) {
        if (arg.find('\0') != std::string::npos)
            std::abort();
        total += arg.size();
    }
    if (total > size)
        std::abort();
    return 0;
}
