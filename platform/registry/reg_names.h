#pragma once

// Key and value names of the store: compared without regard to ASCII case, as Windows does.

#include <string_view>
#include <vector>

namespace zelvora::platform::reg_names {

bool Equal(std::string_view a, std::string_view b);
// The key names of a backslash-separated path, empty names skipped.
std::vector<std::string_view> Split(std::string_view path);
// A key name the text form can hold: not empty, no backslash, no control byte.
bool ValidKeyName(std::string_view name);
// Every name of the path valid ("" names the root itself and is valid too).
bool ValidKeyPath(std::string_view path);

} // namespace zelvora::platform::reg_names
