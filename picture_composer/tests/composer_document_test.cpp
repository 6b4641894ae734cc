/*
 * Tests ComposerDocument, which opens a picture and lays it out on its canvas, follows phone model
 * choices, renders the frame into a JPEG and starts the shell with it, and saves a copy of the
 * source file. RecordingLauncher records each command line instead of starting a process, and
 * fails when told to. Every picture is written fresh into a per-test temporary folder. A picture
 * must be open before model choice, send or save have any effect.
 */
#include "picture_composer/composer_document.h"
#include "picture_composer/hand_off.h"
#include "picture_composer/phone_list.h"
#include "picture_composer/tests/test_doubles.h"
#include "picture_composer/tests/test_pictures.h"

#include "platform/process/process.h"
#include "tests/support/test_env.h"
#include "webservice/text_encoding.h"

#include <QImageReader>

#include <gtest/gtest.h>

namespace zelvora::picture_composer {
namespace {

    namespace fs = std::filesystem;
    using zelvora::test::ReadFile;
    using zelvora::test::WriteFile;

    using test::Phone;
    using test::RecordingLauncher;

    PhoneList Phones()
    {
        // Two models of maker A have known screen sizes; model z of maker B has 0 × 0, which the
        // document treats as no known size.
        return PhoneList({ Phone("A", "x", 240, 320), Phone("A", "y", 176, 208), Phone("B", "z", 0, 0) });
    }

    class Document : public testing::Test {
    protected:
        // Writes a quadrant test picture in the given format into the test's folder and returns
        // its path.
        fs::path Picture(const char* name, const char* format, int width, int height)
        {
            const fs::path path = m_dir / name;
            test::SavePicture(test::QuadrantPicture(width, height), path, format);
            return path;
        }

        // Each fixture gets its own folder, so files from one test never reach another.
        fs::path m_dir { zelvora::test::MakeTempDir("document") };
        RecordingLauncher m_launcher;
    };

    TEST_F(Document, OpensAndLaysOutAPicture)
    {
        ComposerDocument document(m_launcher, "");
        const fs::path path = Picture("a.png", "png", 800, 600);
        ASSERT_TRUE(document.OpenPicture(path.string()));
        EXPECT_EQ(document.PicturePath(), path.string());
        // An 800 × 600 picture in the 400 × 275 area gives a scale of 600 × 100 / 275 = 218.
        EXPECT_EQ(document.Canvas().Scale(), 218);
        EXPECT_EQ(document.Canvas().CropRect(), (CRect { 158, 146, 286, 274 }));
    }

    TEST_F(Document, RefusedFileKeepsThePictureAndLayout)
    {
        ComposerDocument document(m_launcher, "");
        const fs::path good = Picture("a.png", "png", 800, 600);
        ASSERT_TRUE(document.OpenPicture(good.string()));
        document.Canvas().ButtonDown({ 200, 200 });
        document.Canvas().DragCrop(kMouseLeft, { 210, 200 });
        const CRect dragged = document.Canvas().CropRect();

        // The .ico extension is not in the accepted list, so this file is refused by its name even
        // though its content is PNG.
        const fs::path icon = Picture("photo.ico", "png", 10, 10);
        WriteFile(m_dir / "broken.jpg", "garbage");
        // These paths are refused by extension, by content, because the file does not exist, and
        // for having no '.' at all. Each refusal must leave the open picture, its path and the
        // dragged frame untouched.
        for (const fs::path& refused :
            { icon, m_dir / "broken.jpg", m_dir / "missing.png", m_dir / "noextension" }) {
            EXPECT_FALSE(document.OpenPicture(refused.string())) << refused;
            EXPECT_NE(document.LastOpenError(), PictureError::None);
            EXPECT_EQ(document.PicturePath(), good.string());
            EXPECT_EQ(document.Picture().size(), QSize(800, 600));
            EXPECT_EQ(document.Canvas().CropRect(), dragged);
        }
    }

    TEST_F(Document, ModelChoiceNeedsAPicture)
    {
        ComposerDocument document(m_launcher, "");
        const PhoneList phones = Phones();
        // With no picture open, this choice is dropped.
        document.ChooseModel(phones, "x");
        ASSERT_TRUE(document.OpenPicture(Picture("a.png", "png", 400, 275).string()));
        // The choice made without a picture was not remembered.
        EXPECT_EQ(document.Canvas().OutputSize(), (CSize { 128, 128 }));
        EXPECT_EQ(document.Canvas().CropRect().Width(), 128);

        document.ChooseModel(phones, "x");
        EXPECT_EQ(document.Canvas().OutputSize(), (CSize { 240, 320 }));
        // The 320-high frame is cut to the shown height of 275 and centred, so its left is 222 −
        // 120 = 102.
        EXPECT_EQ(document.Canvas().CropRect(), (CRect { 102, 73, 342, 348 }));
        document.ChooseModel(phones, "z"); // no size known: the start size
        EXPECT_EQ(document.Canvas().OutputSize(), (CSize { 128, 128 }));
        document.ChooseModel(phones, "y");
        document.ChooseModel(phones, "not in the list"); // size kept, frame centred again
        EXPECT_EQ(document.Canvas().OutputSize(), (CSize { 176, 208 }));
    }

