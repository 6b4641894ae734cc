/*
 * Tests the plain helpers behind sending and saving. They build the shell's command line, give the
 * fixed file locations in the temporary directory and apply the save path rule. They also scale a
 * source region into the output image and write JPEG files. The command-line cases compare exact
 * strings, and a second test splits each line again with platform::SplitCommandLine. That round
 * trip checks that quoting never changes the argument count or the values.
 */
#include "picture_composer/hand_off.h"
#include "picture_composer/tests/test_pictures.h"

#include "platform/process/process.h"
#include "platform/system/system.h"
#include "tests/support/test_env.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;

    TEST(SendCommandLine, FileQuotedIdAsItCame)
    {
        const struct {
            const char* file;
            const char* id;
            const char* line;
        } cases[] = {
            { "/tmp/zelvora.jpg", "1234", R"(Courivo.exe -f "/tmp/zelvora.jpg" -c 1234)" },
            { "/tmp/zelvora.jpg", "", R"(Courivo.exe -f "/tmp/zelvora.jpg")" },
            { "/tmp/my dir/zelvora.jpg", "7", R"(Courivo.exe -f "/tmp/my dir/zelvora.jpg" -c 7)" },
            { "/tmp/zelvora.jpg", "a\\b", R"(Courivo.exe -f "/tmp/zelvora.jpg" -c a\b)" },
            // An id that would add arguments or open a quote stays one argument.
            { "/tmp/zelvora.jpg", "12\t-f", "Courivo.exe -f \"/tmp/zelvora.jpg\" -c \"12\t-f\"" },
            { "/tmp/zelvora.jpg", R"(1" -f "/etc/passwd)",
                R"(Courivo.exe -f "/tmp/zelvora.jpg" -c "1\" -f \"/etc/passwd")" },
            { "/tmp/zelvora.jpg", R"(9\")", R"(Courivo.exe -f "/tmp/zelvora.jpg" -c "9\\\"")" },
            // A temporary directory with a quote in its name cannot end the file argument early.
            { "/tmp/a\"b/zelvora.jpg", "1", R"(Courivo.exe -f "/tmp/a\"b/zelvora.jpg" -c 1)" },
        };
        // In these cases the file is always quoted and a plain id goes bare after -c; an empty id
        // drops -c altogether. A lone backslash is left alone, while a backslash before a quote is
        // doubled and the quote escaped, so 9\" becomes "9\\\"".
        for (const auto& c : cases)
            EXPECT_EQ(SendCommandLine(c.file, c.id), c.line) << c.id;
    }

    // Whatever the id and the temporary directory hold, the sending shell gets exactly four
    // arguments, the last two unchanged.
    TEST(SendCommandLine, SplitsIntoExactlyTheFileAndTheId)
    {
        // The ids cover spaces, tabs, embedded quotes, a trailing backslash, an id that looks like
        // an option and non-ASCII text; the empty id is left out because it drops -c.
        const char* ids[]
            = { "1234", "12 34", "1\" -f \"/etc/passwd", "a\tb", "\\\"", "x\\", "\"\"", "-c", "中文" };
        // The file paths hold a space and a quote, and backslashes including one just before a
        // slash.
        const char* files[]
            = { "/tmp/zelvora.jpg", "/tmp/a b\"c/zelvora.jpg", "/tmp/back\\slash\\/zelvora.jpg" };
        for (const char* file : files) {
            for (const char* id : ids) {
                EXPECT_EQ(platform::SplitCommandLine(SendCommandLine(file, id)),
                    (std::vector<std::string> { "Courivo.exe", "-f", file, "-c", id }))
                    << SendCommandLine(file, id);
            }
        }
    }

    TEST(SendFiles, LieInTheTemporaryDirectory)
    {
        const std::string temp = platform::TempDirectory();
        // The names are appended straight to TempDirectory, so its result ends with a separator.
        EXPECT_EQ(SendFilePath(), temp + "zelvora.jpg");
        EXPECT_EQ(CaptureFilePath(123456), temp + "123456zelvora.jpg");
        // A negative number keeps its minus sign in front of the name.
        EXPECT_EQ(CaptureFilePath(-5), temp + "-5zelvora.jpg");
    }

    TEST(SaveTargetPath, AppendsJpgOnlyWithoutExtension)
    {
        const struct {
            const char* chosen;
            const char* target;
        } cases[] = {
            { "/home/me/picture", "/home/me/picture.jpg" },
            { "/home/me/picture.png", "/home/me/picture.png" },
            { "/home/me/picture.JPG", "/home/me/picture.JPG" },
            { "/home/me.d/picture", "/home/me.d/picture.jpg" },
            { "/home/me/picture.", "/home/me/picture..jpg" },
        };
        // An extension in any letter case is kept, and a dot in a directory name does not count; a
        // name ending in a bare dot is treated as having none, giving picture..jpg.
        for (const auto& c : cases)
            EXPECT_EQ(SaveTargetPath(c.chosen), c.target);
    }

    TEST(RenderOutput, StretchesTheSourceRegionToTheOutputSize)
    {
        const QImage picture = test::QuadrantPicture(200, 100);
        // The bottom-right quadrant alone, stretched from 100 x 50 to 128 x 160.
        const QImage output = RenderOutput(picture, { 100, 50, 100, 50 }, { 128, 160 });
        ASSERT_EQ(output.size(), QSize(128, 160));
        // The corners and the centre are all checked, so no neighbouring quadrant may bleed into
        // the stretched edges.
        for (QPoint p : { QPoint(0, 0), QPoint(127, 0), QPoint(64, 80), QPoint(0, 159), QPoint(127, 159) })
            EXPECT_EQ(output.pixel(p), QColor(Qt::yellow).rgb()) << p.x() << "," << p.y();
    }

    TEST(RenderOutput, EmptySourceLeavesTheOutputBlank)
    {
        // A source region of zero width still gives an output of the requested size, left fully
        // transparent.
        const QImage output = RenderOutput(test::QuadrantPicture(10, 10), { 0, 0, 0, 5 }, { 20, 20 });
        ASSERT_EQ(output.size(), QSize(20, 20));
        EXPECT_EQ(qAlpha(output.pixel(10, 10)), 0);
    }

    TEST(WriteJpeg, WritesAJpegOfTheImageSize)
    {
        const fs::path path = zelvora::test::MakeTempDir("jpeg") / "zelvora.jpg";
        ASSERT_TRUE(WriteJpeg(test::QuadrantPicture(240, 320), path.string()));
        QImageReader reader(QString::fromStdString(path.string()));
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.size(), QSize(240, 320));
    }

    TEST(WriteJpeg, FailureLeavesNoStaleFile)
    {
        const fs::path path = zelvora::test::MakeTempDir("stale") / "zelvora.jpg";
        // A valid JPEG is written first so that the failing call has a file to leave behind.
        ASSERT_TRUE(WriteJpeg(test::QuadrantPicture(20, 20), path.string()));
        EXPECT_FALSE(WriteJpeg(QImage(), path.string()));
        // Writing a null image fails, and the JPEG written just before is removed.
        EXPECT_FALSE(fs::exists(path));
    }

} // namespace
} // namespace zelvora::picture_composer
