#pragma once

// Small stand-ins the composer's tests share: a process launcher that records, and phone
// records as the provider sends them.

#include "platform/process/process.h"
#include "webservice/mms_types.h"
#include "webservice/text_encoding.h"

#include <string>
#include <vector>

namespace zelvora::picture_composer::test {

class RecordingLauncher final : public platform::IProcessLauncher {
public:
    bool Start(std::string_view commandLine) override
    {
        started.emplace_back(commandLine);
        return succeed;
    }
    bool OpenUrl(std::string_view) override { return false; }

    std::vector<std::string> started;
    bool succeed { true };
};

inline webservice::tagMobileStyle Phone(const char* maker, const char* model, int width, int height)
{
    webservice::tagMobileStyle record;
    record.manuf = webservice::Utf8ToUtf16(maker);
    record.name = webservice::Utf8ToUtf16(model);
    record.mediaType = u"JPEG";
    record.width = width;
    record.height = height;
    return record;
}

} // namespace zelvora::picture_composer::test
