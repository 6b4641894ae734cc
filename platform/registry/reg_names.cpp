/*
 * Helpers for backslash-separated key paths: Split returns the non-empty names as views into the
 * caller's string, which must outlive them, and the validity checks build on Split, so separators
 * doubled, leading or trailing pass ValidKeyPath.
 */
#include "platform/registry/reg_names.h"

#include "platform/system/ascii.h"

#include <algorithm>

namespace zelvora::platform::reg_names {

bool Equal(std::string_view a, std::string_view b) { return ascii::EqualNoCase(a, b); }

std::vector<std::string_view> Split(std::string_view path)
{
    std::vector<std::string_view> names;
    while (!path.empty()) {
        const auto end = path.find('\\');
        const auto name = path.substr(0, end);
        if (!name.empty())
            names.push_back(name);
        if (end == std::string_view::npos)
            break;
        // Drops the separator; a trailing backslash leaves the path empty, which ends the loop.
        path.remove_prefix(end + 1);
    }
    return names;
}

bool ValidKeyName(std::string_view name)
{
    return !name.empty() && std::none_of(name.begin(), name.end(), [](char c) {
        return c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
}

bool ValidKeyPath(std::string_view path)
{
    const auto names = Split(path);
    return std::all_of(names.begin(), names.end(), ValidKeyName);
}

} // namespace zelvora::platform::reg_names
