// zelvora-settings: the installer's part of the installation settings store, as an admin tool.
// It writes the registry values that name the installation directory and the settings file,
// and scrambles, unscrambles, shows and checks settings files.

#include "platform/registry/registry.h"
#include "settings/installation_settings.h"
#include "settings/scramble.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace zelvora;
using settings::ScrambleStatus;

// Status 1 is for a well-formed command that could not be done; status 2 is for a bad command
// line, which also prints the usage text.
constexpr int kFailure = 1;
constexpr int kUsageError = 2;
// The readers take each registry value into a 260-byte buffer (the terminating zero included)
// and stop reading at a value that does not fit.
constexpr size_t kMaxValueLength = 259;

constexpr const char* kUsage = R"(usage:
  zelvora-settings registry --path DIR/ --ini NAME [--shell NAME]
      write the values path, ini and shell of HKLM\software\zelvora
  zelvora-settings lock FILE     scramble a plain settings file in place
  zelvora-settings unlock FILE   turn a scrambled settings file back into plain text in place
  zelvora-settings show FILE     print a scrambled settings file as plain text, unchanged
  zelvora-settings check FILE    say whether FILE is a valid scrambled settings file
)";

int Usage(const std::string& problem)
{
    std::cerr << "zelvora-settings: " << problem << "\n" << kUsage;
    return kUsageError;
}

int Fail(const std::string& message)
{
    std::cerr << "zelvora-settings: " << message << "\n";
    return kFailure;
}

std::string FileProblem(const std::string& file, ScrambleStatus status)
{
    return file + ": " + std::string(settings::Describe(status));
}

// Arguments come as option and value pairs, so the loop steps by two. The option name is checked
// before its value, so a trailing "--ini" reports that it needs a value. Values are keyed by the
// option without its "--", and those keys become the registry value names. Nothing is written
// until every check has passed. A value that is not given, such as shell, is left as it already is
// in the key.
int WriteRegistry(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> values;
    for (size_t i = 0; i < args.size(); i += 2) {
        const std::string& option = args[i];
        if (option != "--path" && option != "--ini" && option != "--shell")
            return Usage("unknown option " + option);
        if (i + 1 >= args.size())
            return Usage(option + " needs a value");
        // emplace fails on a key already present, which is how a repeated option is caught.
        if (!values.emplace(option.substr(2), args[i + 1]).second)
            return Usage(option + " given twice");
    }
    if (!values.count("path") || !values.count("ini"))
        return Usage("registry needs --path and --ini");
    // This runs before the emptiness loop, so an empty --path is reported as lacking its trailing
    // '/'.
    if (values["path"].empty() || values["path"].back() != '/')
        return Fail("--path must name the installation directory with its trailing '/': " + values["path"]);
    for (const auto& [name, value] : values) {
        if (value.empty())
            return Fail("--" + name + " must not be empty");
        // For example, a 259-byte value is accepted and a 260-byte one is refused.
        if (value.size() > kMaxValueLength)
            return Fail("--" + name + " is " + std::to_string(value.size()) + " bytes long; the suite reads at most "
                + std::to_string(kMaxValueLength));
    }
    auto registry = platform::Registry::Default();
    // All values are set inside one Update of the store, so the key is created if needed and
    // written in one step.
    const auto result = registry.Update([&](platform::RegTree& tree) {
        auto& key = tree.Create(platform::RegRoot::LocalMachine, settings::kRegistryKey);
        for (const auto& [name, value] : values)
            platform::RegTree::SetValue(key, name, value);
        return platform::RegResult::Success;
    });
    if (result != platform::RegResult::Success)
        return Fail("cannot write the registry " + registry.File().string() + ": " + registry.LastError());
    return 0;
}

// The file is first read as if scrambled. Ok means it is already locked, so it is refused rather
// than scrambled twice. Only open, size and I/O errors stop here; any other status means plain
// text that LockFile may scramble.
int Lock(const std::string& file)
{
    std::string plain;
    const auto current = settings::ReadScrambledFile(file, settings::kKeyString, plain);
    if (current == ScrambleStatus::Ok)
        return Fail(file + ": already scrambled; locking it again would scramble it twice");
    if (current == ScrambleStatus::CannotOpen || current == ScrambleStatus::TooLarge || current == ScrambleStatus::IoError)
        return Fail(FileProblem(file, current));
    if (const auto status = settings::LockFile(file, settings::kKeyString); status != ScrambleStatus::Ok)
        return Fail(FileProblem(file, status));
    return 0;
}

int Unlock(const std::string& file)
{
    if (const auto status = settings::UnlockFile(file, settings::kKeyString); status != ScrambleStatus::Ok)
        return Fail(FileProblem(file, status));
    return 0;
}

int Show(const std::string& file)
{
    std::string plain;
    if (const auto status = settings::ReadScrambledFile(file, settings::kKeyString, plain); status != ScrambleStatus::Ok)
        return Fail(FileProblem(file, status));
    // fwrite writes the bytes unchanged. Checking fflush means a write failure in buffered output,
    // such as a closed pipe, is still reported.
    if (std::fwrite(plain.data(), 1, plain.size(), stdout) != plain.size() || std::fflush(stdout) != 0)
        return Fail("cannot write to the standard output");
    return 0;
}

int Check(const std::string& file)
{
    std::string plain;
    const auto status = settings::ReadScrambledFile(file, settings::kKeyString, plain);
    if (status != ScrambleStatus::Ok)
        return Fail(FileProblem(file, status));
    // The byte count is that of the unscrambled text, not of the file.
    std::cout << file << ": valid scrambled settings file (" << plain.size() << " bytes of text)\n";
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return Usage("no command given");
    const std::string& command = args[0];
    // Help goes to standard output with status 0, unlike usage errors, which go to standard error.
    if (command == "-h" || command == "--help") {
        std::cout << kUsage;
        return 0;
    }
    // registry takes all remaining arguments as options; each file command takes exactly one FILE.
    if (command == "registry")
        return WriteRegistry({ args.begin() + 1, args.end() });
    const std::map<std::string, int (*)(const std::string&)> fileCommands {
        { "lock", Lock }, { "unlock", Unlock }, { "show", Show }, { "check", Check }
    };
    const auto found = fileCommands.find(command);
    if (found == fileCommands.end())
        return Usage("unknown command " + command);
    if (args.size() != 2)
        return Usage(command + " takes exactly one FILE");
    return found->second(args[1]);
}
