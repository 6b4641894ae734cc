/*
 * Tests the uploader against a provider simulator that the whole suite shares, and tests the
 * media-kind mapping, the progress percentage and the error log on their own. Each UploaderTest
 * writes its sample files into a fresh temporary folder, which is also where error.log is
 * expected. It starts an upload with a RecordingCallback, waits for the finished report, then
 * joins the thread before it inspects what the simulator recorded. The helpers turn recorded
 * AdvanceUpLoadFile requests back into (beginPos, piece length) pairs, so piece boundaries can be
 * checked exactly.
 */
#include "sender/logic/error_log.h"
#include "sender/logic/send_texts.h"
#include "sender/logic/tests/fakes.h"
#include "sender/logic/tests/sim_fixture.h"
#include "sender/logic/uploader.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace zelvora::sender {
namespace {

using test::RecordingCallback;
using webservice::MediaStyle;
using zelvora::test::MakeTempDir;
using zelvora::test::ProviderSimProcess;
using zelvora::test::ReadFile;
using zelvora::test::WriteFile;

// Deterministic content for a sample file. The i/251 term shifts the i*7 pattern every 251 bytes,
// so pieces sent at the wrong offset do not line up with the right bytes. For example, byte 251 is
// (1757 + 1) & 0xff = 222.
std::string Bytes(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
    return bytes;
}

// The text of <name>...</name> in a recorded request.
std::string Element(const std::string& request, const std::string& name)
{
    // Only the first occurrence of the tag counts. An absent element gives "(none)", which differs
    // from the "" of an element that is present but empty.
    const auto open = request.find("<" + name + ">");
    if (open == std::string::npos)
        return "(none)";
    // The +2 skips the '<' and '>' of the opening tag. For "ID" found at k, the text starts at k +
    // 4.
    const auto start = open + name.size() + 2;
    return request.substr(start, request.find("</" + name + ">", start) - start);
}

// Decoded byte count of base64 text that has no line breaks. For example, 452 bytes encode to 604
// characters with one '=', so 604 / 4 * 3 - 1 = 452.
size_t Base64Length(const std::string& text)
{
    size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '='; ++it)
        ++padding;
    return text.size() / 4 * 3 - padding;
}

// beginPos and piece length of every AdvanceUpLoadFile request, in order.
std::vector<std::pair<int, size_t>> PiecesSent(const ProviderSimProcess& sim)
{
    std::vector<std::pair<int, size_t>> pieces;
    // Request indexes are consecutive, so the first index without a recorded request ends the
    // list.
    for (int i = 0;; ++i) {
        const auto request = sim.RequestBytes(i, "AdvanceUpLoadFile");
        if (!request)
            break;
        pieces.emplace_back(
            std::stoi(Element(*request, "beginPos")), Base64Length(Element(*request, "szContent")));
    }
    return pieces;
}

// Adds a fresh temporary folder per test to the simulator reset done by SimulatorTest.
class UploaderTest : public test::SimulatorTest {
protected:
    void SetUp() override
    {
        SimulatorTest::SetUp();
        m_dir = MakeTempDir("upload");
    }

    std::string Sample(const std::string& name, size_t size)
    {
        const auto path = m_dir / name;
        WriteFile(path, Bytes(size));
        return path.string();
    }

    // The empty first member and m_dir as the folder where ErrorLog and ErrorMessage look for
    // error.log.
    UploaderOptions Options() const { return { {}, m_dir }; }

    UploadJob Job(const std::string& path, int32_t pieceSize = 1024) const
    {
        // The sender and password are checked against what the simulator records. The default
        // piece size of 1024 is what the expected piece lists assume.
        return { s_sim->EndpointUrl(), "13800000000", "123456", path, pieceSize };
    }

    std::string ErrorLog() const
    {
        const auto path = m_dir / "error.log";
        return std::filesystem::exists(path) ? ReadFile(path) : std::string();
    }

    // The message of the error log's record.
    std::string ErrorMessage() const { return ErrorLog().c_str(); }

    std::filesystem::path m_dir;
};

