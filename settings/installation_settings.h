#pragma once

// The installation settings as each of the four deliverables reads them.
//
// Registry key HKLM "software\zelvora" (opened for reading values):
//   path   installation directory, with its trailing '/'
//   ini    file name of the settings file, relative to path
//   shell  file name of the sending shell (Perchway only)
// Registry values are read into buffers of 260 bytes (1024 in Perchway); a value that does not
// fit stops the read and leaves every setting at its initial value. A missing value reads as "".
//
// Settings file: Tavolin and Corvane use path + ini joined directly; Quillet and Perchway use
// path + "/" + ini (a doubled '/' is harmless). The file is scrambled on disk (scramble.h);
// it is unscrambled in memory with the key string "zelvora" and never written by a reader.
// When it is missing or not a valid scrambled file, the reader's defaults apply. Text values
// are truncated to 259 bytes (1023 in Perchway); integers read as the platform's profile
// integer (leading decimal digits; not a number reads as 0).
//
// Reader    Section      Key            Type  Default           Field
// Tavolin   WebService   URL            text  ""                webServiceUrl
//           Cooperation  URL            text  kDefaultPartnerText partnerText
//           (registry unreadable: both texts stay empty)
// Corvane   WebService   URL            text  ""                webServiceUrl
//           Cooperation  ID             int   0                 cooperationId
//           UpFile       SendLen        int   1024              sendLen
//           Portal       (every key)    text  (none)            portal: overrides of the
//                                                               operator portal's constants
// Quillet   DownLoad     Readlen        int   4096              readLen
//           DownLoad     RetryInterval  int   1000              retryInterval
//           DownLoad     RetrySum       int   5                 retrySum
//           DownLoad     SaveLen        int   204800            saveLen
//           DownLoad     ThreadSum      int   10                threadSum
//           (also installDirectory = path as read, settingsFile = the file's path)
// Perchway  Perchway     interval       int   1000              interval
//           Perchway     audiofilter    text  ".mp3;.arm"       audioFilter
//           Perchway     showtime       int   1000              showTime
//           Cooperation  ID             int   0                 cooperationId
//           (also shellPath = path + "/" + shell; an unreadable settings file restores the
//           three Perchway defaults but keeps cooperationId as it was)
//
// Sections other than a reader's own are ignored by it; the Portal section is Corvane's alone.

#include "platform/registry/registry.h"

#include <map>
#include <string>

namespace zelvora::settings {

inline constexpr std::string_view kRegistryKey = "software\\zelvora";
inline constexpr std::string_view kDefaultPartnerText = "www.brisvane.example";

struct TavolinSettings {
    std::string webServiceUrl;
    std::string partnerText;
};

struct CorvaneSettings {
    std::string webServiceUrl;
    int cooperationId { 0 };
    int sendLen { 1024 };
    // Key names as spelled in the file; empty when the section is absent.
    std::map<std::string, std::string> portal;
};

struct QuilletSettings {
    std::string installDirectory;
    std::string settingsFile;
    int readLen { 4096 };
    int retryInterval { 1000 };
    int retrySum { 5 };
    int saveLen { 204800 };
    int threadSum { 10 };
};

struct PerchwaySettings {
    int interval { 1000 };
    std::string audioFilter { ".mp3;.arm" };
    int showTime { 1000 };
    int cooperationId { 0 };
    std::string shellPath;
};

TavolinSettings ReadTavolinSettings(const platform::Registry& registry);
CorvaneSettings ReadCorvaneSettings(const platform::Registry& registry);
QuilletSettings ReadQuilletSettings(const platform::Registry& registry);
// The toolbar reads again at every page load: what a read does not reach keeps its value
// from `current`.
PerchwaySettings ReadPerchwaySettings(const platform::Registry& registry, PerchwaySettings current = {});

} // namespace zelvora::settings
