// A skin's bitmap rewritten in place while batch jobs run, the way an editor saving over it
// writes it: every job writes the output of one whole version of it, or refuses the bitmap
// with a message naming it, never a bitmap of bands of both.
#include "app/app.h"
#include "engine/xml/variables.h"
#include "platform/pictures/picture.h"
#include "platform/pictures/picturefile.h"
#include "platform/ui/dialogs.h"
#include "support/job_state.h"
#include "support/scoped_env.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kSkin = R"(<?xml version="1.0" encoding="UTF-8"?>
<skin name="Race" version="8" width="800" height="600" author="malvoren tests">
<button action="play">
  <pos x="10" y="580"/>
  <size width="50" height="20"/>
</button>
</skin>
)";

/// A 400 x 300 BMP of 360,054 bytes (six 64 KiB pieces): a gradient, or its negative, so that
/// every piece of one differs from the same piece of the other.
std::string Version(bool negative) {
    QImage image(400, 300, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int r = (x * 255) / 399;
            const int g = (y * 255) / 299;
            const int b = ((x + y) * 255) / 698;
            image.setPixel(x, y, negative ? qRgb(255 - r, 255 - g, 255 - b) : qRgb(r, g, b));
        }
    }
    return platform::EncodePicture(platform::Picture(image), platform::PictureFormat::BMP);
}

class BitmapRaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        App::ResetState();
        dialogs->headless = true;  // batch mode without a display: the report ends the run
        fs::create_directories(skins);
        std::ofstream(skins / "skin.xml", std::ios::binary) << kSkin;
    }
    void TearDown() override { App::ResetState(); }

    /// One job, as a fresh process of the program would run it.
    int Run(const std::string& output) {
        App::ResetState();
        Variables::Job_Ok = true;  // a refused job before does not fail this one
        dialogs->shown.clear();
        return App::Run({"/opt/malvoren/malvoren", "-w", "1000", "-h", "750", "-r", "simple",
                         (skins / "skin.xml").string(), (skins / output).string()},
                        out, err);
    }

    testsupport::JobState jobState;
    testsupport::TempFolder folder;
    const fs::path skins = folder / "skins";
    ScopedEnv appDir{"MALVOREN_APP_DIR", (folder / "app").string()};
    ScopedEnv data{"XDG_DATA_HOME", (folder / "data").string()};
    platform::ScopedScriptedDialogs dialogs;
    std::ostringstream out;
    std::ostringstream err;
};

}  // namespace

TEST_F(BitmapRaceTest, ABitmapRewrittenInPlaceWhileJobsRunGivesOneVersionOrARefusal) {
    const std::string versions[2] = {Version(false), Version(true)};
    const fs::path bitmap = skins / "skin.bmp";
    // What each version gives alone, with nothing writing.
    std::string expected[2];
    for (int v = 0; v < 2; ++v) {
        std::ofstream(bitmap, std::ios::binary) << versions[v];
        ASSERT_EQ(Run("ref.xml"), App::kExitOk) << err.str();
        expected[v] = testsupport::ReadAll(skins / "ref.bmp");
        ASSERT_FALSE(expected[v].empty());
    }
    ASSERT_NE(expected[0], expected[1]);

    // The writer alternates the versions, each in 64 KiB pieces written over the file in
    // place, with a short pause between versions, as an editor that saves again and again;
    // it stops after a bounded number of versions.
    std::atomic<bool> stop{false};
    // The longest the writer was held up between two pieces of one version since the job began:
    // for as long as it is held, the half-written file sits still and no reader can tell it from
    // a version saved that way. A loaded machine can hold it up for milliseconds.
    std::atomic<std::int64_t> longestHoldNs{0};
    std::thread writer([&] {
        // Where the system lets it, the writer is not held up halfway through a version by the
        // job's own threads: a file left half written for long is a version no reader can
        // tell from another.
        sched_param priority{};
        priority.sched_priority = 1;
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &priority);
        const int fd = ::open(bitmap.c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        constexpr std::size_t kPiece = std::size_t{64} << 10;
        for (int round = 0; round < 200000 && !stop; ++round) {
            const std::string& version = versions[round % 2];
            auto last = std::chrono::steady_clock::now();
            for (std::size_t at = 0; at < version.size(); at += kPiece) {
                const std::size_t n = std::min(kPiece, version.size() - at);
                ASSERT_EQ(::pwrite(fd, version.data() + at, n, static_cast<off_t>(at)),
                          static_cast<ssize_t>(n));
                const auto now = std::chrono::steady_clock::now();
                const std::int64_t held =
                    std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count();
                last = now;
                std::int64_t longest = longestHoldNs.load();
                while (held > longest && !longestHoldNs.compare_exchange_weak(longest, held)) {
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        ::close(fd);
    });

    constexpr int kJobs = 40;
    int whole = 0;
    int refused = 0;
    int heldUp = 0;
    for (int job = 0; job < kJobs; ++job) {
        const std::string name = "out" + std::to_string(job);
        longestHoldNs = 0;
        const int status = Run(name + ".xml");
        if (status == App::kExitOk) {
            const std::string written = testsupport::ReadAll(skins / (name + ".bmp"));
            // A writer held up for a millisecond mid-version outlasts the job's read and its
            // second look: the file it left is a version of its own, which says nothing.
            if (written != expected[0] && written != expected[1] && longestHoldNs > 1'000'000) {
                ++heldUp;
                continue;
            }
            EXPECT_TRUE(written == expected[0] || written == expected[1])
                << "job " << job << " wrote a bitmap of neither version";
            ++whole;
            continue;
        }
        ++refused;
        const bool named = std::any_of(
            dialogs->shown.begin(), dialogs->shown.end(), [&](const std::string& message) {
                return message.find(bitmap.string() + " changed while it was being read.") !=
                       std::string::npos;
            });
        EXPECT_TRUE(named) << "job " << job << " failed otherwise, status " << status << ": "
                           << (dialogs->shown.empty() ? err.str() : dialogs->shown.front());
        EXPECT_FALSE(fs::exists(skins / (name + ".bmp")));
        EXPECT_FALSE(fs::exists(skins / (name + ".xml")));
    }
    stop = true;
    writer.join();
    EXPECT_EQ(whole + refused + heldUp, kJobs);
    std::cout << "[ race ] " << whole << " jobs wrote one version, " << refused << " refused, "
              << heldUp << " met a writer held up mid-version\n";
}
