// Reading a skin's bitmap, a photo-like 1920 x 3000 picture, in each format, and what checking
// the file's claims first costs of it: the structure check (every block's length and checksum)
// runs on every file before its decoder. A progressive JPEG is read beside the baseline one: its
// decoder gathers ten scans into a buffer of every coefficient before the first row comes out. (An
// RGB PNG's decoding alone, libpng's way and the job's: png_decode_bench.cpp.)
#include "photo_like.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturecheck.h"
#include "platform/pictures/picturefile.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

struct ReadCase {
    const char* name;
    const char* file;
};

// Our encoder's 8-bit RGB PNG, Qt's PNG with alpha, BMP, JPEG and progressive JPEG.
const ReadCase kCases[] = {
    {"RgbPng", "photo.png"},
    {"AlphaPng", "photo-alpha.png"},
    {"Bmp", "photo.bmp"},
    {"Jpeg", "photo.jpg"},
    {"ProgressiveJpeg", "photo-progressive.jpg"},
};

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "malvoren-bench-picture-read";
        fs::create_directories(dir);
        const QImage photo = bench::PhotoLike(1920, 3000);
        const platform::Picture picture(photo);
        platform::SavePicture(picture, dir / "photo.png", platform::PictureFormat::PNG);
        platform::SavePicture(picture, dir / "photo.bmp", platform::PictureFormat::BMP);
        platform::SavePicture(picture, dir / "photo.jpg", platform::PictureFormat::JPEG);
        photo.convertToFormat(QImage::Format_ARGB32)
            .save(QString::fromStdString((dir / "photo-alpha.png").string()), "PNG");
        // At the quality the tool writes its JPEGs, as an editor saves one for the web.
        QImageWriter progressive(QString::fromStdString((dir / "photo-progressive.jpg").string()),
                                 "jpeg");
        progressive.setQuality(platform::kJpegQuality);
        progressive.setProgressiveScanWrite(true);
        progressive.write(photo);
        return dir;
    }();
    return folder;
}

std::string Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Read(benchmark::State& state) {
    const fs::path path = Folder() / kCases[state.range(0)].file;
    state.SetLabel(kCases[state.range(0)].name);
    for (auto _ : state) {
        const platform::PictureRead read = platform::ReadPictureFile(path);
        if (!read.picture)
            state.SkipWithError(read.refusal.c_str());
        benchmark::DoNotOptimize(read.picture);
    }
}
BENCHMARK(Read)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

void CheckStructure(benchmark::State& state) {
    const std::string bytes = Bytes(Folder() / kCases[state.range(0)].file);
    state.SetLabel(kCases[state.range(0)].name);
    for (auto _ : state) {
        const platform::PictureCheck check = platform::CheckPictureBytes(bytes, bytes.size());
        if (check.fault != platform::PictureCheck::Fault::None)
            state.SkipWithError(check.reason.c_str());
        benchmark::DoNotOptimize(check.width);
    }
}
BENCHMARK(CheckStructure)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
