#include "platform/profile/profile.h"

#include "platform/profile/ini_line.h"
#include "platform/system/atomic_file.h"

#include <algorithm>
#include <cstring>

namespace zelvora::platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Calls `onLine` for each line of `text` without its line feed.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine)
{
    while (!text.empty()) {
        const auto end = text.find('\n');
        onLine(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
}

uint32_t CopyTruncated(std::string_view text, char* buffer, uint32_t size)
{
    if (!buffer || size == 0)
        return 0;
    const auto count = static_cast<uint32_t>(std::min<size_t>(text.size(), size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return count;
}

// GetPrivateProfileInt: an optional sign and the leading decimal digits, wrapping like the
// 32-bit arithmetic of the original; no digits at all reads as 0.
int ParseInt(std::string_view text)
{
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10u + static_cast<uint32_t>(c - '0');
    }
    return static_cast<int>(negative ? 0u - value : value);
}

bool HoldsLineBreakOrNul(std::string_view text)
{
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

Profile Profile::FromText(std::string_view text)
{
    Profile profile;
    profile.m_sections.push_back(Section { "", {} }); // keys before the first section
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    ForEachLine(text, [&](std::string_view raw) {
        const auto line = ini::Classify(raw);
        if (line.kind == ini::LineKind::Section)
            profile.m_sections.push_back(Section { std::string(line.name), {} });
        else if (line.kind == ini::LineKind::Key)
            profile.m_sections.back().entries.push_back(Entry { std::string(line.name), std::string(line.value) });
    });
    return profile;
}

std::optional<Profile> Profile::FromFile(const std::filesystem::path& file)
{
    std::string text;
    if (!ReadWholeFile(file, text))
        return std::nullopt;
    return FromText(text);
}

const Profile::Section* Profile::FindSection(std::string_view name) const
{
    const auto it = std::find_if(m_sections.begin(), m_sections.end(),
        [&](const Section& section) { return ini::EqualNames(section.name, ini::Trim(name)); });
    return it == m_sections.end() ? nullptr : &*it;
}

const Profile::Entry* Profile::FindEntry(std::string_view section, std::string_view key) const
{
    const auto* found = FindSection(section);
    if (!found)
        return nullptr;
    const auto it = std::find_if(found->entries.begin(), found->entries.end(),
        [&](const Entry& entry) { return ini::EqualNames(entry.key, ini::Trim(key)); });
    return it == found->entries.end() ? nullptr : &*it;
}

uint32_t Profile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue,
    char* buffer, uint32_t size) const
{
    return CopyTruncated(GetString(section, key, defaultValue), buffer, size);
}

std::string Profile::GetString(std::string_view section, std::string_view key, std::string_view defaultValue) const
{
    if (const auto* entry = FindEntry(section, key))
        return entry->value;
    // Windows drops trailing blanks of the default as well.
    while (!defaultValue.empty() && (defaultValue.back() == ' ' || defaultValue.back() == '\t'))
        defaultValue.remove_suffix(1);
    return std::string(defaultValue);
}

int Profile::GetInt(std::string_view section, std::string_view key, int defaultValue) const
{
    const auto* entry = FindEntry(section, key);
    // An empty value counts as missing, as in the original, which reads the value as a string
    // with an empty default and gives up when nothing came back.
    if (!entry || entry->value.empty())
        return defaultValue;
    return ParseInt(entry->value);
}

uint32_t Profile::GetKeyNames(std::string_view section, char* buffer, uint32_t size) const
{
    if (!buffer || size == 0)
        return 0;
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    std::string list;
    for (const auto& name : KeyNames(section)) {
        list += name;
        list += '\0';
    }
    if (list.size() + 1 <= size) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        if (list.empty())
            buffer[1] = '\0';
        return static_cast<uint32_t>(list.size());
    }
    // Too small: the list is cut (mid-name as a rule) and still ends in two zeros.
    std::memcpy(buffer, list.data(), size - 2);
    buffer[size - 2] = '\0';
    buffer[size - 1] = '\0';
    return size - 2;
}

std::vector<std::string> Profile::KeyNames(std::string_view section) const
{
    std::vector<std::string> names;
    if (const auto* found = FindSection(section)) {
        for (const auto& entry : found->entries)
            names.push_back(entry.key);
    }
    return names;
}

bool Profile::HasSection(std::string_view section) const { return FindSection(section) != nullptr; }

uint32_t GetPrivateProfileString(std::string_view section, std::string_view key, std::string_view defaultValue,
    char* buffer, uint32_t size, const std::filesystem::path& file)
{
    const auto profile = Profile::FromFile(file);
    return (profile ? *profile : Profile::FromText("")).GetString(section, key, defaultValue, buffer, size);
}

int GetPrivateProfileInt(std::string_view section, std::string_view key, int defaultValue,
    const std::filesystem::path& file)
{
    const auto profile = Profile::FromFile(file);
    return profile ? profile->GetInt(section, key, defaultValue) : defaultValue;
}

namespace {

// Where a write goes: offsets into the text of the first section of that name (the end of its
// last non-blank line) and of the key's line within it.
struct WritePlace {
    bool sectionFound { false };
    size_t sectionEnd { 0 };
    size_t keyStart { std::string::npos };
    size_t keyEnd { 0 };
    std::string_view keySpelling;
};

WritePlace FindWritePlace(std::string_view text, std::string_view section, std::string_view key)
{
    WritePlace place;
    bool inSection = false;
    // A byte-order mark is not part of the first line, for the writer as for the reader.
    size_t offset = text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0;
    ForEachLine(text.substr(offset), [&](std::string_view raw) {
        const size_t start = offset;
        offset += raw.size() + 1;
        if (place.keyStart != std::string::npos)
            return;
        const auto line = ini::Classify(raw);
        if (line.kind == ini::LineKind::Section) {
            // Only the first section of that name counts.
            inSection = !place.sectionFound && ini::EqualNames(line.name, section);
            place.sectionFound = place.sectionFound || inSection;
        }
        if (!inSection)
            return;
        if (line.kind != ini::LineKind::Blank)
            place.sectionEnd = start + raw.size();
        if (line.kind == ini::LineKind::Key && ini::EqualNames(line.name, key)) {
            place.keyStart = start;
            place.keyEnd = start + raw.size();
            place.keySpelling = line.name;
        }
    });
    return place;
}

} // namespace

bool WriteProfileText(std::string& text, std::string_view section, std::string_view key, std::string_view value)
{
    section = ini::Trim(section);
    key = ini::Trim(key);
    if (section.empty() || key.empty() || HoldsLineBreakOrNul(section) || HoldsLineBreakOrNul(key)
        || HoldsLineBreakOrNul(value) || section.find(']') != std::string_view::npos
        || key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';')
        return false;
    const std::string newline = text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
    auto place = FindWritePlace(text, section, key);
    if (place.keyStart != std::string::npos) {
        std::string replacement = std::string(place.keySpelling) + "=" + std::string(value);
        if (text[place.keyEnd - 1] == '\r')
            replacement += '\r'; // the line keeps its own CR
        text.replace(place.keyStart, place.keyEnd - place.keyStart, replacement);
        return true;
    }
    const std::string entry = std::string(key) + "=" + std::string(value);
    if (place.sectionFound) {
        // After the section's last line; that line may end the file without a line break.
        if (place.sectionEnd > 0 && text[place.sectionEnd - 1] == '\r')
            --place.sectionEnd;
        text.insert(place.sectionEnd, newline + entry);
        return true;
    }
    if (!text.empty() && text.back() != '\n')
        text += newline;
    if (!text.empty() && !text.ends_with(newline + newline))
        text += newline; // a blank line between sections
    text += "[" + std::string(section) + "]" + newline + entry + newline;
    return true;
}

bool WritePrivateProfileString(std::string_view section, std::string_view key, std::string_view value,
    const std::filesystem::path& file)
{
    std::string text;
    bool missing = false;
    if (!ReadWholeFile(file, text, &missing) && !missing)
        return false;
    if (!WriteProfileText(text, section, key, value))
        return false;
    return WriteFileAtomically(file, text);
}

} // namespace zelvora::platform
