#pragma once

// File-backed stand-in for the two registry roots the suite uses (HKLM and HKCR).
//
// The whole store is one human-readable ".reg"-style text file at $ZELVORA_REGISTRY (default
// $XDG_CONFIG_HOME/zelvora/registry.reg, or ~/.config/zelvora/registry.reg). Every write
// locks the store across processes, re-reads it, applies the change and replaces the file
// atomically (temporary file and rename), so a crash never leaves it half-written and two
// writers never lose each other's keys. A malformed file reads as empty and makes every
// writer fail with RegResult::InvalidData; it is never overwritten silently.
//
// Key and value names are case-insensitive, as on Windows; the spelling of the first write
// is kept. Paths use backslashes between key names ("software\\zelvora"). Values are strings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::platform {

enum class RegRoot { LocalMachine, ClassesRoot };

// The Windows status numbers the callers compare with.
enum class RegResult : long {
    Success = 0,
    FileNotFound = 2, // key or value missing
    AccessDenied = 5, // the store cannot be written
    InvalidHandle = 6, // the key was never opened
    InvalidData = 13, // malformed store (writers refuse to touch it)
    InvalidParameter = 87, // a key name the store cannot hold (empty, control characters) or the root itself
    MoreData = 234, // value longer than the caller's buffer: nothing was read
};

// One key's values, read when the key was opened (the suite reads a key right after opening it).
class RegKey {
public:
    RegKey() = default;

    // RegQueryValueEx for a string value: on entry `size` is the buffer's size in bytes, on
    // return the value's size including its terminating zero. FileNotFound when the value is
    // missing; MoreData (and nothing copied) when size including the zero exceeds the buffer.
    RegResult QueryString(std::string_view valueName, char* buffer, uint32_t& size) const;
    std::optional<std::string> GetString(std::string_view valueName) const;

    bool IsOpen() const { return m_open; }

private:
    friend class Registry;
    bool m_open { false };
    std::vector<std::pair<std::string, std::string>> m_values;
};

// A parsed store, as edited inside Registry::Update.
class RegTree {
public:
    struct Key {
        std::string name; // spelling of the first write
        std::vector<std::pair<std::string, std::string>> values; // "" is the default value
        std::vector<Key> subKeys;
    };

    // Parses the text form; nullopt when the text is malformed (`error`, when given, says
    // which line and why).
    static std::optional<RegTree> Parse(std::string_view text, std::string* error = nullptr);
    std::string Serialize() const;

    // Paths are backslash-separated key names; empty names between separators are skipped, so
    // "" is the root itself. Pointers and references stay valid until the next Create or
    // DeleteTree.
    Key* Find(RegRoot root, std::string_view path);
    const Key* Find(RegRoot root, std::string_view path) const;
    Key& Create(RegRoot root, std::string_view path);
    bool DeleteTree(RegRoot root, std::string_view path); // the key and everything below it
    static void SetValue(Key& key, std::string_view name, std::string_view value);
    static bool DeleteValue(Key& key, std::string_view name);

    // True when every key name can be stored and read back (no control characters).
    bool NamesValid() const;

private:
    Key m_localMachine { "HKEY_LOCAL_MACHINE", {}, {} };
    Key m_classesRoot { "HKEY_CLASSES_ROOT", {}, {} };
};

class Registry {
public:
    explicit Registry(std::filesystem::path file);
    // The store named by $ZELVORA_REGISTRY, or the default location.
    static Registry Default();
    static std::filesystem::path DefaultPath();

    const std::filesystem::path& File() const { return m_file; }

    // Read side. A missing or malformed store reads as empty.
    RegResult OpenKey(RegRoot root, std::string_view path, RegKey& key) const;
    RegResult EnumSubKeys(RegRoot root, std::string_view path, std::vector<std::string>& names) const;
    RegResult EnumValues(RegRoot root, std::string_view path,
        std::vector<std::pair<std::string, std::string>>& values) const;

    // Write side; each call is one atomic, locked transaction.
    RegResult CreateKey(RegRoot root, std::string_view path);
    RegResult SetString(RegRoot root, std::string_view path, std::string_view valueName, std::string_view value);
    RegResult DeleteValue(RegRoot root, std::string_view path, std::string_view valueName);
    RegResult DeleteKey(RegRoot root, std::string_view path); // whole subtree
    // Several edits as one transaction. The edit returns Success to commit; anything else
    // leaves the store unchanged and is returned.
    RegResult Update(const std::function<RegResult(RegTree&)>& edit);

    // A readable explanation of the last failure of this object (for tools' messages).
    const std::string& LastError() const { return m_lastError; }

private:
    std::filesystem::path m_file;
    mutable std::string m_lastError;
};

} // namespace zelvora::platform
