#include "platform/process/process.h"

namespace zelvora::platform {

namespace {

// Space and tab separate arguments, as on Windows. Line breaks outside quotes count as well:
// the browser toolbar ends its command line with a line feed that must not stick to the
// address it hands over.
bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The program token has simpler rules: quotes only switch quoting on and off, and backslashes
// are always literal (a quoted folder may end in one).
size_t TakeProgram(std::string_view text, std::string& program)
{
    bool quoted = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && IsSeparator(c))
            break;
        program += c;
    }
    return i;
}

// One argument by the C runtime's rules; returns where it ended.
size_t TakeArgument(std::string_view text, size_t i, std::string& argument)
{
    bool quoted = false;
    while (i < text.size()) {
        size_t backslashes = 0;
        while (i < text.size() && text[i] == '\\') {
            ++backslashes;
            ++i;
        }
        if (i < text.size() && text[i] == '"') {
            argument.append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                argument += '"'; // an escaped quote
            } else if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                argument += '"'; // "" inside quotes
                ++i;
            } else {
                quoted = !quoted;
            }
            ++i;
            continue;
        }
        argument.append(backslashes, '\\');
        if (i >= text.size() || (!quoted && IsSeparator(text[i])))
            break;
        argument += text[i++];
    }
    return i;
}

} // namespace

std::vector<std::string> SplitCommandLine(std::string_view commandLine)
{
    // The command line is a C string on Windows: a NUL ends it.
    commandLine = commandLine.substr(0, commandLine.find('\0'));
    std::vector<std::string> argv;
    size_t i = 0;
    while (i < commandLine.size() && IsSeparator(commandLine[i]))
        ++i;
    if (i == commandLine.size())
        return argv;
    std::string program;
    i += TakeProgram(commandLine.substr(i), program);
    argv.push_back(std::move(program));
    for (;;) {
        while (i < commandLine.size() && IsSeparator(commandLine[i]))
            ++i;
        if (i == commandLine.size())
            return argv;
        std::string argument;
        i = TakeArgument(commandLine, i, argument);
        argv.push_back(std::move(argument));
    }
}

} // namespace zelvora::platform
