#pragma once

// The private-profile (ini) functions with the Windows semantics the suite relies on:
// section and key names match case-insensitively; values are trimmed of surrounding blanks,
// and one pair of matching quotes around a value is removed; a missing key gives the caller's
// default; a value longer than the buffer is truncated to size - 1 bytes plus a zero; an
// integer is read from its leading decimal digits (an optional sign first), a value that is
// no number reads as 0 and an empty value gives the default. When a section or a key appears
// twice, the first one counts. Lines without "=" are ignored, as are comment lines starting
// with ';'; keys before the first section belong to the section named "". Works on a file or
// on text held in memory (the scrambled settings file is read in memory).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelvora::platform {

class Profile {
public:
    static Profile FromText(std::string_view text);
    // nullopt when the file cannot be read.
    static std::optional<Profile> FromFile(const std::filesystem::path& file);

    // GetPrivateProfileString: copies into buffer (always zero-terminated when size > 0) and
    // returns the number of bytes copied, without the zero.
    uint32_t GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
        char* buffer, uint32_t size) const;
    std::string GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const;

    // GetPrivateProfileInt.
    int GetInt(std::string_view section, std::string_view key, int defaultValue) const;

    // GetPrivateProfileString with a null key: the section's key names, each zero-terminated,
    // then one more zero; truncated to the buffer as Windows does. Returns the bytes copied
    // without the final zero.
    uint32_t GetKeyNames(std::string_view section, char* buffer, uint32_t size) const;
    std::vector<std::string> KeyNames(std::string_view section) const;

    bool HasSection(std::string_view section) const;

private:
    struct Entry {
        std::string key;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    const Section* FindSection(std::string_view name) const;
    const Entry* FindEntry(std::string_view section, std::string_view key) const;

    std::vector<Section> m_sections;
};

// The file forms, as the Windows functions take them.
uint32_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
    char* buffer, uint32_t size, const std::filesystem::path& file);
int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
    const std::filesystem::path& file);
// Writes (or replaces) one key, creating the section and the file as needed; the rest of the
// file is kept as it was. The file is replaced atomically. False when it cannot be written.
bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
    const std::filesystem::path& file);

// The same edit on ini text held in memory (a scrambled file is edited unscrambled). False, and
// the text unchanged, when the names or the value cannot be stored on one line: a line break
// or NUL anywhere, an empty section or key name, ']' in the section name, '=' in the key.
bool WriteProfileText(std::string& text, std::string_view section, std::string_view key, std::string_view value);

} // namespace zelvora::platform
