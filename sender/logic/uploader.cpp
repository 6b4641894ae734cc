/*
 * Uploads a local file to the web service in pieces on a worker thread, reporting status, ID,
 * progress and outcome through an IUploadCallback and recording failures in the error log.
 * StartUpload joins any earlier thread, resets the stop and done events, and starts Run. Run
 * builds the service client, opens the file and calls SendFile. SendFile loops: read a piece,
 * check for a stop, send it with AdvanceUpLoadFile, take the ID from the first answer, report
 * progress. StopAndWait sets m_stop, which is checked only between pieces, and then waits for
 * m_done, which Run sets just before its final reports.
 */
#include "sender/logic/uploader.h"

#include "sender/logic/error_log.h"
#include "sender/logic/send_rules.h"
#include "sender/logic/send_texts.h"
#include "webservice/text_encoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <vector>

namespace zelvora::sender {

using webservice::MediaStyle;

namespace {

// beginPos is an int32 on the wire, so no piece may end past 2147483647.
constexpr int64_t kLargestPosition = std::numeric_limits<int32_t>::max();

// Opens a regular file for reading. O_NONBLOCK keeps a FIFO or device from blocking the open;
// it is cleared again once the file is known to be regular.
int OpenForReading(const std::string& path, std::string& failure)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        failure = "cannot open " + path + ": " + std::strerror(errno);
        return -1;
    }
    struct stat status { };
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        failure = "cannot upload " + path + ": not a regular file";
        close(fd);
        return -1;
    }
    // Back to blocking mode, so the reads in ReadPiece wait for data instead of failing with
    // EAGAIN.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Reads up to `size` bytes, fewer only at the end of the file.
