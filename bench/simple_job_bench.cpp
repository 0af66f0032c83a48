// The whole "Simple" job in-process, the way batch mode runs it: a generated 1920 x 1200 skin
// whose bitmap is a photo-like 1920 x 3000 PNG, resized to 2560 x 1600. Separate stages show
// where the time goes: reading the bitmap, composing (and the tool's box filter alone), writing
// the PNG. The same job on the same picture saved as a JPEG, a palette PNG and a 16-bit RGB PNG
// shows what the other decoders cost.
#include "engine/picture/bitmap_files.h"
#include "engine/picture/output_caps.h"
#include "engine/picture/pictures.h"
#include "engine/picture/scaler.h"
#include "engine/picture/simple_bitmap.h"
#include "engine/xml/analysis.h"
#include "engine/xml/rescale.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "messages/messages.h"
#include "photo_like.h"
#include "platform/pictures/picture.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "malvoren-simple-bench";
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        bench::WriteLargeSkin(dir / "in" / "skin.xml", dir / "in" / "skin.png");
        ::setenv("MALVOREN_APP_DIR", (dir / "out").c_str(), 1);
        Variables::RC = "\n";
        Language::SetMessages();
        return dir;
    }();
    return folder;
}

/// The input folders of the other bitmap kinds, each the large skin beside its picture in that
/// kind: "in-jpeg" (skin.jpg), "in-palette" (an 8-bit palette PNG) and "in-16bit" (16-bit RGB).
const char* const kKinds[] = {"in", "in-jpeg", "in-palette", "in-16bit"};

void WriteKinds() {
    static const bool written = [] {
        const fs::path in = Folder() / "in";
        const QImage photo(QString::fromStdString((in / "skin.png").string()));
        for (const char* kind : {"in-jpeg", "in-palette", "in-16bit"}) {
            const fs::path dir = Folder() / kind;
            fs::create_directories(dir);
            fs::copy_file(in / "skin.xml", dir / "skin.xml", fs::copy_options::overwrite_existing);
        }
        photo.save(QString::fromStdString((Folder() / "in-jpeg" / "skin.jpg").string()), "JPEG",
                   90);
        photo.convertToFormat(QImage::Format_Indexed8)
            .save(QString::fromStdString((Folder() / "in-palette" / "skin.png").string()), "PNG");
        photo.convertToFormat(QImage::Format_RGBX64)
            .save(QString::fromStdString((Folder() / "in-16bit" / "skin.png").string()), "PNG");
        return true;
    }();
    (void)written;
}

void StartJob(const char* kind = "in") {
    Variables::InputXMLPath = (Folder() / kind / "skin.xml").string();
    Variables::OutputXMLPath = (Folder() / "out" / "skin.xml").string();
    Variables::outWidth = 2560;
    Variables::outHeight = 1600;
    Variables::ResizeMethod = "simple";
    Variables::Job_Ok = true;
    Variables::XMLSavedThisJob = false;
    Variables::Lecture(Variables::InputXMLPath, Variables::BrowserStyle::Read);
    Variables::Open_XML();
    Variables::XML_Job();
}

/// The bitmap as the job takes it: read once by the up-front check and decoded once after it
/// (before the skin's passes in the job; the time is the same), and handed to the opener.
std::optional<Variables::CheckedBitmap> CheckBitmap() {
    return Variables::DecodePassedBitmap(
               Variables::RefuseUnusableBitmapOrOversizedPictures(Variables::ResizeMethod).bitmap)
        .bitmap;
}

void WholeJob(benchmark::State& state) {
    for (auto _ : state) {
        StartJob();
        Variables::Open_Picture("", CheckBitmap());
        Variables::Scale_Picture();
        Variables::Save_Picture();
        if (!Variables::Job_Ok)
            state.SkipWithError("the job failed");
    }
    state.counters["MB_out"] =
        static_cast<double>(fs::file_size(Folder() / "out" / "skin.png")) / 1e6;
}
BENCHMARK(WholeJob)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The whole job with the bitmap in each kind: 0 the 8-bit RGB PNG, 1 JPEG, 2 palette PNG,
// 3 16-bit RGB PNG.
void WholeJobOfKind(benchmark::State& state) {
    WriteKinds();
    const char* kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    for (auto _ : state) {
        StartJob(kind);
        Variables::Open_Picture("", CheckBitmap());
        Variables::Scale_Picture();
        Variables::Save_Picture();
        if (!Variables::Job_Ok)
            state.SkipWithError("the job failed");
    }
}
BENCHMARK(WholeJobOfKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void ReadBitmapOfKind(benchmark::State& state) {
    WriteKinds();
    const char* kind = kKinds[state.range(0)];
    state.SetLabel(kind);
    StartJob(kind);
    for (auto _ : state)
        Variables::Open_Picture("", CheckBitmap());
}
BENCHMARK(ReadBitmapOfKind)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void ReadBitmap(benchmark::State& state) {
    StartJob();
    for (auto _ : state)
        Variables::Open_Picture("", CheckBitmap());
}
BENCHMARK(ReadBitmap)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void Compose(benchmark::State& state) {
    StartJob();
    Variables::Open_Picture("");
    const platform::PicturePtr input = Variables::BMP_picture;
    for (auto _ : state) {
        Variables::BMP_picture = input;
        Variables::Scale_Picture();
    }
}
BENCHMARK(Compose)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void WritePng(benchmark::State& state) {
    StartJob();
    Variables::Open_Picture("");
    Variables::Scale_Picture();
    const platform::PicturePtr composed = Variables::BMP_picture;
    for (auto _ : state) {
        Variables::BMP_picture = composed;
        Variables::Save_Picture();
    }
}
BENCHMARK(WritePng)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The tool's own box filter alone, on the job's photo-like 1920 x 3000 bitmap: 0 grows it by the
// job's 2560 / 1920, 1 shrinks it to three quarters.
void BoxFilter(benchmark::State& state) {
    const auto source = std::make_shared<platform::Picture>(bench::PhotoLike(1920, 3000));
    const bool grows = state.range(0) == 0;
    const int width = grows ? 2560 : 1440;
    const int height = grows ? 4000 : 2250;
    state.SetLabel(grows ? "grow" : "shrink");
    for (auto _ : state)
        benchmark::DoNotOptimize(Variables::ScalePicture1(source, width, height));
}
BENCHMARK(BoxFilter)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
