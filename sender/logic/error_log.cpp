#include "sender/logic/error_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace zelvora::sender {

namespace {

// The longest prefix of `text` within `limit` bytes that does not end inside a UTF-8 character.
size_t WholeCharactersWithin(std::string_view text, size_t limit)
{
    if (text.size() <= limit)
        return text.size();
    size_t end = limit;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

} // namespace

bool WriteErrorLog(const std::filesystem::path& folder, std::string_view message)
{
    std::array<char, kErrorLogRecordSize> record {};
    const std::string_view text = message.substr(0, message.find('\0'));
    const size_t length = WholeCharactersWithin(text, kErrorLogRecordSize - 1);
    std::memcpy(record.data(), text.data(), length);

    const std::filesystem::path path
        = folder.empty() ? std::filesystem::path(kErrorLogName) : folder / kErrorLogName;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < record.size()) {
        const ssize_t n
            = pwrite(fd, record.data() + written, record.size() - written, static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    const bool closed = close(fd) == 0;
    return written == record.size() && closed;
}

} // namespace zelvora::sender
