// Portal pages are outside input: every marker scan must stay within the page, and whatever it
// takes out must be safe to put into a URL.

#include "sender/logic/portal_pages.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zelvora::sender;
    const std::string_view page(reinterpret_cast<const char*>(data), size);
    if (const auto action = FindFormAction(page)) {
        if (action->empty() || action->front() != '/' || action->size() > kMaxPageValue
            || action->find_first_of(" \"<>") != std::string::npos)
            std::abort();
        (void)BuildSignOnUrl("http://sso.operator.example", *action, "13800000000");
    }
    if (const auto token = FindVerifyImageToken(page)) {
        if (token->size() > kMaxPageValue || token->find_first_of(" \"<>") != std::string::npos)
            std::abort();
    }
    const std::string code = FindImageCode(page);
    if (code.size() > kMaxPageValue)
        std::abort();
    (void)BuildSignOnRequest("http://sso.operator.example/x?T=1", "123456", code);
    (void)IsRefusedSignOn(page);
    (void)IsAcceptedSignOn(page);
    return 0;
}