TEST(UploadMediaKind, FollowsTheLoweredExtension)
{
    // Only the text after the last dot of the whole path counts, case-insensitively. A dot inside
    // a directory name or before a second extension gives TEXT, as do extensions missing from the
    // table, such as .avi and .bmp.
    const std::pair<std::string, MediaStyle> cases[] = {
        { "/tmp/picture.JPG", MediaStyle::JPEG },
        { "/tmp/a.jpeg", MediaStyle::JPEG },
        { "/tmp/a.gif", MediaStyle::GIF },
        { "/tmp/a.Png", MediaStyle::PNG },
        { "/tmp/ring.amr", MediaStyle::ARM },
        { "/tmp/a.mp3", MediaStyle::MP3 },
        { "/tmp/a.mid", MediaStyle::MID },
        { "/tmp/a.wma", MediaStyle::WMA },
        { "/tmp/clip.3gp", MediaStyle::TGP },
        { "/tmp/clip.avi", MediaStyle::TEXT },
        { "/tmp/a.bmp", MediaStyle::TEXT },
        { "/tmp/noextension", MediaStyle::TEXT },
        { "/tmp/dir.jpg/file", MediaStyle::TEXT },
        { "/tmp/a.jpg.txt", MediaStyle::TEXT },
    };
    for (const auto& [path, style] : cases)
        EXPECT_EQ(MediaStyleOfFile(path), style) << path;
}

TEST(UploadProgress, IsTheWholePartOfThePercentage)
{
    // The percentage is truncated, not rounded: 2048 / 2500 is 81.92, which gives 81. A sent count
    // past the total, or a total of zero, gives 100.
    const struct {
        int64_t sent, total;
        int percent;
    } cases[] = { { 1024, 2500, 40 }, { 2048, 2500, 81 }, { 2500, 2500, 100 }, { 1, 3, 33 }, { 2, 3, 66 },
        { 2999, 3000, 99 }, { 3001, 3000, 100 }, { 5, 0, 100 } };
    for (const auto& c : cases)
        EXPECT_EQ(UploadProgress(c.sent, c.total), c.percent) << c.sent << "/" << c.total;
}

// 2500 bytes in 1024-byte pieces is 1024 + 1024 + 452, so progress is reported at 1024, 2048 and
// 2500 of 2500: 40, 81 and 100. The ID report comes after the first answer, and the first answer
// is the one that supplies the ID.
TEST_F(UploaderTest, SendsThePiecesOfTheFileAndReportsProgress)
{
    const std::string content = Bytes(2500);
    const std::string path = Sample("picture.JPG", 2500);
    RecordingCallback callback;
    Uploader uploader(Options());
    uploader.StartUpload(Job(path), callback);
    ASSERT_TRUE(callback.WaitFinished());
    uploader.Join();

    const auto uploads = s_sim->Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    const std::string id = uploads[0].id;
    EXPECT_EQ(callback.Events(),
        (std::vector<std::string> { "status:开始上传文件", "id:" + id, "progress:40", "progress:81",
            "progress:100", "status:上传结束", "finished:1" }));
    EXPECT_EQ(uploads[0].style, "JPEG");
    EXPECT_EQ(uploads[0].sender, "13800000000");
    EXPECT_EQ(uploads[0].password, "123456");
    EXPECT_EQ(s_sim->UploadedFile(id), content);
    EXPECT_EQ(PiecesSent(*s_sim),
        (std::vector<std::pair<int, size_t>> { { 0, 1024 }, { 1024, 1024 }, { 2048, 452 } }));
    const auto first = s_sim->RequestBytes(0, "AdvanceUpLoadFile");
    ASSERT_TRUE(first);
    // Element returns "(none)" when the tag is absent, so "" here proves the ID element was sent
    // but empty.
    EXPECT_EQ(Element(*first, "ID"), "") << "the first piece carries an empty identifier, not a null one";
    // The third piece must carry the ID the service returned for the first piece.
    EXPECT_EQ(Element(*s_sim->RequestBytes(2, "AdvanceUpLoadFile"), "ID"), id);
    EXPECT_TRUE(ErrorLog().empty());
}

