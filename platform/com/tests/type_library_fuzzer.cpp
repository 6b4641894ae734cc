// Parses arbitrary bytes as a type-library description; whatever parses must come back
// unchanged through its text.
#include "platform/com/type_library.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    namespace com = zelvora::platform::com;
    const auto lib = com::ParseTypeLib(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!lib)
        return 0;
    const auto again = com::ParseTypeLib(com::SerializeTypeLib(*lib));
    if (!again || !(*again == *lib))
        std::abort();
    return 0;
}
