#include "settings/installation_settings.h"

#include "platform/profile/profile.h"
#include "settings/scramble.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace zelvora::settings {

namespace {

using platform::Profile;
using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

constexpr uint32_t kBuffer = 260;
constexpr uint32_t kPerchwayBuffer = 1024;

enum class Join {
    Direct, // path + ini: the composer and the sender
    WithSeparator, // path + "/" + ini: the launcher and the toolbar
};

// A registry value read into a buffer of `bufferSize` bytes. A missing or unreadable value
// leaves `value` empty; MoreData (it does not fit) stops the caller's whole read.
RegResult ReadValue(const RegKey& key, std::string_view name, uint32_t bufferSize, std::string& value)
{
    std::vector<char> buffer(bufferSize, '\0');
    uint32_t size = bufferSize;
    const RegResult result = key.QueryString(name, buffer.data(), size);
    value = result == RegResult::Success ? std::string(buffer.data(), strnlen(buffer.data(), bufferSize)) : "";
    return result;
}

// What the first steps of every read found: the registry values and, when the settings file
// unscrambled, its text. A file that could not be read gives an empty profile, so every key
// then reads as its default.
struct Store {
    RegKey key;
    std::optional<std::string> path;
    std::optional<std::string> ini;
    std::string file;
    bool fileRead { false };
    Profile profile { Profile::FromText("") };

    // The key opened and both values fitted their buffers.
    bool Complete() const { return path && ini; }
};

Store OpenStore(const platform::Registry& registry, uint32_t bufferSize, Join join)
{
    Store store;
    if (registry.OpenKey(RegRoot::LocalMachine, kRegistryKey, store.key) != RegResult::Success)
        return store;
    std::string value;
    if (ReadValue(store.key, "path", bufferSize, value) == RegResult::MoreData)
        return store;
    store.path = value;
    if (ReadValue(store.key, "ini", bufferSize, value) == RegResult::MoreData)
        return store;
    store.ini = value;
    store.file = *store.path + (join == Join::WithSeparator ? "/" : "") + *store.ini;
    std::string plain;
    if (ReadScrambledFile(store.file, kKeyString, plain) == ScrambleStatus::Ok) {
        store.fileRead = true;
        store.profile = Profile::FromText(plain);
    }
    return store;
}

std::string Text(const Profile& profile, std::string_view section, std::string_view key,
    std::string_view defaultValue, uint32_t bufferSize)
{
    std::vector<char> buffer(bufferSize, '\0');
    const uint32_t length = profile.GetString(section, key, defaultValue, buffer.data(), bufferSize);
    return std::string(buffer.data(), std::min(length, bufferSize));
}

} // namespace

TavolinSettings ReadTavolinSettings(const platform::Registry& registry)
{
    TavolinSettings settings;
    const Store store = OpenStore(registry, kBuffer, Join::Direct);
    if (!store.Complete())
        return settings;
    settings.webServiceUrl = Text(store.profile, "WebService", "URL", "", kBuffer);
    settings.partnerText = Text(store.profile, "Cooperation", "URL", kDefaultPartnerText, kBuffer);
    return settings;
}

CorvaneSettings ReadCorvaneSettings(const platform::Registry& registry)
{
    CorvaneSettings settings;
    const Store store = OpenStore(registry, kBuffer, Join::Direct);
    if (!store.Complete())
        return settings;
    const Profile& profile = store.profile;
    settings.webServiceUrl = Text(profile, "WebService", "URL", "", kBuffer);
    settings.cooperationId = profile.GetInt("Cooperation", "ID", 0);
    settings.sendLen = profile.GetInt("UpFile", "SendLen", 1024);
    for (const std::string& name : profile.KeyNames("Portal"))
        settings.portal.emplace(name, profile.GetString("Portal", name, ""));
    return settings;
}

QuilletSettings ReadQuilletSettings(const platform::Registry& registry)
{
    QuilletSettings settings;
    const Store store = OpenStore(registry, kBuffer, Join::WithSeparator);
    settings.installDirectory = store.path.value_or("");
    if (!store.Complete())
        return settings;
    settings.settingsFile = store.file;
    const Profile& profile = store.profile;
    settings.readLen = profile.GetInt("DownLoad", "Readlen", 4096);
    settings.retryInterval = profile.GetInt("DownLoad", "RetryInterval", 1000);
    settings.retrySum = profile.GetInt("DownLoad", "RetrySum", 5);
    settings.saveLen = profile.GetInt("DownLoad", "SaveLen", 204800);
    settings.threadSum = profile.GetInt("DownLoad", "ThreadSum", 10);
    return settings;
}

PerchwaySettings ReadPerchwaySettings(const platform::Registry& registry, PerchwaySettings current)
{
    const Store store = OpenStore(registry, kPerchwayBuffer, Join::WithSeparator);
    if (store.path)
        current.shellPath = *store.path;
    if (!store.Complete())
        return current;
    const Profile& profile = store.profile;
    current.interval = profile.GetInt("Perchway", "interval", 1000);
    current.audioFilter = Text(profile, "Perchway", "audiofilter", ".mp3;.arm", kPerchwayBuffer);
    current.showTime = profile.GetInt("Perchway", "showtime", 1000);
    // Unlike the other readers, the toolbar keeps the cooperation id it had when the file
    // cannot be read.
    if (store.fileRead)
        current.cooperationId = profile.GetInt("Cooperation", "ID", 0);
    if (std::string shell; ReadValue(store.key, "shell", kPerchwayBuffer, shell) == RegResult::Success)
        current.shellPath += "/" + shell;
    return current;
}

} // namespace zelvora::settings
