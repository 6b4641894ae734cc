/*
 * Parses the shell's argv into one source and an optional cooperation id, trimming blanks and line
 * breaks from every value, then classifies the source as a web address or a file by its scheme.
 */
#include "outside/sending_shell/shell_arguments.h"

#include "platform/system/ascii.h"

namespace zelvora::sending_shell {

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string Clean(const std::string& text) { return std::string(platform::ascii::Trim(text, kBlanks)); }

} // namespace

bool IsWebAddress(const std::string& text)
{
    for (std::string_view scheme : { "http://", "https://", "ftp://" }) {
        if (text.size() > scheme.size() && platform::ascii::EqualNoCase(std::string_view(text).substr(0, scheme.size()), scheme))
            return true;
    }
    return false;
}

std::optional<ShellArguments> ParseShellArguments(const std::vector<std::string>& args)
{
    ShellArguments parsed;
    bool haveSource = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool takesValue = arg == "-f" || arg == "-c";
        if (takesValue && i + 1 >= args.size())
            return std::nullopt;
        if (arg == "-c") {
            if (parsed.cooperationId)
                return std::nullopt;
            parsed.cooperationId = Clean(args[++i]);
            continue;
        }
        std::string value = arg == "-f" ? Clean(args[++i]) : Clean(arg);
        // A blank positional argument is skipped, but -f with a blank value is refused below.
        if (value.empty() && arg != "-f")
            continue; // a line feed on its own after the address
        // An unflagged argument starting with '-' is an unknown option; after -f such a value is
        // accepted as a name.
        if (haveSource || value.empty() || (arg != "-f" && value[0] == '-'))
            return std::nullopt;
        parsed.source = value;
        haveSource = true;
    }
    if (!haveSource)
        return std::nullopt;
    parsed.kind = IsWebAddress(parsed.source) ? SourceKind::WebAddress : SourceKind::File;
    return parsed;
}

} // namespace zelvora::sending_shell
