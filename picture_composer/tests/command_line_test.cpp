#include "picture_composer/command_line.h"

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    struct CommandLineCase {
        std::vector<std::string> args;
        std::string cooperationId;
        std::string startFile;
    };

    TEST(CommandLine, ReadsFileAndIdInEitherOrder)
    {
        const CommandLineCase cases[] = {
            // The launcher's form.
            { { "-f", "/home/me/My Pictures/a b.jpg", "-c", "1234" }, "1234",
                "/home/me/My Pictures/a b.jpg" },
            { { "-c", "1234", "-f", "/tmp/a.jpg" }, "1234", "/tmp/a.jpg" },
            { { "-f", "/tmp/a.jpg" }, "", "/tmp/a.jpg" },
            { { "-c", "1234" }, "1234", "" },
            // The desktop's form: the whole command line is the picture.
            { { "/home/me/My Pictures/a.png" }, "", "/home/me/My Pictures/a.png" },
            { { "/home/me/My", "Pictures/a.png" }, "", "/home/me/My Pictures/a.png" },
            { { "\"/tmp/a.png\"" }, "", "/tmp/a.png" },
            { {}, "", "" },
            // A stray word after the id is ignored; the id itself ends at its first space.
            { { "-c", "12", "34", "-f", "/tmp/a.jpg" }, "12", "/tmp/a.jpg" },
            { { "-c", "12 34" }, "12", "" },
            // A folder named like an option is part of the file, not an option.
            { { "-f", "/home/me/my-c files/a.jpg" }, "", "/home/me/my-c files/a.jpg" },
            { { "-f", "\"\"/tmp/q.jpg\"" }, "", "/tmp/q.jpg" },
            { { "-f", "\"\"" }, "", "" },
            // Options without their value.
            { { "-c" }, "", "" },
            { { "-f" }, "", "" },
            { { "-f", "/tmp/a.jpg", "-c" }, "", "/tmp/a.jpg" },
            // The first occurrence of an option wins.
            { { "-c", "1", "-c", "2" }, "1", "" },
        };
        for (const CommandLineCase& c : cases) {
            const StartValues values = ParseCommandLine(c.args);
            std::string shown;
            for (const std::string& a : c.args)
                shown += "[" + a + "]";
            EXPECT_EQ(values.cooperationId, c.cooperationId) << shown;
            EXPECT_EQ(values.startFile, c.startFile) << shown;
        }
    }

} // namespace
} // namespace zelvora::picture_composer
