// The tool's start, timed from outside as a user meets it: the built executable run in batch
// mode on a tiny skin (a 64 x 48 bitmap of one colour, resized to the smallest output, 640 x
// 480), so that nearly all of a run is
// the start-up and the closing, the loading of shared libraries included. A library that the
// executable links but batch mode never uses costs every run its loading time and its pages,
// and shows here, where the in-process benchmarks never see it.
//
// Each run is a new process (posix_spawn, then wait4 for its own resource use): the time per
// iteration is the wall time of one run; the counters are the child's user + system time and
// its peak resident memory. MALVOREN_BENCH_EXECUTABLE names another build to time instead
// (an earlier version, for a comparison on the same machine).
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QColor>
#include <QImage>
#include <QString>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& Folder() {
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / "malvoren-start-bench";
        fs::create_directories(dir / "in");
        fs::create_directories(dir / "out");
        QImage bitmap(64, 48, QImage::Format_RGB32);
        bitmap.fill(QColor(40, 90, 160));
        bitmap.save(QString::fromStdString((dir / "in" / "tiny.png").string()), "PNG");
        std::ofstream xml(dir / "in" / "tiny.xml");
        xml << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<skin name=\"Tiny\" version=\"8\" width=\"64\" height=\"48\" author=\"bench\">\n"
               "<panel name=\"main\" visible=\"yes\">\n"
               "<button action=\"deck 1 play\" x=\"4\" y=\"4\" width=\"8\" height=\"6\">\n"
               "<off x=\"4\" y=\"4\"/>\n"
               "</button>\n"
               "</panel>\n"
               "</skin>\n";
        // Batch mode needs no display; the offscreen platform keeps a run from looking for one.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return dir;
    }();
    return folder;
}

std::string Executable() {
    const char* other = std::getenv("MALVOREN_BENCH_EXECUTABLE");
    return other && *other ? other : MALVOREN_EXECUTABLE;
}

void TinyBatchJob(benchmark::State& state) {
    const fs::path& dir = Folder();
    const std::vector<std::string> arguments = {Executable(),
                                                "-w",
                                                "640",
                                                "-h",
                                                "480",
                                                "-r",
                                                "simple",
                                                (dir / "in" / "tiny.xml").string(),
                                                (dir / "out" / "tiny.xml").string()};
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    double cpuSeconds = 0;
    long peakKiB = 0;
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the executable could not be started");
            return;
        }
        int status = 0;
        rusage use{};
        if (wait4(child, &status, 0, &use) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("the batch job failed");
            return;
        }
        cpuSeconds += static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
                      static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
        peakKiB = std::max(peakKiB, use.ru_maxrss);
    }
    state.counters["cpu_ms"] =
        benchmark::Counter(cpuSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
}
BENCHMARK(TinyBatchJob)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
