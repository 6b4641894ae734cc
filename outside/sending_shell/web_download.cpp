/*
 * Derives the local file name for a download from the last path segment of a web address and puts
 * it in the given directory; a fallback name is used when no usable file name is left.
 */
#include "outside/sending_shell/web_download.h"

namespace zelvora::sending_shell {

namespace {

bool IsFileNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
        || c == '_';
}

} // namespace

std::string LocalFileFor(const std::string& url, const std::string& directory)
{
    std::string path = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = path.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = path.find('/', hostStart);
    std::string name = pathStart == std::string::npos ? "" : path.substr(path.rfind('/') + 1);
    for (char& c : name) {
        if (!IsFileNameByte(c))
            c = '_';
    }
    // A name made only of dots, such as "." or "..", would name a directory, so it becomes
    // "download" too.
    if (name.empty() || name.find_first_not_of('.') == std::string::npos)
        name = "download";
    return directory + name;
}

} // namespace zelvora::sending_shell