bool ReadPiece(int fd, uint8_t* buffer, size_t size, size_t& got, std::string& failure)
{
    got = 0;
    while (got < size) {
        const ssize_t n = read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

// The length is taken once, before sending, for the progress percentage and the size limit. A file
// that changes later is caught by the per-piece check in SendFile.
bool MeasureFile(int fd, int64_t& length, std::string& failure)
{
    struct stat status { };
    if (fstat(fd, &status) != 0) {
        failure = std::string("cannot measure the file: ") + std::strerror(errno);
        return false;
    }
    length = status.st_size;
    // beginPos is a 32-bit number on the wire.
    if (length > kLargestPosition) {
        failure = "the file is too large to upload: " + std::to_string(length) + " bytes";
        return false;
    }
    return true;
}

// One AdvanceUpLoadFile call; false with the reason when it fails or is refused.
bool SendPiece(webservice::MMSService& service, const webservice::tagAdvanceUpFile& piece,
    webservice::tagResult& result, std::string& failure)
{
    // Shared by both messages, for example " at beginPos 1024: ". A call that fails adds the
    // transport error name, plus the fault string for a SOAP fault. A refused piece adds the
    // service's own message.
    const std::string at = " at beginPos " + std::to_string(piece.beginPos) + ": ";
    if (!service.AdvanceUpLoadFile(piece, result)) {
        failure = "AdvanceUpLoadFile failed" + at
            + std::string(webservice::SoapErrorName(service.GetLastError()));
        if (service.GetLastError() == webservice::SoapError::SoapFault)
            failure += ": " + webservice::Utf16ToUtf8(service.GetLastFault().faultstring);
        return false;
    }
    if (!result.bResult) {
        failure = "the service refused the piece" + at
            + webservice::Utf16ToUtf8(result.strMsg.value_or(std::u16string()));
        return false;
    }
    return true;
}

// A report from the thread's top level: a callback that throws must not end the process.
template <typename Report> void ReportQuietly(Report report)
{
    try {
        report();
    } catch (...) {
    }
}

} // namespace

// Only the last dot of the whole path is used, so "/tmp/dir.jpg/file" yields a tail that starts
// ".jpg/" and matches nothing. Any extension missing from the table maps to TEXT.
MediaStyle MediaStyleOfFile(std::string_view path)
{
    const auto dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return MediaStyle::TEXT;
    const std::string extension = LoweredTailFromLastDot(path.substr(dot));
    static constexpr std::pair<std::string_view, MediaStyle> kKinds[] = {
        { ".jpeg", MediaStyle::JPEG },
        { ".jpg", MediaStyle::JPEG },
        { ".gif", MediaStyle::GIF },
        { ".png", MediaStyle::PNG },
        { ".amr", MediaStyle::ARM }, // the service knows AMR files as ARM
        { ".mp3", MediaStyle::MP3 },
        { ".mid", MediaStyle::MID },
        { ".wma", MediaStyle::WMA },
        { ".3gp", MediaStyle::TGP },
    };
    for (const auto& [name, style] : kKinds) {
        if (extension == name)
            return style;
    }
    return MediaStyle::TEXT;
}

int UploadProgress(int64_t sent, int64_t total)
{
    // A file that grew while it was read would go past 100.
    if (total <= 0 || sent >= total)
        return 100;
    // The double is truncated toward zero, so 1024 / 2500 gives 40.96 and then 40. The max keeps a
    // negative sent count at 0.
    return std::max(0, static_cast<int>(static_cast<double>(sent) / static_cast<double>(total) * 100.0));
}

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    // Notified after the lock is released, so woken waiters do not block at once on the mutex.
    m_changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

bool ManualResetEvent::IsSet() const
{
    std::lock_guard lock(m_mutex);
    return m_set;
}

void ManualResetEvent::Wait() const
{
    std::unique_lock lock(m_mutex);
    // The predicate covers an event that is already set and spurious wake-ups.
    m_changed.wait(lock, [this] { return m_set; });
}

Uploader::Uploader(UploaderOptions options)
    : m_options(std::move(options))
{
}

// StopAndWait ends the upload early and Join waits for the final reports. A std::thread still
// joinable when destroyed would end the process.
Uploader::~Uploader()
{
    StopAndWait();
    Join();
}

void Uploader::StartUpload(const UploadJob& job, IUploadCallback& callback)
{
    // Assigning to a joinable std::thread ends the process, so any earlier upload is joined first.
    Join();
    // Both events are reset before the thread starts, so a StopAndWait for this upload waits on
    // this upload's done event. The callback is passed by pointer and must outlive the thread.
    m_stop.Reset();
    m_done.Reset();
    m_started = true;
    try {
        m_thread = std::thread(&Uploader::Run, this, job, &callback);
    } catch (const std::exception& error) {
        // No thread: the upload ends here, reported as the thread would have.
        WriteErrorLog(
            m_options.errorLogFolder, std::string("cannot start the upload thread: ") + error.what());
        // Set so that a later StopAndWait, with m_started already true, does not wait forever.
        m_done.Set();
        ReportQuietly([&] { callback.OnUploadStatus(std::string(texts::kUploadEnded)); });
        ReportQuietly([&] { callback.OnUploadFinished(false); });
    }
}

void Uploader::StopAndWait()
{
    // m_started stays true after the first upload. Later calls wait on m_done, which Run or the
    // catch in StartUpload sets.
    if (!m_started)
        return;
    m_stop.Set();
    // Returns once Run has set done; the final reports may still be running, so Join is needed
    // before the callback goes away.
    m_done.Wait();
}

void Uploader::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Uploader::Run(UploadJob job, IUploadCallback* callback)
{
    // A stop makes SendFile return false with failure still empty, so it is reported as
    // unsuccessful without writing a log record.
    bool success = false;
    std::string failure;
    int fd = -1;
    try {
        auto service
            = m_options.makeService ? m_options.makeService() : std::make_unique<webservice::MMSService>();
        if (!service)
            throw std::runtime_error("no web-service client for the upload");
        service->SetUrl(job.serviceUrl);
        fd = OpenForReading(LocalPathOf(job.filePath), failure);
        if (fd >= 0)
            success = SendFile(*service, job, *callback, fd, failure);
    } catch (const std::exception& error) {
        success = false;
        failure = error.what();
        // Also catches exceptions thrown by callbacks inside SendFile, which then end the upload
        // as failed.
        ReportQuietly([&] { callback->OnUploadStatus(std::string(texts::kUploadFailed)); });
    } catch (...) {
        success = false;
        failure = "unknown exception in the upload";
        ReportQuietly([&] { callback->OnUploadStatus(std::string(texts::kUploadFailed)); });
    }
    if (fd >= 0)
        close(fd);
    if (!success && !failure.empty())
        WriteErrorLog(m_options.errorLogFolder, failure);
    // Done first: a window waiting in StopAndWait is released before the final reports.
    m_done.Set();
    ReportQuietly([&] { callback->OnUploadStatus(std::string(texts::kUploadEnded)); });
    ReportQuietly([&] { callback->OnUploadFinished(success); });
}

bool Uploader::SendFile(webservice::MMSService& service, const UploadJob& job, IUploadCallback& callback,
    int fd, std::string& failure)
{
    int64_t length = 0;
    if (!MeasureFile(fd, length, failure))
        return false;
    // Clamping to [0, buffer size] keeps every read inside the buffer. In the tests, 100000
    // becomes 65536 and -5 becomes 0.
    const auto pieceSize = static_cast<size_t>(std::clamp(job.pieceSize, int32_t { 0 }, kPieceBufferSize));
    webservice::tagAdvanceUpFile piece;
    piece.smStyle = MediaStyleOfFile(job.filePath);
    piece.strSender = webservice::Utf8ToUtf16(job.sender);
    piece.strPassword = webservice::Utf8ToUtf16(job.password);
    // An empty ID rather than none, so the first request carries an empty ID element.
    piece.ID = std::u16string();
    callback.OnUploadStatus(std::string(texts::kStatusUploadStarted));

    std::vector<uint8_t> buffer(kPieceBufferSize);
    int64_t beginPos = 0;
    for (;;) {
        size_t got = 0;
        if (!ReadPiece(fd, buffer.data(), pieceSize, got, failure))
            return false;
        if (got == 0)
            return true;
        // Checked after the read, so a stop that comes during a send lets that piece finish, and
        // the next piece is dropped.
        if (m_stop.IsSet())
            return false; // the piece just read is not sent
        // Catches a file that grew past the 32-bit limit after MeasureFile checked its length.
        if (beginPos + static_cast<int64_t>(got) > kLargestPosition) {
            failure = "the file grew too large to upload while it was sent";
            return false;
        }
        piece.szContent = std::span<const uint8_t>(buffer.data(), got);
        piece.beginPos = static_cast<int32_t>(beginPos);
        webservice::tagResult result;
        if (!SendPiece(service, piece, result, failure))
            return false;
        // Only the first answer's message is the upload's ID; every later piece is sent with it.
        if (beginPos == 0) {
            piece.ID = result.strMsg.value_or(std::u16string());
            callback.OnUploadId(webservice::Utf16ToUtf8(*piece.ID));
        }
        beginPos += static_cast<int64_t>(got);
        // Progress counts the bytes confirmed so far against the length measured at the start; for
        // 2500 bytes that is 40, 81 and 100.
        callback.OnUploadProgress(UploadProgress(beginPos, length));
    }
}

} // namespace zelvora::sender
