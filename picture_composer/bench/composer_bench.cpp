// How long the composer takes from a camera-sized JPEG to a window-ready canvas, and from the
// frame to the phone-sized JPEG it sends, next to ImageMagick making a thumbnail of the same
// file. Peak memory is reported per benchmark (the peak is reset before each one).
//
//     picture_composer_bench [--benchmark_filter=...]

#include "picture_composer/canvas_model.h"
#include "picture_composer/composer_painter.h"
#include "picture_composer/hand_off.h"
#include "picture_composer/picture_file.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace zelvora::picture_composer;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path f = fs::temp_directory_path() / ("tavolin-bench-" + std::to_string(getpid()));
        fs::create_directories(f);
        return f;
    }();
    return folder;
}

// A 6000 x 4000 picture (24 megapixels) with gradients and fine detail, so the JPEG is of a
// camera's size rather than a flat colour's.
const std::string& CameraJpeg()
{
    static const std::string path = [] {
        QImage image(6000, 4000, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x * 255) / 6000, (y * 255) / 4000, ((x ^ y) * 7) & 0xFF);
        }
        const std::string file = (Folder() / "camera.jpg").string();
        image.save(QString::fromStdString(file), "jpeg", 90);
        return file;
    }();
    return path;
}

void ResetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakMemoryMegabytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

void OpenToCanvas(benchmark::State& state)
{
    const std::string& file = CameraJpeg();
    const QImage skin(625, 417, QImage::Format_RGB32);
    ResetPeakMemory();
    for (auto _ : state) {
        DecodedPicture decoded = DecodePicture(file);
        CanvasModel canvas;
        canvas.Layout(decoded.image.width(), decoded.image.height());
        QImage buffer = BuildCanvasBuffer(skin, decoded.image, canvas);
        benchmark::DoNotOptimize(buffer.constBits());
    }
    state.counters["peak_MB"] = PeakMemoryMegabytes();
}
BENCHMARK(OpenToCanvas)->Unit(benchmark::kMillisecond);

void RenderAndEncode240x320(benchmark::State& state)
{
    const DecodedPicture decoded = DecodePicture(CameraJpeg());
    CanvasModel canvas;
    canvas.SetOutputSize({ 240, 320 });
    canvas.Layout(decoded.image.width(), decoded.image.height());
    const std::string out = (Folder() / "zelvora.jpg").string();
    ResetPeakMemory();
    for (auto _ : state) {
        const QImage output = RenderOutput(decoded.image, canvas.OutputSource(), canvas.OutputSize());
        benchmark::DoNotOptimize(WriteJpeg(output, out));
    }
    state.counters["peak_MB"] = PeakMemoryMegabytes();
}
BENCHMARK(RenderAndEncode240x320)->Unit(benchmark::kMillisecond);

// The nearest thing ImageMagick does: read the same JPEG and write a canvas-sized thumbnail,
// once reading it whole and once letting the decoder shrink while it reads.
void RunConvert(benchmark::State& state, const std::string& options)
{
    if (std::system("command -v convert >/dev/null 2>&1") != 0) {
        state.SkipWithError("ImageMagick's convert is not installed");
        return;
    }
    const std::string command = "convert " + options + " '" + CameraJpeg() + "' -resize 366x275 '"
        + (Folder() / "thumb.jpg").string() + "'";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("convert failed");
    }
    rusage usage {};
    getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["child_peak_MB"] = double(usage.ru_maxrss) / 1024.0;
}

void ImageMagickThumbnail(benchmark::State& state)
{
    RunConvert(state, "");
}
BENCHMARK(ImageMagickThumbnail)->Unit(benchmark::kMillisecond);

void ImageMagickThumbnailShrinkOnLoad(benchmark::State& state)
{
    RunConvert(state, "-define jpeg:size=732x550");
}
BENCHMARK(ImageMagickThumbnailShrinkOnLoad)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(Folder(), ignored);
    return 0;
}
