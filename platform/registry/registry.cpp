/*
 * Implements the file-backed store. Every read loads and parses the whole file anew, then copies
 * what it needs out of that temporary tree, while every write goes through Update: it takes an
 * exclusive lock on a side file, re-reads and parses the store, applies the edit, checks key names
 * and replaces the file atomically. Failures of either side are kept as text in `m_lastError`,
 * which the const readers can set too because it is mutable. A RegKey holds a copy of one key's
 * values taken at OpenKey, so later writes do not reach it.
 */
#include "platform/registry/registry.h"

#include "platform/registry/reg_names.h"
#include "platform/system/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <unistd.h>

namespace zelvora::platform {

namespace {

// Holds the store's side lock file for one transaction. The lock is on a separate file because
// the store itself is replaced by rename, which would leave a lock on the old file useless.
class StoreLock {
public:
    // The lock file is the store path with ".lock" appended, such as registry.reg.lock; it is
    // created when missing and is never removed. On failure `m_fd` stays -1 and `m_error` says
    // why.
    explicit StoreLock(const std::filesystem::path& store)
    {
        auto lockFile = store;
        lockFile += ".lock";
        m_fd = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            m_error = "cannot open the lock file " + lockFile.string() + ": " + std::strerror(errno);
            return;
        }
        // flock blocks until the lock is free; a signal can interrupt that wait with EINTR, so it
        // is retried.
        while (flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_error = "cannot lock " + lockFile.string() + ": " + std::strerror(errno);
                close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    // Closing the descriptor drops the flock lock; O_CLOEXEC keeps programs started by exec from
    // inheriting the descriptor and holding the lock after this object is gone.
    ~StoreLock()
    {
        if (m_fd >= 0)
            close(m_fd); // releases the lock
    }
    StoreLock(const StoreLock&) = delete;
    StoreLock& operator=(const StoreLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    const std::string& Error() const { return m_error; }

private:
    int m_fd { -1 };
    std::string m_error;
};

// Falls back from $HOME to the password entry, then to ".", which makes the default store path
// relative to the working directory.
std::filesystem::path HomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir)
        return entry->pw_dir;
    return ".";
}

} // namespace

// `size` is set before the buffer is looked at, so MoreData also reports the size needed. For
// "abc" the need is 4: a null buffer returns Success with size 4, a 3-byte buffer returns MoreData
// with size 4. An unopened key or a missing value leaves `size` untouched.
RegResult RegKey::QueryString(std::string_view valueName, char* buffer, uint32_t& size) const
{
    if (!m_open)
        return RegResult::InvalidHandle;
    for (const auto& [name, value] : m_values) {
        if (!reg_names::Equal(name, valueName))
            continue;
        const uint64_t needed = static_cast<uint64_t>(value.size()) + 1;
        const uint32_t available = size;
        // The clamp keeps the reported size within 32 bits; such a value can never fit, since
        // `available` is at most UINT32_MAX.
        size = needed > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(needed);
        if (!buffer)
            return RegResult::Success; // a size query
        if (needed > available)
            return RegResult::MoreData;
        std::memcpy(buffer, value.data(), value.size());
        buffer[value.size()] = '\0';
        return RegResult::Success;
    }
    return RegResult::FileNotFound;
}

// Does not check `m_open`; an unopened key holds no values, so it returns nullopt.
std::optional<std::string> RegKey::GetString(std::string_view valueName) const
{
    for (const auto& [name, value] : m_values) {
        if (reg_names::Equal(name, valueName))
            return value;
    }
    return std::nullopt;
}

Registry::Registry(std::filesystem::path file)
    : m_file(std::move(file))
{
}

Registry Registry::Default() { return Registry(DefaultPath()); }

std::filesystem::path Registry::DefaultPath()
{
    // $ZELVORA_REGISTRY is used as given, relative or not; only XDG_CONFIG_HOME must be absolute.
    if (const char* file = std::getenv("ZELVORA_REGISTRY"); file && *file)
        return file;
    std::filesystem::path config;
    // The XDG base directory rules say relative values are to be ignored.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        config = xdg;
    else
        config = HomeDirectory() / ".config";
    return config / "zelvora" / "registry.reg";
}

// Loads the store for reading: a missing, unreadable or malformed file reads as empty.
static RegTree LoadForReading(const std::filesystem::path& file, std::string& lastError)
{
    std::string text;
    bool missing = false;
    // A missing file is not an error and leaves `lastError` untouched; a successful load never
    // clears it either.
    if (!ReadWholeFile(file, text, &missing)) {
        if (!missing)
            lastError = "cannot read the registry file " + file.string() + ": " + std::strerror(errno);
        return RegTree();
    }
    std::string why;
    auto tree = RegTree::Parse(text, &why);
    if (!tree) {
        lastError = "the registry file " + file.string() + " is malformed (" + why + ")";
        return RegTree();
    }
    return std::move(*tree);
}

// Loads the store inside a write transaction: here a malformed or unreadable file is an error.
static RegResult LoadForWriting(const std::filesystem::path& file, std::string& text, bool& missing,
    std::optional<RegTree>& tree, std::string& lastError)
{
    // A missing file counts as empty text, which parses to an empty tree; `missing` then makes
    // Update write the file even when the edit changes nothing.
    if (!ReadWholeFile(file, text, &missing) && !missing) {
        lastError = "cannot read the registry file " + file.string() + ": " + std::strerror(errno);
        return RegResult::AccessDenied;
    }
    std::string why;
    tree = RegTree::Parse(text, &why);
    if (!tree) {
        // Writing now would throw away whatever the file holds; somebody has to look at it.
        lastError = "the registry file " + file.string() + " is malformed (" + why
            + "); it is left untouched until it is repaired or removed";
        return RegResult::InvalidData;
    }
    return RegResult::Success;
}

RegResult Registry::OpenKey(RegRoot root, std::string_view path, RegKey& key) const
{
    // Reset first, so any failure leaves `key` closed and without values.
    key = RegKey();
    const RegTree tree = LoadForReading(m_file, m_lastError);
    const auto* found = tree.Find(root, path);
    if (!found)
        return RegResult::FileNotFound;
    // The values are copied because the tree is destroyed when this method returns.
    key.m_values = found->values;
    key.m_open = true;
    return RegResult::Success;
}

RegResult Registry::EnumSubKeys(RegRoot root, std::string_view path, std::vector<std::string>& names) const
{
    names.clear();
    const RegTree tree = LoadForReading(m_file, m_lastError);
    const auto* found = tree.Find(root, path);
    if (!found)
        return RegResult::FileNotFound;
    // Names come in their stored spelling, in tree order.
    for (const auto& child : found->subKeys)
        names.push_back(child.name);
    return RegResult::Success;
}

RegResult Registry::EnumValues(
    RegRoot root, std::string_view path, std::vector<std::pair<std::string, std::string>>& values) const
{
    values.clear();
    const RegTree tree = LoadForReading(m_file, m_lastError);
    const auto* found = tree.Find(root, path);
    if (!found)
        return RegResult::FileNotFound;
    values = found->values;
    return RegResult::Success;
}

RegResult Registry::CreateKey(RegRoot root, std::string_view path)
{
    return Update([&](RegTree& tree) {
        tree.Create(root, path);
        return RegResult::Success;
    });
}

RegResult Registry::SetString(RegRoot root, std::string_view path, std::string_view valueName, std::string_view value)
{
    return Update([&](RegTree& tree) {
        RegTree::SetValue(tree.Create(root, path), valueName, value);
        return RegResult::Success;
    });
}

RegResult Registry::DeleteValue(RegRoot root, std::string_view path, std::string_view valueName)
{
    return Update([&](RegTree& tree) {
        // Uses Find rather than Create, so deleting from a missing key does not create it, and
        // FileNotFound leaves the file unwritten.
        auto* key = tree.Find(root, path);
        return key && RegTree::DeleteValue(*key, valueName) ? RegResult::Success : RegResult::FileNotFound;
    });
}

RegResult Registry::DeleteKey(RegRoot root, std::string_view path)
{
    // Caught before Update, so no lock is taken and the file is not read; a path of only
    // backslashes also names the root.
    if (reg_names::Split(path).empty()) {
        m_lastError = "a root key cannot be deleted";
        return RegResult::InvalidParameter;
    }
    return Update([&](RegTree& tree) {
        return tree.DeleteTree(root, path) ? RegResult::Success : RegResult::FileNotFound;
    });
}

RegResult Registry::Update(const std::function<RegResult(RegTree&)>& edit)
{
    std::error_code ec;
    // Errors are ignored here; a directory that could not be created shows up as a failure to open
    // the lock file.
    if (m_file.has_parent_path())
        std::filesystem::create_directories(m_file.parent_path(), ec);
    // The lock lives until this function returns, covering the read, the edit and the write, so
    // concurrent writers run one after another and each sees the last one's result.
    StoreLock lock(m_file);
    if (!lock.Held()) {
        m_lastError = lock.Error();
        return RegResult::AccessDenied;
    }
    std::string text;
    bool missing = false;
    std::optional<RegTree> tree;
    if (const RegResult loaded = LoadForWriting(m_file, text, missing, tree, m_lastError); loaded != RegResult::Success)
        return loaded;
    // `tree` is engaged here, since LoadForWriting returned Success only after a successful parse.
    const RegResult result = edit(*tree);
    if (result != RegResult::Success) {
        m_lastError = result == RegResult::FileNotFound ? "no such key or value" : "the change was refused";
        return result;
    }
    // CreateKey(root, "a\x01b") passes through Create but is refused here, and nothing is written.
    if (!tree->NamesValid()) {
        m_lastError = "a key name is empty or holds a control character";
        return RegResult::InvalidParameter;
    }
    const std::string updated = tree->Serialize();
    // An edit that leaves the serialized text unchanged, such as setting a value to what it
    // already holds, does not rewrite an existing file.
    if (!missing && updated == text)
        return RegResult::Success;
    std::string error;
    if (!WriteFileAtomically(m_file, updated, &error)) {
        m_lastError = error;
        return RegResult::AccessDenied;
    }
    return RegResult::Success;
}

} // namespace zelvora::platform
