// Feeds arbitrary bytes to the HTTP response reader as if a server had sent them, in pieces
// whose size the first input byte chooses.
#include "webservice/http_response_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

using namespace zelvora;

// Hands out a fixed byte string in reads of at most m_piece bytes, then reports Closed on every
// later read.
class MemoryStream : public platform::ByteStream {
public:
    MemoryStream(std::string_view bytes, size_t piece)
        : m_bytes(bytes)
        , m_piece(piece)
    {
    }
    // The request the reader writes is accepted and discarded.
    platform::NetStatus WriteAll(std::string_view, std::chrono::milliseconds) override { return platform::NetStatus::Ok; }
    platform::ReadResult Read(std::span<char> buffer, std::chrono::milliseconds) override
    {
        if (m_bytes.empty())
            return { platform::NetStatus::Closed, 0 };
        const size_t count = std::min({ buffer.size(), m_piece, m_bytes.size() });
        std::memcpy(buffer.data(), m_bytes.data(), count);
        m_bytes.remove_prefix(count);
        return { platform::NetStatus::Ok, count };
    }
    bool IsStale() override { return false; }

private:
    std::string_view m_bytes;
    size_t m_piece;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // A zero byte selects 4096-byte pieces and any other value selects 1 to 255 bytes, so head and
    // chunk boundaries fall at varied offsets.
    const size_t piece = data[0] == 0 ? 4096 : data[0];
    MemoryStream stream(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
    webservice::HttpReadLimits limits;
    // 65536 bytes. A Complete outcome with a longer body breaks the bound the reader is given, and
    // the run traps.
    limits.maxBody = 1 << 16;
    // A zero timeout is harmless here, because MemoryStream answers every read at once.
    webservice::HttpResponseReader reader(stream, std::chrono::milliseconds(0), limits);
    webservice::HttpResponse response;
    const auto outcome = reader.Read(response);
    if (outcome == webservice::ReadOutcome::Complete && response.body.size() > limits.maxBody)
        __builtin_trap();
    return 0;
}
