#pragma once

// The chunked file upload: a worker thread copies a file to the provider's web service in
// pieces with AdvanceUpLoadFile and reports to the send window through IUploadCallback.
//
// Usage (the send workflow does this on its window's thread):
//
//     Uploader uploader;                         // one per window, reused for each upload
//     uploader.StartUpload({ serviceUrl, sender, code, fileRef, pieceSize }, callback);
//     ...
//     uploader.StopAndWait();                    // the progress panel was cancelled
//     ...
//     // destroying the uploader stops an upload in flight and waits for its thread
//
// The callbacks run on the upload thread, never on the window's: an implementation only stores
// what it is told and posts an event to its window (the status, progress and identifier
// reports), in this order per upload:
//     OnUploadStatus("开始上传文件")
//     per piece sent: [first piece: OnUploadId(identifier)] OnUploadProgress(percent)
//     OnUploadStatus("上传结束"), OnUploadFinished(success)
// with OnUploadStatus("上传失败") before the last two when something unexpected was thrown.
// The done event is set before the two final reports, so StopAndWait returns before them; the
// callback object must stay alive until the thread has ended (Join, or the uploader's
// destructor).
//
// Every failure but a stop request writes one record to the error log "error.log" (see
// error_log.h) in UploaderOptions::errorLogFolder, the process's current directory by default.

#include "webservice/mms_service.h"
#include "webservice/mms_types.h"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace zelvora::sender {

// What the window implements; operations in the order of the interface's slots.
class IUploadCallback {
public:
    virtual ~IUploadCallback() = default;
    virtual void OnUploadStatus(const std::string& text) = 0;
    virtual void OnUploadProgress(int percent) = 0;
    virtual void OnUploadId(const std::string& id) = 0;
    virtual void OnUploadFinished(bool success) = 0;
};

// One upload's arguments (narrow texts are UTF-8).
struct UploadJob {
    std::string serviceUrl;
    std::string sender;
    std::string password; // the confirmation code
    std::string filePath; // the window's file reference (a "file:" URL is opened as its path)
    int32_t pieceSize { 1024 };
};

// The piece buffer; no piece is larger, whatever the settings say.
inline constexpr int32_t kPieceBufferSize = 65536;

// The media kind sent for a file, from the lower-cased text after its last '.'.
webservice::MediaStyle MediaStyleOfFile(std::string_view path);

// Percent reported after `sent` of `total` bytes: the whole-number part of sent / total * 100
// in floating point, at most 100.
int UploadProgress(int64_t sent, int64_t total);

// The window's side of the uploader, so a test can stand in for it.
class IUploader {
public:
    virtual ~IUploader() = default;
    // Starts the upload thread; waits first for the thread of a previous upload to end.
    virtual void StartUpload(const UploadJob& job, IUploadCallback& callback) = 0;
    // Sets the stop event and waits, without a time limit, for the done event. Returns at once
    // when no upload was started.
    virtual void StopAndWait() = 0;
};

struct UploaderOptions {
    // Makes the upload thread's own web-service client (called on that thread); empty: a
    // default MMSService. The client is then pointed at the job's service URL.
    std::function<std::unique_ptr<webservice::MMSService>()> makeService;
    // Where "error.log" is kept; empty: the process's current directory.
    std::filesystem::path errorLogFolder;
};

// A manual-reset event.
class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const;
    void Wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set { false };
};

class Uploader final : public IUploader {
public:
    explicit Uploader(UploaderOptions options = {});
    ~Uploader() override; // stops an upload in flight and joins its thread
    Uploader(const Uploader&) = delete;
    Uploader& operator=(const Uploader&) = delete;

    void StartUpload(const UploadJob& job, IUploadCallback& callback) override;
    void StopAndWait() override;

    // Waits until the upload thread has returned, after its final reports.
    void Join();
    // True once the done event is set (the thread is about to make its final reports).
    bool IsDone() const { return m_done.IsSet(); }

private:
    void Run(UploadJob job, IUploadCallback* callback);
    bool SendFile(webservice::MMSService& service, const UploadJob& job, IUploadCallback& callback, int fd,
        std::string& failure);

    UploaderOptions m_options;
    ManualResetEvent m_stop;
    ManualResetEvent m_done;
    bool m_started { false };
    std::thread m_thread;
};

} // namespace zelvora::sender
