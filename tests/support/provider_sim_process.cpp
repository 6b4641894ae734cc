/*
 * Runs the provider simulator script as a child process and talks to it over HTTP on loopback for
 * tests. The constructor spawns the script with its output sent to a log file, then polls that log
 * for the line announcing its port and endpoint path; every later request uses that port. Each
 * request opens a fresh connection, asks the server to close it and reads until it does.
 * Inspection pages come back as tab-separated rows that small helpers percent-decode into call,
 * order, upload and pre-order records. Stop, also run by the destructor, closes the simulator's
 * standard input, then terminates and reaps it.
 */
#include "tests/support/provider_sim_process.h"

#include "tests/support/test_env.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace zelvora::test {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartDeadline = std::chrono::seconds(30);
constexpr auto kStopDeadline = std::chrono::seconds(10);
// Every poll in SendAll and ReadToEnd waits at most this many milliseconds for the socket to
// become ready.
constexpr int kIoTimeoutMs = 30000;
constexpr std::string_view kAddressMarker = "MMSService at http://";

// Loops because send may accept only part of the data. An interrupted send is retried, while a
// 30-second stall, an error or a zero-byte send gives false. MSG_NOSIGNAL turns a closed peer into
// an error return instead of a SIGPIPE that would end the test process.
bool SendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        pollfd p { fd, POLLOUT, 0 };
        if (poll(&p, 1, kIoTimeoutMs) <= 0)
            return false;
        const ssize_t sent = send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The simulator's own pages are asked with "Connection: close", so an answer ends where the
// connection does.
std::string ReadToEnd(int fd)
{
    std::string all;
    char buffer[16384];
    for (;;) {
        pollfd p { fd, POLLIN, 0 };
        // A 30-second silence also ends the read, so a stalled server yields whatever arrived so
        // far instead of hanging the test.
        if (poll(&p, 1, kIoTimeoutMs) <= 0)
            break;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        all.append(buffer, static_cast<std::size_t>(got));
    }
    return all;
}

// Leaves the reply default-constructed unless the text starts with an HTTP/1.x status line and
// contains the blank line that ends the headers. The status is the number after the first space,
// so "HTTP/1.1 404 Not Found" gives 404.
SimReply ParseReply(const std::string& raw)
{
    SimReply reply;
    const auto headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos)
        return reply;
    reply.status = std::atoi(raw.c_str() + raw.find(' ') + 1);
    reply.body = raw.substr(headEnd + 4);
    // Content-Length is matched case-sensitively, with exactly one space, and only when it lies
    // inside the headers; 18 is the length of the searched text. It can only shorten the body, so
    // a short read is kept as received.
    const auto length = raw.find("\r\nContent-Length: ");
    if (length != std::string::npos && length < headEnd) {
        const auto size = static_cast<std::size_t>(std::strtoull(raw.c_str() + length + 18, nullptr, 10));
        if (size < reply.body.size())
            reply.body.resize(size);
    }
    return reply;
}

// Each exchange uses a new loopback connection. If creating, connecting or sending fails, the
// default-constructed reply is returned.
SimReply Exchange(int port, const std::string& request)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return {};
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    SimReply reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && SendAll(fd, request))
        reply = ParseReply(ReadToEnd(fd));
    close(fd);
    return reply;
}

// Turns %XX escapes into bytes. A percent sign not followed by two hex digits is copied as it is,
// and plus signs stay plus signs, so "a%20b%2" gives "a b%2".
std::string PercentDecode(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))
            && std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// A field of the simulator's text lists: percent-encoded text, "!" for a null value.
std::optional<std::string> Field(const std::vector<std::string>& fields, std::size_t index)
{
    if (index >= fields.size() || fields[index] == "!")
        return std::nullopt;
    return PercentDecode(fields[index]);
}

// A null field and a missing column both read as empty text.
std::string Text(const std::vector<std::string>& fields, std::size_t index)
{
    return Field(fields, index).value_or(std::string());
}

// An empty or non-numeric field gives 0 through atoi.
int Number(const std::vector<std::string>& fields, std::size_t index)
{
    return std::atoi(Text(fields, index).c_str());
}

// Splits the body into lines, then each line at every tab, keeping empty fields. A trailing
// newline adds no extra row, and an empty body gives no rows.
std::vector<std::vector<std::string>> Rows(const std::string& body)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(body);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        fields.push_back(line.substr(start));
        rows.push_back(std::move(fields));
    }
    return rows;
}

