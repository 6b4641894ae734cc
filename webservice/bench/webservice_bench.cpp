// Speed of the request side (envelope, Base64) and of whole calls over one kept connection.
//
//     webservice_bench --benchmark_filter=Envelope
//     ZELVORA_BENCH_ENDPOINT=http://127.0.0.1:8080/Brisvane/MMSService.asmx webservice_bench
// calls_per_second.sh starts the simulator, runs the call benchmark and curl on the same requests.
#include "webservice/base64.h"
#include "webservice/mms_service.h"
#include "webservice/soap_envelope.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

using namespace zelvora::webservice;

std::vector<uint8_t> Piece()
{
    std::vector<uint8_t> bytes(64 * 1024);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 131 + (i >> 8));
    return bytes;
}

void Base64Of64KiB(benchmark::State& state)
{
    const auto bytes = Piece();
    std::string out;
    for (auto _ : state) {
        out.clear();
        AppendBase64(out, bytes);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(Base64Of64KiB);

void EnvelopeOf64KiBPiece(benchmark::State& state)
{
    const auto bytes = Piece();
    tagAdvanceUpFile piece;
    piece.szContent = bytes;
    piece.smStyle = MediaStyle::ARM;
    piece.strSender = u"13800138000";
    piece.strPassword = u"246810";
    piece.beginPos = 65536;
    piece.ID = u"U-20261212-0001";
    std::string body;
    for (auto _ : state) {
        body.clear();
        SoapEnvelopeWriter writer(body);
        writer.Begin("AdvanceUpLoadFile");
        WriteRecord(writer, "file", piece);
        benchmark::DoNotOptimize(writer.End());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(EnvelopeOf64KiBPiece);

void EscapeChineseText(benchmark::State& state)
{
    std::u16string text;
    for (int i = 0; i < 1000; ++i)
        text += u"请选择手机厂商 Nokia 6600 <&>";
    std::string out;
    for (auto _ : state) {
        out.clear();
        benchmark::DoNotOptimize(AppendEscaped(out, text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size() * 2));
}
BENCHMARK(EscapeChineseText);

// Whole GetSeqNO calls over one kept connection to a running service.
void CallsOverKeptConnection(benchmark::State& state)
{
    const char* endpoint = std::getenv("ZELVORA_BENCH_ENDPOINT");
    if (!endpoint) {
        state.SkipWithError("set ZELVORA_BENCH_ENDPOINT to a running service's URL");
        return;
    }
    // One client for every run of the benchmark, so all calls share its kept connection.
    static MMSService service(endpoint);
    NullableString seq;
    for (auto _ : state) {
        if (!service.GetSeqNO(seq)) {
            state.SkipWithError(std::string(SoapErrorName(service.GetLastError())).c_str());
            break;
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(CallsOverKeptConnection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
