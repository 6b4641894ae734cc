#include "picture_composer/command_line.h"

#include <algorithm>
#include <optional>

namespace zelvora::picture_composer {

namespace {

    std::string StripQuotes(const std::string& text)
    {
        const size_t first = text.find_first_not_of('"');
        if (first == std::string::npos)
            return {};
        const size_t last = text.find_last_not_of('"');
        return text.substr(first, last - first + 1);
    }

    struct Option {
        bool present { false };
        std::optional<std::string> value;
    };

    // The first occurrence of an option and the argument after it. An option given as the last
    // argument is present without a value.
    Option FindOption(const std::vector<std::string>& args, std::string_view name)
    {
        const auto it = std::find(args.begin(), args.end(), name);
        if (it == args.end())
            return {};
        if (it + 1 == args.end())
            return { true, std::nullopt };
        return { true, *(it + 1) };
    }

} // namespace

StartValues ParseCommandLine(const std::vector<std::string>& args)
{
    StartValues values;
    const Option id = FindOption(args, "-c");
    const Option file = FindOption(args, "-f");
    if (id.value) {
        // The id never holds a space: it ends where the first one stands.
        values.cooperationId = id.value->substr(0, id.value->find(' '));
    }
    if (file.value) {
        values.startFile = *file.value;
    } else if (!id.present && !file.present) {
        // A name with spaces that reached us unquoted arrives in pieces: it is one name.
        for (size_t i = 0; i < args.size(); ++i)
            values.startFile += (i > 0 ? " " : "") + args[i];
    }
    values.startFile = StripQuotes(values.startFile);
    return values;
}

} // namespace zelvora::picture_composer