// Percent-encodes every byte except letters, digits and - _ . ~ using uppercase hex, so "+86 1"
// becomes "%2B86%201".
std::string QueryValue(const std::string& text)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

} // namespace

// Asks for port 0 and learns the real port from the log afterwards. Extra arguments are appended
// after the fixed ones.
ProviderSimProcess::ProviderSimProcess(const std::vector<std::string>& extraArgs)
{
    m_logPath = MakeTempDir("provider-sim") / "provider_sim.log";
    const auto script = (SourceDir() / "tools/provider_sim/provider_sim.py").string();
    std::vector<std::string> args { PythonExecutable(), "-B", script, "--port", "0", "--watch-stdin" };
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    Spawn(args);
    WaitForAddress();
}

// args is taken by value, so the strings that argv points into stay alive until the spawn has
// finished.
void ProviderSimProcess::Spawn(std::vector<std::string> args)
{
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The simulator reads its standard input until it ends, so it stops on its own when this
    // process goes away without running the destructor.
    int pipeFds[2];
    // Both pipe ends are close-on-exec. Duplicating the read end onto descriptor 0 clears that
    // flag for the child's copy, so the child gets only the read end, as its standard input, and
    // the write end stays with this object.
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        throw std::runtime_error("provider_sim: cannot create a pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    // Standard output goes to the truncated log file, and standard error is duplicated onto it, so
    // Log sees both.
    posix_spawn_file_actions_addopen(&actions, 1, m_logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawnp searches PATH for an interpreter name without a slash. The read end is closed
    // here whether or not the spawn worked, since only the child needs it.
    const int spawned = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[0]);
    m_stdinPipe = pipeFds[1];
    // With m_pid at -1, Stop only closes the write end and signals nothing.
    if (spawned != 0) {
        m_pid = -1;
        Stop();
        throw std::runtime_error("provider_sim: cannot start " + args[0] + ": " + std::strerror(spawned));
    }
}

void ProviderSimProcess::WaitForAddress()
{
    // The first line reads "MMSService at http://127.0.0.1:<port><path>".
    const auto deadline = Clock::now() + kStartDeadline;
    for (;;) {
        const std::string log = Log();
        const auto at = log.find(kAddressMarker);
        // Only a marker followed by a newline counts, so a line still being written is never
        // parsed.
        const auto end = at == std::string::npos ? at : log.find('\n', at);
        if (end != std::string::npos) {
            const std::string hostPath = log.substr(at + kAddressMarker.size(), end - at - kAddressMarker.size());
            const auto colon = hostPath.find(':');
            const auto slash = hostPath.find('/');
            // The port is the number after the first colon, and the endpoint path is everything
            // from the first slash on.
            m_port = std::atoi(hostPath.c_str() + colon + 1);
            m_endpointPath = hostPath.substr(slash);
            return;
        }
        int status = 0;
        // This waitpid has already reaped a child that exited, so m_pid is cleared first and Stop
        // neither signals nor waits on it again.
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            Stop();
            throw std::runtime_error("provider_sim ended before it printed its address:\n" + log);
        }
        if (Clock::now() > deadline) {
            Stop();
            throw std::runtime_error("provider_sim printed no address in time:\n" + log);
        }
        // Polls every 10 ms until the 30-second deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ProviderSimProcess::~ProviderSimProcess() { Stop(); }

// Closing the write end first gives the simulator end of input. Then comes SIGTERM, up to 10
// seconds of polling for exit, and SIGKILL with a blocking wait if the child is still running.
// Resetting both members makes later calls, including the destructor's, do nothing.
void ProviderSimProcess::Stop()
{
    if (m_stdinPipe >= 0) {
        close(m_stdinPipe);
        m_stdinPipe = -1;
    }
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    const auto deadline = Clock::now() + kStopDeadline;
    int status = 0;
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

std::string ProviderSimProcess::HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::string ProviderSimProcess::BaseUrl() const { return "http://" + HostPort(); }

std::string ProviderSimProcess::EndpointUrl() const { return BaseUrl() + m_endpointPath; }

std::string ProviderSimProcess::Log() const { return ReadFile(m_logPath); }

// Connection: close makes the server end the connection after its answer, which is what ReadToEnd
// waits for.
SimReply ProviderSimProcess::Get(const std::string& target) const
{
    return Exchange(m_port, "GET " + target + " HTTP/1.1\r\nHost: " + HostPort() + "\r\nConnection: close\r\n\r\n");
}

SimReply ProviderSimProcess::Post(
    const std::string& target, const std::string& body, const std::string& contentType) const
{
    return Exchange(m_port,
        "POST " + target + " HTTP/1.1\r\nHost: " + HostPort() + "\r\nContent-Type: " + contentType
            + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

// True only for a 200 reply; a failed connection also gives false.
bool ProviderSimProcess::Control(const std::string& json) const { return Post("/_sim/control", json).status == 200; }

bool ProviderSimProcess::Reset() const { return Post("/_sim/reset", "").status == 200; }

// Any status other than 200 gives no value, so a missing entry and a failed request look the same
// to callers.
std::optional<std::string> ProviderSimProcess::BodyIfFound(const std::string& target) const
{
    SimReply reply = Get(target);
    if (reply.status != 200)
        return std::nullopt;
    return std::move(reply.body);
}

std::optional<std::string> ProviderSimProcess::SmsCode(const std::string& mobile) const
{
    return BodyIfFound("/_sim/sms?mobile=" + QueryValue(mobile));
}

// Same page as SmsCode, selected by from=portal.
std::optional<std::string> ProviderSimProcess::PortalPassword(const std::string& mobile) const
{
    return BodyIfFound("/_sim/sms?from=portal&mobile=" + QueryValue(mobile));
}

std::optional<std::string> ProviderSimProcess::UploadedFile(const std::string& id) const
{
    return BodyIfFound("/_sim/upload?id=" + QueryValue(id));
}

// n picks a recorded request by index; op is added only when it is non-empty.
std::optional<std::string> ProviderSimProcess::RequestBytes(int index, const std::string& operation) const
{
    std::string target = "/_sim/request?n=" + std::to_string(index);
    if (!operation.empty())
        target += "&op=" + QueryValue(operation);
    return BodyIfFound(target);
}

// Columns map to the record fields in order, with column 7 read as an int and cast to a size.
std::vector<SimCall> ProviderSimProcess::Calls() const
{
    std::vector<SimCall> calls;
    for (const auto& f : Rows(Get("/_sim/calls").body)) {
        calls.push_back({ Number(f, 0), Text(f, 1), Text(f, 2), Number(f, 3), Number(f, 4), Text(f, 5), Text(f, 6),
            static_cast<std::size_t>(Number(f, 7)), Text(f, 8) });
    }
    return calls;
}

// Column 1 is true only for exactly "1". Field keeps a "!" null apart from empty text in the
// optional columns.
std::vector<SimOrder> ProviderSimProcess::Orders() const
{
    std::vector<SimOrder> orders;
    for (const auto& f : Rows(Get("/_sim/orders").body)) {
        orders.push_back({ Text(f, 0), Text(f, 1) == "1", Text(f, 2), Field(f, 3), Number(f, 4), Field(f, 5),
            Field(f, 6), Field(f, 7), Field(f, 8), Text(f, 9) });
    }
    return orders;
}

std::vector<SimUpload> ProviderSimProcess::Uploads() const
{
    std::vector<SimUpload> uploads;
    for (const auto& f : Rows(Get("/_sim/uploads").body)) {
        uploads.push_back({ Text(f, 0), static_cast<std::size_t>(Number(f, 1)), Text(f, 2), Number(f, 3),
            Field(f, 4), Field(f, 5) });
    }
    return uploads;
}

std::vector<SimPreOrder> ProviderSimProcess::PreOrders() const
{
    std::vector<SimPreOrder> preOrders;
    // Columns 5 and 6 are flags that are true only for exactly "1".
    for (const auto& f : Rows(Get("/_sim/portal").body)) {
        preOrders.push_back({ Text(f, 0), Text(f, 1), Text(f, 2), Text(f, 3), Text(f, 4), Text(f, 5) == "1",
            Text(f, 6) == "1", Number(f, 7), Text(f, 8) });
    }
    return preOrders;
}

// The body is returned whatever the status, and is empty when the connection failed.
std::string ProviderSimProcess::StatusJson() const { return Get("/_sim/status").body; }

} // namespace zelvora::test
