// Decoding an 8-bit RGB PNG, the kind our encoder writes and most skins' bitmaps are, its bytes
// in memory and checked: libpng alone (`DecodePng`), and the job's way (`DecodePngInPlace`:
// libdeflate inflates the pixel data in one call and our code reverses the row filters, while
// libpng reads the rest of the file). Both put the rows in order on a second thread. Pictures:
// a photo-like 1920 x 3000 (little to deflate, as cameras leave it) and a skin's graphics of
// 2560 x 2133 (flat panels, long matches). Inflating alone is measured beside them: zlib, as
// libpng runs it, against libdeflate.
#include "graphics_skin.h"
#include "photo_like.h"
#include "platform/pictures/pngdecoder.h"
#include "platform/pictures/pngencoder.h"

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

struct Source {
    const char* name;
    QImage (*make)();
};

const Source kSources[] = {
    {"Photo", [] { return bench::PhotoLike(1920, 3000); }},
    {"Graphics", [] { return bench::GraphicsSkin(2560, 1600, 2133); }},
};

/// The PNG file of source `i`, as our encoder writes it.
const std::string& File(std::size_t i) {
    static std::string files[std::size(kSources)];
    if (files[i].empty())
        files[i] = platform::EncodePng(kSources[i].make());
    return files[i];
}

std::uint32_t Big32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

/// The zlib stream of a PNG file: its IDAT blocks' bodies, joined.
std::string Stream(const std::string& png) {
    std::string stream;
    const auto* d = reinterpret_cast<const unsigned char*>(png.data());
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const std::uint32_t length = Big32(d + at);
        if (std::memcmp(d + at + 4, "IDAT", 4) == 0)
            stream.append(png, at + 8, length);
        at += 12 + std::size_t{length};
    }
    return stream;
}

void Label(benchmark::State& state, std::size_t source, const char* how) {
    state.SetLabel(std::string(kSources[source].name) + "/" + how);
}

void Decode(benchmark::State& state) {
    const auto source = static_cast<std::size_t>(state.range(0));
    const bool inPlace = state.range(1) == 1;
    const std::string& file = File(source);
    Label(state, source, inPlace ? "InPlace" : "LibpngAlone");
    std::int64_t pixels = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string copy = file;
        state.ResumeTiming();
        const platform::PngDecode decode =
            inPlace ? platform::DecodePngInPlace(copy, 100'000'000, platform::PngChecksums::Checked)
                    : platform::DecodePng(copy, 100'000'000, platform::PngChecksums::Checked);
        if (!decode.Decoded())
            state.SkipWithError(decode.check.reason.c_str());
        pixels = decode.check.width * decode.check.height;
        benchmark::DoNotOptimize(decode.image);
    }
    state.SetItemsProcessed(state.iterations() * pixels);
}
BENCHMARK(Decode)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void Inflate(benchmark::State& state) {
    const auto source = static_cast<std::size_t>(state.range(0));
    const bool deflate = state.range(1) == 1;
    const QImage image = kSources[source].make();
    const std::string stream = Stream(File(source));
    // Each row its filter byte and three bytes a pixel.
    std::string rows((std::size_t{3} * image.width() + 1) * image.height(), '\0');
    Label(state, source, deflate ? "Libdeflate" : "Zlib");
    libdeflate_decompressor* inflater = libdeflate_alloc_decompressor();
    for (auto _ : state) {
        bool whole = false;
        if (deflate) {
            std::size_t out = 0;
            whole = libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), rows.data(),
                                               rows.size(), &out) == LIBDEFLATE_SUCCESS &&
                    out == rows.size();
        } else {
            uLongf out = rows.size();
            whole = uncompress(reinterpret_cast<Bytef*>(rows.data()), &out,
                               reinterpret_cast<const Bytef*>(stream.data()),
                               static_cast<uLong>(stream.size())) == Z_OK &&
                    out == rows.size();
        }
        if (!whole)
            state.SkipWithError("the stream does not inflate to the picture's rows");
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
    libdeflate_free_decompressor(inflater);
}
BENCHMARK(Inflate)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
