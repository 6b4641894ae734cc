/*
 * Serves canned HTTP answers from one thread: the constructor binds a listener to a system-chosen
 * loopback port and starts Run, which handles one connection at a time, reading the request head,
 * looking its path up under the mutex in the answers set by Serve and writing one response. The
 * destructor writes to a pipe that Run polls beside the listener, then joins it; stalled
 * connections stay open until then.
 */
#include "outside/sending_shell/tests/loopback_http.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace zelvora::sending_shell::test {

namespace {

void SendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL keeps a client that has hung up from raising SIGPIPE; any send error simply
        // abandons the rest.
        const ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        done += static_cast<size_t>(sent);
    }
}

} // namespace

LoopbackHttp::LoopbackHttp()
{
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname then reads back the one chosen.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || listen(m_listener, 8) != 0 || getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || pipe(m_wake) != 0)
        throw std::runtime_error("cannot listen on loopback");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { Run(); });
}

LoopbackHttp::~LoopbackHttp()
{
    const char stop = 's';
    [[maybe_unused]] ssize_t ignored = write(m_wake[1], &stop, 1);
    m_thread.join();
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

void LoopbackHttp::Serve(const std::string& path, LoopbackAnswer answer)
{
    std::lock_guard lock(m_mutex);
    m_answers[path] = std::move(answer);
}

std::string LoopbackHttp::Url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void LoopbackHttp::Run()
{
    std::vector<int> stalled;
    for (;;) {
        pollfd fds[2] = { { m_listener, POLLIN, 0 }, { m_wake[0], POLLIN, 0 } };
        if (poll(fds, 2, -1) < 0)
            continue;
        if (fds[1].revents)
            break;
        const int connection = accept(m_listener, nullptr, nullptr);
        if (connection < 0)
            continue;
        std::string request;
        char buffer[4096];
        // Reads until the blank line that ends the headers, or until the client closes.
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            request.append(buffer, static_cast<size_t>(got));
        }
        // The path is the second word of the request line, e.g. "GET /big.jpg HTTP/1.1" gives
        // "/big.jpg"; a query string stays part of it.
        const size_t pathStart = request.find(' ') + 1;
        const std::string path = request.substr(pathStart, request.find(' ', pathStart) - pathStart);
        LoopbackAnswer answer { 404, "not here", 0, false };
        {
            std::lock_guard lock(m_mutex);
            if (auto found = m_answers.find(path); found != m_answers.end())
                answer = found->second;
        }
        // A stalled answer promises 1000 bytes and sends none; otherwise a nonzero claimedLength
        // overstates the body, e.g. 90000 claimed for 5000 sent.
        const size_t length = answer.stall ? 1000 : answer.claimedLength ? answer.claimedLength : answer.body.size();
        SendAll(connection,
            "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: " + std::to_string(length)
                + "\r\nConnection: close\r\n\r\n" + (answer.stall ? "" : answer.body));
        if (answer.stall)
            stalled.push_back(connection);
        else
            close(connection);
    }
    for (int connection : stalled)
        close(connection);
}

} // namespace zelvora::sending_shell::test
