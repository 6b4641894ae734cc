// Upload of 1 MiB in 1024-byte pieces to the provider simulator over loopback, beside a plain
// keep-alive loop that posts the very requests the uploader sent, byte for byte, on one
// connection. The difference is what the uploader, its thread and its client add to the wire.
//
//     build-x/sender/logic/bench/sender_upload_bench
//
// The replayed pieces belong to an upload the simulator already holds whole, so it refuses
// them after parsing them; it stores nothing, which favours the plain loop a little.

#include "sender/logic/uploader.h"
#include "tests/support/provider_sim_process.h"
#include "tests/support/test_env.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace {

using namespace zelvora;

constexpr size_t kFileSize = 1u << 20;
constexpr int32_t kPieceSize = 1024;

struct Fixture {
    test::ProviderSimProcess sim { { "--keep-requests", "4096" } };
    std::filesystem::path dir = test::MakeTempDir("bench");
    std::string file = (dir / "clip.3gp").string();

    Fixture()
    {
        std::string bytes(kFileSize, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 13 + (i >> 10));
        test::WriteFile(file, bytes);
    }
};

Fixture& Shared()
{
    static Fixture fixture;
    return fixture;
}

class Waiter : public sender::IUploadCallback {
public:
    void OnUploadStatus(const std::string&) override { }
    void OnUploadProgress(int) override { }
    void OnUploadId(const std::string&) override { }
    void OnUploadFinished(bool success) override
    {
        std::lock_guard lock(m_mutex);
        m_success = success;
    }
    bool Success() const
    {
        std::lock_guard lock(m_mutex);
        return m_success;
    }

private:
    mutable std::mutex m_mutex;
    bool m_success { false };
};

bool Upload(Fixture& f)
{
    Waiter waiter;
    sender::Uploader uploader({ {}, f.dir });
    uploader.StartUpload({ f.sim.EndpointUrl(), "13800000000", "123456", f.file, kPieceSize }, waiter);
    uploader.Join();
    return waiter.Success();
}

void UploaderOneMiB(benchmark::State& state)
{
    Fixture& f = Shared();
    for (auto _ : state) {
        if (!Upload(f)) {
            state.SkipWithError("the upload failed");
            break;
        }
        state.PauseTiming();
        f.sim.Reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(UploaderOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sends one request and reads its answer (Content-Length framing).
bool Exchange(int fd, const std::string& request, std::string& buffer)
{
    for (size_t sent = 0; sent < request.size();) {
        const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<size_t>(n);
    }
    buffer.clear();
    char chunk[16384];
    size_t headEnd = std::string::npos;
    size_t total = 0;
    for (;;) {
        if (headEnd == std::string::npos && (headEnd = buffer.find("\r\n\r\n")) != std::string::npos) {
            const auto length = buffer.find("Content-Length: ");
            if (length == std::string::npos || length > headEnd)
                return false;
            total = headEnd + 4 + std::strtoull(buffer.c_str() + length + 16, nullptr, 10);
        }
        if (headEnd != std::string::npos && buffer.size() >= total)
            return true;
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return false;
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

void PlainKeepAliveLoopOneMiB(benchmark::State& state)
{
    Fixture& f = Shared();
    f.sim.Reset();
    if (!Upload(f)) {
        state.SkipWithError("the recording upload failed");
        return;
    }
    std::vector<std::string> requests;
    for (size_t i = 0; i < kFileSize / kPieceSize; ++i) {
        auto request = f.sim.RequestBytes(static_cast<int>(i), "AdvanceUpLoadFile");
        if (!request) {
            state.SkipWithError("a recorded request is missing");
            return;
        }
        requests.push_back(std::move(*request));
    }
    std::string buffer;
    for (auto _ : state) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(f.sim.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        for (const auto& request : requests) {
            if (!ok)
                break;
            ok = Exchange(fd, request, buffer);
        }
        close(fd);
        if (!ok) {
            state.SkipWithError("an exchange failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kFileSize));
}
BENCHMARK(PlainKeepAliveLoopOneMiB)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    test::SetUpPrivateEnvironment();
    if (!std::getenv("ZELVORA_SOURCE_DIR"))
        setenv("ZELVORA_SOURCE_DIR", ZELVORA_SOURCE_DIR_DEFAULT, 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
