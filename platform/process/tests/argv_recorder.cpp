// Started by the process tests. Writes to $ZELVORA_ARGV_FILE: its process id, its own program
// file and its open descriptors, one per line, then every argument followed by a zero byte.
// The file is renamed into place whole, so a reader never sees half of it.
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* out = std::getenv("ZELVORA_ARGV_FILE");
    if (!out)
        return 2;
    std::string text = std::to_string(getpid()) + "\n";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    text += std::string(self, length > 0 ? static_cast<size_t>(length) : 0) + "\n";
    if (DIR* fds = opendir("/proc/self/fd")) {
        const int own = dirfd(fds);
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] != '.' && std::atoi(entry->d_name) != own)
                text += std::string(entry->d_name) + " ";
        }
        closedir(fds);
    }
    text += "\n";
    for (int i = 0; i < argc; ++i)
        text += std::string(argv[i]) + '\0';
    const std::string temporary = std::string(out) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return 3;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    return std::rename(temporary.c_str(), out) == 0 ? 0 : 4;
}
