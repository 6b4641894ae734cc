// Parses arbitrary bytes as a store; whatever parses must come back unchanged through its text.
#include "platform/registry/registry.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using zelvora::platform::RegTree;
    const auto tree = RegTree::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!tree)
        return 0;
    const std::string text = tree->Serialize();
    const auto again = RegTree::Parse(text);
    if (!again || again->Serialize() != text)
        std::abort();
    return 0;
}
