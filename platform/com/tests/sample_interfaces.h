#pragma once

// The sample in-process server the component layer is tested with (ComSample.so), as its
// clients see it.

#include "platform/com/com.h"

namespace zelvora::com_sample {

namespace com = zelvora::platform::com;

inline constexpr com::CLSID kCounterClsid = com::MakeGuid("{5B0C7E10-3F6A-4C8E-9A51-1D2E3F405162}");
inline constexpr com::CLSID kGreedyClsid = com::MakeGuid("{5B0C7E11-3F6A-4C8E-9A51-1D2E3F405162}");
inline constexpr com::GUID kLibid = com::MakeGuid("{5B0C7E12-3F6A-4C8E-9A51-1D2E3F405162}");
inline constexpr com::GUID kAppId = com::MakeGuid("{5B0C7E13-3F6A-4C8E-9A51-1D2E3F405162}");

inline constexpr const char* kCounterProgId = "ComSample.Counter.1";
inline constexpr const char* kCounterIndependentProgId = "ComSample.Counter";

struct tagSampleParam {
    com::Bstr strName;
    int32_t iCount { 0 };
};

// dispatch ids 1 to 5, in this order.
class ISampleCounter : public com::IDispatch {
public:
    static constexpr com::IID kIid = com::MakeGuid("{5B0C7E20-3F6A-4C8E-9A51-1D2E3F405162}");

    virtual com::HRESULT Add(int32_t value) = 0;
    // Writes "<name>:<value + total>" to the file; E_INVALIDARG for an empty path.
    virtual com::HRESULT Note(const com::Bstr& path, int32_t value) = 0;
    // Raises Wave with the bytes 0, 1, ... count - 1 on the calling thread.
    virtual com::HRESULT RaiseWave(uint8_t count) = 0;
    // The same on a thread of its own, waiting until it has ended.
    virtual com::HRESULT RaiseWaveOnThread(uint8_t count) = 0;
    // A record by value: reachable through the vtable only.
    virtual com::HRESULT Configure(tagSampleParam param) = 0;

protected:
    ~ISampleCounter() = default;
};

class ISampleEvents : public com::IDispatch {
public:
    static constexpr com::IID kIid = com::MakeGuid("{5B0C7E21-3F6A-4C8E-9A51-1D2E3F405162}");

    // dispatch id 1: `arg` points at `num` bytes.
    virtual com::HRESULT Wave(uint8_t* arg, uint8_t num) = 0;

protected:
    ~ISampleEvents() = default;
};

// A custom interface of the counter for tests that look inside.
class ISampleProbe : public com::IUnknown {
public:
    static constexpr com::IID kIid = com::MakeGuid("{5B0C7E22-3F6A-4C8E-9A51-1D2E3F405162}");

    virtual int32_t Total() = 0;
    virtual std::string Name() = 0;

protected:
    ~ISampleProbe() = default;
};

} // namespace zelvora::com_sample
