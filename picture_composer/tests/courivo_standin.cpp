// A stand-in for the sending shell: records the arguments it was started with, one a line,
// into the file named by $TAVOLIN_TEST_ARGV_FILE (written under a temporary name first, so a
// test never reads half of it).

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    const char* target = std::getenv("TAVOLIN_TEST_ARGV_FILE");
    if (!target)
        return 1;
    const std::string temporary = std::string(target) + ".part";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return 1;
    for (int i = 1; i < argc; ++i)
        std::fprintf(file, "%s\n", argv[i]);
    std::fclose(file);
    return std::rename(temporary.c_str(), target) == 0 ? 0 : 1;
}
