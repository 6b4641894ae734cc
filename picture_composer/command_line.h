#pragma once

// The composer's own command line: "-f FILE" opens a picture, "-c ID" keeps the cooperation
// id, the two in either order; without either option the whole command line is the picture
// (the form the desktop uses to open a file with the program).

#include <string>
#include <vector>

namespace zelvora::picture_composer {

struct StartValues {
    // The text after -c up to its first space; handed on unchanged to the sending shell.
    std::string cooperationId;
    // The picture to open at start; empty for none.
    std::string startFile;
};

// args are the program's arguments without the program name.
StartValues ParseCommandLine(const std::vector<std::string>& args);

} // namespace zelvora::picture_composer