// The piece size is clamped to the 65536-byte buffer. A size of 0 or below reads nothing, which
// SendFile treats as the end of the file: success with no piece sent. For 200000 bytes in
// 65536-byte pieces: 3 * 65536 + 3392.
TEST_F(UploaderTest, KeepsPiecesWithinTheBuffer)
{
    const struct {
        const char* what;
        size_t fileSize;
        int32_t pieceSize;
        std::vector<std::pair<int, size_t>> pieces;
    } cases[] = {
        { "empty file", 0, 1024, {} },
        { "piece size 0", 2500, 0, {} },
        { "negative piece size", 2500, -5, {} },
        { "one byte", 1, 1024, { { 0, 1 } } },
        { "exactly one piece", 1024, 1024, { { 0, 1024 } } },
        { "SendLen beyond the buffer", 200000, 100000,
            { { 0, 65536 }, { 65536, 65536 }, { 131072, 65536 }, { 196608, 3392 } } },
        { "SendLen at the buffer", 65537, 65536, { { 0, 65536 }, { 65536, 1 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture resets the simulator only once per test, so each case resets it again to see
        // only its own uploads.
        ASSERT_TRUE(s_sim->Reset());
        RecordingCallback callback;
        Uploader uploader(Options());
        uploader.StartUpload(Job(Sample("ring.amr", c.fileSize), c.pieceSize), callback);
        ASSERT_TRUE(callback.WaitFinished());
        uploader.Join();
        EXPECT_EQ(callback.Events().back(), "finished:1");
        EXPECT_EQ(PiecesSent(*s_sim), c.pieces);
        if (c.pieces.empty()) {
            EXPECT_EQ(callback.Events(),
                (std::vector<std::string> { "status:开始上传文件", "status:上传结束", "finished:1" }));
        } else {
            ASSERT_EQ(s_sim->Uploads().size(), 1u);
            EXPECT_EQ(s_sim->UploadedFile(s_sim->Uploads()[0].id), Bytes(c.fileSize));
            EXPECT_EQ(s_sim->Uploads()[0].style, "ARM");
        }
    }
}

// Each unreadable path fails before any service call. The start status is never reported, and the
// error log holds exactly one record.
TEST_F(UploaderTest, FailsOnFilesItCannotReadAndLogsWhy)
{
    const auto fifo = m_dir / "pipe.jpg";
    // The FIFO has no writer. OpenForReading opens it with O_NONBLOCK, so the open returns and
    // fstat then rejects it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        { (m_dir / "missing.jpg").string(), "missing.jpg" }, { m_dir.string(), "not a regular file" },
        { fifo.string(), "not a regular file" }, // must not block waiting for a writer
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path);
        RecordingCallback callback;
        Uploader uploader(Options());
        uploader.StartUpload(Job(path), callback);
        ASSERT_TRUE(callback.WaitFinished());
        uploader.Join();
        EXPECT_EQ(callback.Events(), (std::vector<std::string> { "status:上传结束", "finished:0" }));
        EXPECT_NE(ErrorMessage().find(reason), std::string::npos) << ErrorMessage();
        EXPECT_EQ(ErrorLog().size(), kErrorLogRecordSize);
    }
    EXPECT_TRUE(s_sim->Calls().empty());
}

TEST_F(UploaderTest, ARefusedPieceEndsTheUploadInFailure)
{
    // The simulator refuses every AdvanceUpLoadFile call. The first piece is sent and refused, so
    // no ID or progress is reported.
    ASSERT_TRUE(s_sim->Control(R"({"refuse":["AdvanceUpLoadFile"]})"));
    RecordingCallback callback;
    Uploader uploader(Options());
    uploader.StartUpload(Job(Sample("a.gif", 2500)), callback);
    ASSERT_TRUE(callback.WaitFinished());
    uploader.Join();
    EXPECT_EQ(callback.Events(),
        (std::vector<std::string> { "status:开始上传文件", "status:上传结束", "finished:0" }));
    EXPECT_EQ(PiecesSent(*s_sim).size(), 1u);
    // rfind(..., 0) == 0 is a prefix test; the service's own message may follow the prefix.
    EXPECT_EQ(ErrorMessage().rfind("the service refused the piece at beginPos 0", 0), 0u) << ErrorMessage();
}

TEST_F(UploaderTest, AConnectionClosedMidAnswerEndsTheUploadInFailure)
{
    // The events expected below show the first piece answered and the second one failed, so the
    // logged failure names beginPos 1024.
    ASSERT_TRUE(
        s_sim->Control(R"({"fault":"close_mid_body","fault_ops":["AdvanceUpLoadFile"],"fault_after":1})"));
    RecordingCallback callback;
    Uploader uploader(Options());
    uploader.StartUpload(Job(Sample("a.png", 2500)), callback);
    ASSERT_TRUE(callback.WaitFinished());
    uploader.Join();
    const auto events = callback.Events();
    // The five events are: start status, ID, progress 40, end status, finished.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[1].rfind("id:", 0), 0u);
    EXPECT_EQ(events[2], "progress:40");
    EXPECT_EQ(events[4], "finished:0");
    EXPECT_EQ(ErrorMessage().rfind("AdvanceUpLoadFile failed at beginPos 1024: ", 0), 0u) << ErrorMessage();
}

// An exception from makeService is thrown before SendFile reports the start. Run catches it,
// reports the failed status and logs what() as the whole message.
TEST_F(UploaderTest, AnExceptionIsCaughtReportedAndLogged)
{
    UploaderOptions options = Options();
    options.makeService
        = []() -> std::unique_ptr<webservice::MMSService> { throw std::runtime_error("no client today"); };
    RecordingCallback callback;
    Uploader uploader(options);
    uploader.StartUpload(Job(Sample("a.jpg", 10)), callback);
    ASSERT_TRUE(callback.WaitFinished());
    uploader.Join();
    EXPECT_EQ(
        callback.Events(), (std::vector<std::string> { "status:上传失败", "status:上传结束", "finished:0" }));
    EXPECT_EQ(ErrorMessage(), "no client today");
}

// The service holds back each piece's answer for 1500 ms. A stop sent while the first piece is
// waiting lets that piece finish and report 40. The next piece is read but not sent, and the stop
// leaves no failure text, so nothing is logged.
TEST_F(UploaderTest, StopWhileAPieceIsInFlightLetsThatPieceFinish)
{
    ASSERT_TRUE(s_sim->Control(R"({"delay_ms":1500,"delay_ops":["AdvanceUpLoadFile"]})"));
    RecordingCallback callback;
    // Atomic because the callback writes it on the upload thread while the test thread reads it.
    std::atomic<bool> doneBeforeFinalReports { true };
    Uploader uploader(Options());
    callback.onEvent = [&](const std::string& event) {
        // Checks that Run sets done before it sends its final two reports, so StopAndWait returns
        // before they arrive.
        if (event == "status:上传结束" || event.rfind("finished:", 0) == 0)
            doneBeforeFinalReports = doneBeforeFinalReports && uploader.IsDone();
    };
    uploader.StartUpload(Job(Sample("a.jpg", 2500)), callback);
    // Wait until the first piece has reached the service, which holds its answer back.
    const auto deadline = std::chrono::steady_clock::now() + test::kDeadline;
    // A request is recorded as soon as it arrives, before its delayed answer. An entry here means
    // the first piece is in flight.
    while (PiecesSent(*s_sim).empty()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    uploader.StopAndWait();
    EXPECT_TRUE(uploader.IsDone());
    ASSERT_TRUE(callback.WaitFinished());
    uploader.Join();

    EXPECT_EQ(callback.Progress(), std::vector<int> { 40 });
    EXPECT_EQ(callback.Events().back(), "finished:0");
    EXPECT_EQ(PiecesSent(*s_sim), (std::vector<std::pair<int, size_t>> { { 0, 1024 } }));
    ASSERT_EQ(s_sim->Uploads().size(), 1u);
    // The service kept the piece that was in flight when the stop came.
    EXPECT_EQ(s_sim->Uploads()[0].size, 1024u);
    EXPECT_TRUE(doneBeforeFinalReports);
    EXPECT_TRUE(ErrorLog().empty()) << "a stop is the user's choice, not a failure";
}

// No upload was started, so m_started is false and StopAndWait returns without waiting on m_done,
// which no thread would set.
TEST_F(UploaderTest, StopAndWaitWithoutAnUploadReturnsAtOnce)
{
    Uploader uploader(Options());
    uploader.StopAndWait();
    SUCCEED();
}

TEST_F(UploaderTest, DestroyingTheUploaderStopsAndWaitsForItsThread)
{
    // With 300 ms per piece, a 5000-byte file is still being sent when the uploader leaves scope.
    // The destructor stops it and joins the thread.
    ASSERT_TRUE(s_sim->Control(R"({"delay_ms":300,"delay_ops":["AdvanceUpLoadFile"]})"));
    RecordingCallback callback;
    {
        Uploader uploader(Options());
        uploader.StartUpload(Job(Sample("a.jpg", 5000)), callback);
    }
    // The thread has ended: its final report is already there.
    EXPECT_EQ(callback.Events().back(), "finished:0");
}

// StartUpload joins the previous thread and resets both events, so one uploader can run uploads
// one after another.
TEST_F(UploaderTest, RunsOneUploadAfterAnother)
{
    Uploader uploader(Options());
    for (int round = 0; round < 2; ++round) {
        RecordingCallback callback;
        uploader.StartUpload(Job(Sample("a.mid", 1500)), callback);
        ASSERT_TRUE(callback.WaitFinished());
        uploader.Join();
        EXPECT_EQ(callback.Events().back(), "finished:1");
    }
    EXPECT_EQ(s_sim->Uploads().size(), 2u);
}

// The error log needs no simulator, so this fixture is a plain Test with its own temporary folder.
class ErrorLogTest : public ::testing::Test {
protected:
    std::filesystem::path m_dir = MakeTempDir("errorlog");
    std::filesystem::path Log() const { return m_dir / "error.log"; }
};

// Each write puts one NUL-padded 1024-byte record at offset 0. The second write replaces the
// first, and everything after "second" is NUL.
TEST_F(ErrorLogTest, WritesOneRecordOf1024BytesAtTheStart)
{
    ASSERT_TRUE(WriteErrorLog(m_dir, "first failure, rather long"));
    ASSERT_TRUE(WriteErrorLog(m_dir, "second"));
    const std::string log = ReadFile(Log());
    ASSERT_EQ(log.size(), kErrorLogRecordSize);
    EXPECT_EQ(std::string(log.c_str()), "second");
    EXPECT_EQ(log.find_first_not_of('\0', 6), std::string::npos) << "nothing of the first record is left";
}

// Bytes past the first record stay in place, because the file is overwritten, not truncated.
TEST_F(ErrorLogTest, NeverTruncatesTheFile)
{
    const std::string tail = "bytes beyond the record";
    WriteFile(Log(), std::string(kErrorLogRecordSize, 'x') + tail);
    ASSERT_TRUE(WriteErrorLog(m_dir, "failure"));
    const std::string log = ReadFile(Log());
    ASSERT_EQ(log.size(), kErrorLogRecordSize + tail.size());
    EXPECT_EQ(std::string(log.c_str()), "failure");
    EXPECT_EQ(log.substr(kErrorLogRecordSize), tail);
}

TEST_F(ErrorLogTest, CutsLongMessagesAtAWholeCharacter)
{
    // 1022 ASCII bytes and a three-byte character: only the ASCII part fits before the NUL.
    const std::string ascii(1022, 'a');
    // 1022 + 3 bytes would leave no room for the NUL within 1024, so the whole character is
    // dropped.
    ASSERT_TRUE(WriteErrorLog(m_dir, ascii + "上传"));
    std::string log = ReadFile(Log());
    ASSERT_EQ(log.size(), kErrorLogRecordSize);
    EXPECT_EQ(std::string(log.c_str()), ascii);
    // Plain ASCII is cut at 1023 bytes, leaving the last byte of the record for the NUL.
    ASSERT_TRUE(WriteErrorLog(m_dir, std::string(5000, 'b')));
    log = ReadFile(Log());
    EXPECT_EQ(std::string(log.c_str()), std::string(1023, 'b'));
    EXPECT_EQ(log[1023], '\0');
}

TEST_F(ErrorLogTest, DefaultsToTheCurrentDirectory)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(m_dir);
    const bool written = WriteErrorLog({}, "here");
    // The working directory is restored before any assertion, so a failed ASSERT cannot leave the
    // process in the temporary folder.
    std::filesystem::current_path(previous);
    ASSERT_TRUE(written);
    EXPECT_EQ(std::string(ReadFile(Log()).c_str()), "here");
}

} // namespace
} // namespace zelvora::sender
