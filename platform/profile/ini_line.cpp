/*
 * Classifies one ini line after trimming blanks. The result is blank when nothing is left, a
 * comment after ';', a section when it starts with '[' and has a ']', a key when it has '=', and
 * other otherwise. Returned names and values are views into the given text, so that text must
 * outlive them.
 */
#include "platform/profile/ini_line.h"

#include "platform/system/ascii.h"

namespace zelvora::platform::ini {

std::string_view Trim(std::string_view text) { return ascii::Trim(text, " \t\r\f\v"); }

bool EqualNames(std::string_view a, std::string_view b) { return ascii::EqualNoCase(a, b); }

Line Classify(std::string_view text)
{
    text = Trim(text);
    if (text.empty())
        return {};
    if (text.front() == ';')
        return { LineKind::Comment, {}, {} };
    if (text.front() == '[') {
        // The last ']' closes the name, so "[a]b]" gives "a]b" and text after it is ignored.
        const auto close = text.rfind(']');
        if (close == std::string_view::npos)
            return { LineKind::Other, {}, {} };
        return { LineKind::Section, Trim(text.substr(1, close - 1)), {} };
    }
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return { LineKind::Other, {}, {} };
    auto value = Trim(text.substr(equals + 1));
    // GetPrivateProfileString drops quotes around the whole value.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return { LineKind::Key, Trim(text.substr(0, equals)), value };
}

} // namespace zelvora::platform::ini
