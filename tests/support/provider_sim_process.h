#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zelvora::test {

// An answer of one of the simulator's pages.
struct SimReply {
    int status { 0 };
    std::string body;
};

// One request the simulator saw (its /_sim/calls list), oldest first.
struct SimCall {
    int seq { 0 };
    std::string kind; // "soap", "wsdl", "portal" or "other"
    std::string name; // the operation or the portal page
    int connection { 0 }; // number of the TCP connection it came on, from 1
    int status { 0 }; // status of the answer; 0 when the connection was closed unanswered
    std::string note; // "true", "false", "fault Server", "accepted", "refused"...
    std::string target; // path and query of the request line
    std::size_t length { 0 }; // bytes of the whole request
    std::string problems; // deviations from the contract it noticed, empty when none
};

// One order placed with SendColorPic, SendColorPicSSO, SendColorPicHX, SendColorPicMMS or SendMix.
struct SimOrder {
    std::string operation;
    bool accepted { false };
    std::string downloadCode;
    std::optional<std::string> sender; // nullopt: sent as nil
    int cooperationId { 0 };
    std::optional<std::string> receiver;
    std::optional<std::string> password;
    std::optional<std::string> serial;
    std::optional<std::string> serialNo;
    std::string reason; // why it was refused
};

// One upload the service keeps.
struct SimUpload {
    std::string id;
    std::size_t size { 0 };
    std::string style; // MediaStyle member name of the first piece
    int pieces { 0 };
    std::optional<std::string> sender;
    std::optional<std::string> password;
};

// One pre-order placed at the operator portal (/pressoorder) and how its sign-on went.
struct SimPreOrder {
    std::string token; // carried by the sign-on form's action
    std::string msisdn;
    std::string seqNo;
    std::string password; // the password the portal sent by SMS
    std::string imageCode; // the code of its verification image
    bool imageFetched { false };
    bool signedOn { false };
    int attempts { 0 }; // sign-on requests made for it
    std::string friendNumber; // strFriendMSISDN of the accepted sign-on, empty for the sender alone
};

// The provider simulator (tools/provider_sim) run as a child process on a free loopback port,
// for tests of the web-service client, the sender and the portal flow. It is stopped when the
// object is destroyed, and on its own if the test process dies.
class ProviderSimProcess {
public:
    // extraArgs are command-line switches of the simulator, e.g. {"--graph-mode", "2"}.
    // Throws std::runtime_error when it cannot start or prints no address in time.
    explicit ProviderSimProcess(const std::vector<std::string>& extraArgs = {});
    ~ProviderSimProcess();
    ProviderSimProcess(const ProviderSimProcess&) = delete;
    ProviderSimProcess& operator=(const ProviderSimProcess&) = delete;

    int Port() const { return m_port; }
    std::string HostPort() const; // "127.0.0.1:<port>"
    std::string BaseUrl() const; // "http://127.0.0.1:<port>"; also the operator portal's base
    std::string EndpointPath() const { return m_endpointPath; } // "/Brisvane/MMSService.asmx"
    std::string EndpointUrl() const; // BaseUrl() + EndpointPath()

    // Everything the simulator printed so far: its address, the SMS it "sent", the orders.
    std::string Log() const;

    // Plain requests on a connection of their own (Connection: close).
    SimReply Get(const std::string& target) const;
    SimReply Post(const std::string& target, const std::string& body,
        const std::string& contentType = "application/json") const;

    // Switches at run time, a JSON object such as R"({"fault":"soap","fault_ops":["GetSeqNO"]})".
    // Returns false when the simulator refuses the change (unknown switch or value).
    bool Control(const std::string& json) const;
    // Forgets every record and goes back to the switches it was started with.
    bool Reset() const;

    // The last confirmation code SendConfirmCode sent to the number.
    std::optional<std::string> SmsCode(const std::string& mobile) const;
    // The last password the operator portal sent to the number.
    std::optional<std::string> PortalPassword(const std::string& mobile) const;
    // The bytes kept for an upload identifier.
    std::optional<std::string> UploadedFile(const std::string& id) const;
    // The exact bytes of a recorded request: index from the start, or from the end when negative;
    // operation narrows the choice to calls of that operation (or portal page).
    std::optional<std::string> RequestBytes(int index = -1, const std::string& operation = {}) const;

    std::vector<SimCall> Calls() const;
    std::vector<SimOrder> Orders() const;
    std::vector<SimUpload> Uploads() const;
    std::vector<SimPreOrder> PreOrders() const;
    std::string StatusJson() const; // everything above as one JSON document

    // Stops the simulator and waits for it; called by the destructor.
    void Stop();

private:
    void Spawn(std::vector<std::string> args);
    void WaitForAddress();
    std::optional<std::string> BodyIfFound(const std::string& target) const;

    pid_t m_pid { -1 };
    int m_stdinPipe { -1 };
    int m_port { 0 };
    std::string m_endpointPath;
    std::filesystem::path m_logPath;
};

} // namespace zelvora::test
