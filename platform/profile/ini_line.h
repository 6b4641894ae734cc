#pragma once

// One line of an ini file as the profile functions see it. Reading and writing classify lines
// the same way, so a write finds exactly the section and key a read would.

#include <string_view>

namespace zelvora::platform::ini {

enum class LineKind { Blank, Comment, Section, Key, Other };

struct Line {
    LineKind kind { LineKind::Blank };
    std::string_view name; // section or key name, trimmed
    std::string_view value; // key value, trimmed, one pair of surrounding quotes removed
};

Line Classify(std::string_view line);
std::string_view Trim(std::string_view text);
bool EqualNames(std::string_view a, std::string_view b);

} // namespace zelvora::platform::ini