    TEST_F(Document, SendRendersTheFrameAndStartsTheShell)
    {
        ComposerDocument document(m_launcher, "1234");
        // Without a picture, nothing is rendered and no process starts.
        EXPECT_EQ(document.Send(), SendStatus::NoPicture);
        EXPECT_TRUE(m_launcher.started.empty());

        ASSERT_TRUE(document.OpenPicture(Picture("a.png", "png", 400, 275).string()));
        document.ChooseModel(Phones(), "x");
        ASSERT_EQ(document.Send(), SendStatus::Started);
        ASSERT_EQ(m_launcher.started.size(), 1u);
        // The rendered file's path is quoted, and the cooperation id from the constructor follows
        // -c.
        EXPECT_EQ(m_launcher.started[0], "Courivo.exe -f \"" + SendFilePath() + "\" -c 1234");
        QImageReader reader(QString::fromStdString(SendFilePath()));
        EXPECT_EQ(reader.format(), "jpeg");
        // The frame is rendered at the chosen phone's screen size of 240 × 320.
        EXPECT_EQ(reader.size(), QSize(240, 320));

        // A second send overwrites the same file.
        document.ChooseModel(Phones(), "y");
        ASSERT_EQ(document.Send(), SendStatus::Started);
        EXPECT_EQ(m_launcher.started[1], m_launcher.started[0]);
        EXPECT_EQ(QImageReader(QString::fromStdString(SendFilePath())).size(), QSize(176, 208));
    }

    TEST_F(Document, SendWithoutIdEndsAfterTheFile)
    {
        ComposerDocument document(m_launcher, "");
        ASSERT_TRUE(document.OpenPicture(Picture("a.jpg", "jpeg", 100, 80).string()));
        ASSERT_EQ(document.Send(), SendStatus::Started);
        // With an empty id, the -c option is left out entirely.
        EXPECT_EQ(m_launcher.started.at(0), "Courivo.exe -f \"" + SendFilePath() + "\"");
        // A frame smaller than the phone screen is stretched to it.
        EXPECT_EQ(QImageReader(QString::fromStdString(SendFilePath())).size(), QSize(128, 128));
    }

    TEST_F(Document, SliverPictureStillSends)
    {
        ComposerDocument document(m_launcher, "");
        ASSERT_TRUE(document.OpenPicture(Picture("sliver.png", "png", 1, 10000).string()));
        // The frame is zero wide, so even its own column at x 222 hits no part. Send still renders
        // it at the output size.
        EXPECT_EQ(document.Canvas().HitTestCrop({ 222, 200 }), CropPart::None);
        ASSERT_EQ(document.Send(), SendStatus::Started);
        EXPECT_EQ(QImageReader(QString::fromStdString(SendFilePath())).size(), QSize(128, 128));
    }

    TEST_F(Document, ShellThatCannotStartIsReported)
    {
        ComposerDocument document(m_launcher, "");
        ASSERT_TRUE(document.OpenPicture(Picture("a.png", "png", 50, 50).string()));
        // Setting succeed to false makes the recorded start fail, and Send reports that instead of
        // Started.
        m_launcher.succeed = false;
        EXPECT_EQ(document.Send(), SendStatus::ShellNotStarted);
    }

    TEST_F(Document, SaveCopiesTheSourceFileByteForByte)
    {
        ComposerDocument document(m_launcher, "");
        EXPECT_EQ(document.Save((m_dir / "nothing").string()), SaveStatus::NoPicture);
        const fs::path source = Picture("source.png", "png", 800, 600);
        ASSERT_TRUE(document.OpenPicture(source.string()));
        // Dragging the frame plays no part in Save.
        document.Canvas().ButtonDown({ 200, 146 });
        document.Canvas().DragCrop(kMouseLeft, { 200, 180 });

        // A name without an extension gains .jpg, yet the file holds the PNG source's own bytes
        // rather than a re-encoding.
        EXPECT_EQ(document.Save((m_dir / "picture").string()), SaveStatus::Saved);
        EXPECT_EQ(ReadFile(m_dir / "picture.jpg"), ReadFile(source));
        EXPECT_EQ(document.Save((m_dir / "copy.png").string()), SaveStatus::Saved);
        EXPECT_EQ(ReadFile(m_dir / "copy.png"), ReadFile(source));
    }

    TEST_F(Document, SaveReplacesAConfirmedFileAndReportsFailures)
    {
        ComposerDocument document(m_launcher, "");
        const fs::path source = Picture("source.png", "png", 60, 60);
        ASSERT_TRUE(document.OpenPicture(source.string()));

        // The user confirmed replacing an existing file in the dialog.
        WriteFile(m_dir / "old.png", "older content");
        EXPECT_EQ(document.Save((m_dir / "old.png").string()), SaveStatus::Saved);
        EXPECT_EQ(ReadFile(m_dir / "old.png"), ReadFile(source));

        // The name the user confirmed did not exist; the one with ".jpg" appended does.
        WriteFile(m_dir / "other.jpg", "keep me");
        // The copy does not overwrite a file the user never confirmed, and it reports failure.
        EXPECT_EQ(document.Save((m_dir / "other").string()), SaveStatus::CopyFailed);
        EXPECT_EQ(ReadFile(m_dir / "other.jpg"), "keep me");

        // A target folder that does not exist makes the copy fail.
        EXPECT_EQ(document.Save((m_dir / "no such folder" / "a.png").string()), SaveStatus::CopyFailed);
        fs::remove(source);
        // With the source deleted nothing can be copied, and no target file is left behind.
        EXPECT_EQ(document.Save((m_dir / "gone.png").string()), SaveStatus::CopyFailed);
        EXPECT_FALSE(fs::exists(m_dir / "gone.png"));
    }

    TEST_F(Document, SaveOntoTheSourceItselfKeepsIt)
    {
        ComposerDocument document(m_launcher, "");
        const fs::path source = Picture("self.png", "png", 30, 30);
        const std::string bytes = ReadFile(source);
        ASSERT_TRUE(document.OpenPicture(source.string()));
        // Saving a file onto itself reports success and leaves its bytes as they were.
        EXPECT_EQ(document.Save(source.string()), SaveStatus::Saved);
        EXPECT_EQ(ReadFile(source), bytes);
    }

} // namespace
} // namespace zelvora::picture_composer
