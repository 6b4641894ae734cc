#pragma once

// The command lines the sending shell is started with:
//
//     Courivo -f "/tmp/zelvora.jpg" -c 12     a file and the cooperation id (the composers)
//     Courivo -f "/tmp/zelvora.jpg"           a file alone
//     "/opt/zelvora/Courivo" http://host/a.jpg<LF>
//                                             a web address (the browser toolbar); it arrives
//                                             as one argument ending in a line feed
//
// A lone argument that is not a web address is taken as a file. The text after -f may itself
// be a web address. Surrounding blanks and line breaks are no part of a name or an address.

#include <optional>
#include <string>
#include <vector>

namespace zelvora::sending_shell {

enum class SourceKind { File, WebAddress };

struct ShellArguments {
    SourceKind kind { SourceKind::File };
    std::string source; // the file path or the web address
    std::optional<std::string> cooperationId; // the text after -c
};

// argv without the program name. nullopt: no source, an option without its value, an
// unknown option or more than one source.
std::optional<ShellArguments> ParseShellArguments(const std::vector<std::string>& args);

// http://, https:// or ftp:// at the start, in any case.
bool IsWebAddress(const std::string& text);

} // namespace zelvora::sending_shell
