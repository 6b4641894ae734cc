/*
 * Keeps the provider's phone records behind a placeholder entry and answers the composer's list
 * questions from them by linear scans, comparing names after conversion from UTF-16 to UTF-8. The
 * placeholder carries the start output size, so every list has at least one maker and one model.
 * FetchPhoneList makes a service client for a single call and wraps whatever records it returns.
 */
#include "picture_composer/phone_list.h"

#include "webservice/mms_service.h"
#include "webservice/text_encoding.h"

namespace zelvora::picture_composer {

namespace {

    std::string Narrow(const webservice::NullableString& text)
    {
        // A null name becomes the empty string, so records without a maker or model name compare
        // as empty.
        return text ? webservice::Utf16ToUtf8(*text) : std::string();
    }

    bool IsUsableSide(int32_t side)
    {
        // Accepts 1 to kMaxOutputSide; 0, negative values and 5000, for example, are rejected.
        return side > 0 && side <= kMaxOutputSide;
    }

} // namespace

PhoneList::PhoneList(std::vector<webservice::tagMobileStyle> serviceRecords)
{
    m_records.reserve(serviceRecords.size() + 1);
    webservice::tagMobileStyle placeholder;
    placeholder.manuf = webservice::Utf8ToUtf16(kPlaceholderMaker);
    placeholder.name = webservice::Utf8ToUtf16(kPlaceholderModel);
    placeholder.mediaType = std::u16string();
    placeholder.width = kStartOutputSize.cx;
    placeholder.height = kStartOutputSize.cy;
    // The placeholder is always first, so index 0 of the maker and model lists is the placeholder,
    // and choosing it gives the start size.
    m_records.push_back(std::move(placeholder));
    for (webservice::tagMobileStyle& record : serviceRecords)
        m_records.push_back(std::move(record));
}

std::vector<std::string> PhoneList::Makers() const
{
    std::vector<std::string> makers;
    std::string last;
    for (const webservice::tagMobileStyle& record : m_records) {
        std::string maker = Narrow(record.manuf);
        // Only the previous entry is compared: makers A, A, B, A give the placeholder, A, B and A
        // again.
        if (maker == last)
            continue;
        last = maker;
        makers.push_back(std::move(maker));
    }
    return makers;
}

std::vector<std::string> PhoneList::ModelsOf(std::string_view maker) const
{
    std::vector<std::string> models;
    for (const webservice::tagMobileStyle& record : m_records) {
        if (Narrow(record.manuf) == maker)
            models.push_back(Narrow(record.name));
    }
    return models;
}

std::optional<CSize> PhoneList::OutputSizeFor(std::string_view model) const
{
    std::optional<CSize> size;
    // Every record is visited, so a later record with the same name overrides an earlier one, even
    // when its size is not usable.
    for (const webservice::tagMobileStyle& record : m_records) {
        if (Narrow(record.name) != model)
            continue;
        // A screen side of zero means the provider does not know it. Negative and absurd
        // sides are taken the same way: no output bitmap of that size could be made.
        if (IsUsableSide(record.width) && IsUsableSide(record.height))
            size = CSize { record.width, record.height };
        else
            size = kStartOutputSize;
    }
    return size;
}

PhoneList FetchPhoneList(const std::string& endpoint)
{
    webservice::MMSService service;
    service.SetUrl(endpoint);
    std::vector<webservice::tagMobileStyle> records;
    // The call's result is not examined; whatever the call leaves in records is kept.
    service.GetMobileStyle(records);
    return PhoneList(std::move(records));
}

} // namespace zelvora::picture_composer
