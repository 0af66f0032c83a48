// The real program's window under a memory limit of 400 MB, set by a control group of the test's
// own, driven from outside as a user would with xdotool on an X server (xvfb-run). The skin's
// bitmap does not fit in what the limit leaves beside the window, so every read of it runs out:
// one press of "Do the Job" shows the memory message once, whether the input path was typed
// (the press reads the skin again, then the job reads it) or chosen through "..." (whose own
// read says it once, before any job). The earlier pair of the output's name stays as it was, and
// the window then runs the next job on a small skin. Each box's text is read as a user copies
// it; screenshots of the whole screen go to the build tree's "rendered" folder.
#include "main/program_run.h"
#include "main/x_driver.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace xdriver;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kLimit = 400ull * 1024 * 1024;

constexpr const char* kMemoryMessage =
    "Not enough memory to resize the graphics. Please reboot your computer or close some "
    "programs and retry the process.";

constexpr const char* kEarlierSkin = "<skin name=\"Earlier\"/>\n";
constexpr const char* kEarlierBitmap = "earlier bitmap";

std::uint32_t BigEndian(std::uint32_t v) {
    return ((v & 0xFFu) << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

void Chunk(std::ofstream& out, const char* type, const std::string& body) {
    const std::uint32_t length = BigEndian(static_cast<std::uint32_t>(body.size()));
    out.write(reinterpret_cast<const char*>(&length), 4);
    out.write(type, 4);
    out.write(body.data(), static_cast<std::streamsize>(body.size()));
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()));
    const std::uint32_t sum = BigEndian(static_cast<std::uint32_t>(crc));
    out.write(reinterpret_cast<const char*>(&sum), 4);
}

// An 8-bit RGB PNG of vertical stripes, `width` x `height`: the first row's colours, every other
// row "as the one above" (filter 2, all zero), deflated row by row, so that a picture of
// hundreds of megabytes takes a file of a few and no more memory than a row to write.
void WriteStripes(const fs::path& path, std::uint32_t width, std::uint32_t height) {
    std::ofstream out(path, std::ios::binary);
    out.write("\x89PNG\r\n\x1a\n", 8);
    std::string header(13, '\0');
    const std::uint32_t w = BigEndian(width), h = BigEndian(height);
    header.replace(0, 4, reinterpret_cast<const char*>(&w), 4);
    header.replace(4, 4, reinterpret_cast<const char*>(&h), 4);
    header[8] = 8;  // bits a sample
    header[9] = 2;  // RGB
    Chunk(out, "IHDR", header);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    std::string row(1 + std::size_t{width} * 3, '\0');
    for (std::size_t i = 1; i < row.size(); ++i)
        row[i] = static_cast<char>((i / 3 * 7 + i % 3 * 80) & 0xFF);
    std::string data;
    std::array<unsigned char, 1 << 16> buffer{};
    for (std::uint32_t y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == height ? Z_FINISH : Z_NO_FLUSH;
        int status = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = buffer.size();
            status = deflate(&z, flush);
            data.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
        } while (z.avail_in > 0 || (flush == Z_FINISH && status != Z_STREAM_END));
        if (y == 0)
            row.assign(row.size(), '\0'), row[0] = 2;
    }
    deflateEnd(&z);
    Chunk(out, "IDAT", data);
    Chunk(out, "IEND", "");
}

// A skin of 7680 x 4800 whose bitmap is 7680 x 12000: decoded at 4 bytes a pixel,
// 7680 * 12000 * 4 = 368,640,000 bytes, more than the 400 MB limit leaves beside the window
// (some 70 MB).
void WriteWideSkin(const fs::path& folder) {
    std::ofstream(folder / "wide.xml")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<skin name=\"Wide\" version=\"8\" width=\"7680\" height=\"4800\">\n"
           "<panel name=\"main\" visible=\"yes\">\n"
           "<button action=\"deck 1 play\" x=\"400\" y=\"400\" width=\"240\" height=\"120\">\n"
           "<off x=\"400\" y=\"5200\"/>\n</button>\n"
           "</panel>\n</skin>\n";
    WriteStripes(folder / "wide.png", 7680, 12000);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

enum class Route { Typed, Chosen };

struct Case {
    const char* name;
    Route route;
};

class MemoryLimitSmoke : public ::testing::TestWithParam<Case> {
protected:
    std::string Prefix() const { return std::string("memory_limit_smoke_") + GetParam().name; }
    std::string Log() const { return testsupport::ReadAll(temp / "app" / "Malvoren log.txt"); }

    // The texts of the boxes that come up beside the windows `known` before the user's step,
    // each read, shot and answered, until `done` holds and nothing more has come for three
    // seconds (a minute at most).
    std::vector<std::string> Boxes(std::set<std::string> known, const std::string& shot,
                                   const std::function<bool()>& done) {
        std::vector<std::string> texts;
        const auto end = Clock::now() + std::chrono::seconds(60);
        auto quietSince = Clock::now();
        while (Clock::now() < end) {
            std::optional<XWindow> box;
            for (const XWindow& w : VisibleWindows())
                if (!known.count(w.id) && w.name == "Malvoren Tool")
                    box = w;
            if (!box) {
                if (!done())
                    quietSince = Clock::now();
                else if (Clock::now() - quietSince > std::chrono::seconds(3))
                    return texts;
                QThread::msleep(100);
                continue;
            }
            known.insert(box->id);
            texts.push_back(BoxText(*box));
            Shot(Prefix() + "_", shot + "_box_" + std::to_string(texts.size()));
            Keys({"Return"});
            if (!WaitUntilGone(box->id)) {
                ADD_FAILURE() << "the box stayed after Return: " << texts.back();
                return texts;
            }
            quietSince = Clock::now();
        }
        ADD_FAILURE() << "the job did not end within a minute";
        return texts;
    }

    testsupport::TempFolder temp;
};

TEST_P(MemoryLimitSmoke, OnePressShowsOneMemoryBoxKeepsTheEarlierPairAndTakesTheNextJob) {
    ASSERT_NE(QGuiApplication::platformName(), "offscreen") << "run me under xvfb-run";
    ASSERT_FALSE(Xdo({"version"}).empty()) << "xdotool is missing (scripts/install-deps.sh)";
    programrun::MemoryGroup group(kLimit);
    if (group.Procs().empty())
        GTEST_SKIP() << "no control group with a memory limit can be made here (cgroup v1's "
                        "memory hierarchy or v2's memory controller, writable)";
    const Route route = GetParam().route;
    const fs::path skins = temp / "skins";
    const fs::path out = temp / "o";
    fs::create_directories(skins);
    fs::create_directories(out);
    WriteWideSkin(skins);
    for (const char* name : {"tidewater.xml", "tidewater.png"})
        fs::copy_file(fs::path(MALVOREN_SOURCE_DIR) / "examples" / name, skins / name);
    std::ofstream(out / "out.xml") << kEarlierSkin;
    std::ofstream(out / "out.png") << kEarlierBitmap;

    Program program(temp.Path(), {}, {}, {}, [procs = group.Procs()] {
        const int fd = ::open(procs.c_str(), O_WRONLY);
        if (fd < 0 || ::write(fd, "0", 1) != 1)
            ::_exit(125);
        ::close(fd);
    });
    ASSERT_TRUE(program.WaitForStarted());
    const auto main = PassFirstStart();
    ASSERT_TRUE(main) << "the window did not start under the limit";
    MainWindowAt w{*main};

    // The wide skin as the input, and the output over the earlier pair at half its size.
    if (route == Route::Typed) {
        // Typed, the path is read only at the press: the input size stays empty, so the output
        // height is not worked out from the width either. The user unticks "Keep Skin in
        // scale" and types it.
        w.Click(250, 98);  // the input file
        Type((skins / "wide.xml").string());
        w.Click(135, 336);  // "Keep Skin in scale"
        w.Click(250, 261);  // the output file
        Type((out / "out.xml").string());
        w.Click(159, 299);  // the width
        Type("3840");
        w.Click(260, 299);  // the height
        Type("2400");
    } else {
        // Chosen, the skin is read at once: its bitmap runs out there, before any job, and the
        // sizes are filled all the same.
        const std::set<std::string> beforeChoice = Ids();
        ASSERT_TRUE(ChooseInput(w, skins / "wide.xml"));
        const std::vector<std::string> atChoice = Boxes(
            beforeChoice, "0_choice", [this] { return Count(Log(), "Not enough memory") == 1; });
        EXPECT_EQ(atChoice, std::vector<std::string>{kMemoryMessage});
        FillFilesPage(w, out / "out.xml", "3840");
    }
    Shot(Prefix() + "_", "1_files_page");
    ChooseResize(w, Resize::Simple);
    const std::set<std::string> beforePress = Ids();
    DoTheJob(w);
    const std::vector<std::string> atPress =
        Boxes(beforePress, "2_press", [this] { return Count(Log(), "Finished in") == 1; });
    EXPECT_EQ(atPress, std::vector<std::string>{kMemoryMessage});
    const std::string log = Log();
    // Every read that ran out is recorded; the box says it once.
    EXPECT_GE(Count(log, "Not enough memory"), 2) << log;
    EXPECT_EQ(testsupport::ReadAll(out / "out.xml"), kEarlierSkin);
    EXPECT_EQ(testsupport::ReadAll(out / "out.png"), kEarlierBitmap);
    EXPECT_EQ(testsupport::FolderNames(out), (std::set<std::string>{"out.png", "out.xml"}));

    // The next job, on the small skin, typed in over the wide one's fields: 1024 x 768 to
    // 800 x 600 (the least width a job takes is 640), into a pair of its own. A click leaves the
    // caret in a field: each is emptied from its end as a user does, then typed.
    const auto retype = [&w](int x, int y, const std::string& was, const std::string& text) {
        w.Click(x, y);
        QStringList keys{"End"};
        for (std::size_t i = 0; i < was.size(); ++i)
            keys << "BackSpace";
        Keys(keys);
        Type(text);
    };
    w.Click(136, 32);  // "Files"
    retype(250, 98, (skins / "wide.xml").string(), (skins / "tidewater.xml").string());
    retype(250, 261, (out / "out.xml").string(), (out / "next.xml").string());
    retype(159, 299, "3840", "800");
    // Unticked, the height is the user's; ticked, the press works it out from the width.
    if (route == Route::Typed)
        retype(260, 299, "2400", "600");
    Shot(Prefix() + "_", "3_next_job");
    w.Click(475, 32);  // "Generating": "Simple Resize" is still ticked
    const std::set<std::string> beforeNext = Ids();
    DoTheJob(w);
    const std::vector<std::string> atNext =
        Boxes(beforeNext, "4_next", [this] { return Count(Log(), "Finished in") == 2; });
    EXPECT_EQ(atNext, std::vector<std::string>{});
    Shot(Prefix() + "_", "5_after_the_next_job");
    EXPECT_NE(testsupport::ReadAll(out / "next.xml").find("width=\"800\""), std::string::npos)
        << Log();
    EXPECT_TRUE(fs::exists(out / "next.png"));
    EXPECT_EQ(testsupport::ReadAll(out / "out.xml"), kEarlierSkin);
    EXPECT_EQ(testsupport::ReadAll(out / "out.png"), kEarlierBitmap);
}

INSTANTIATE_TEST_SUITE_P(Routes, MemoryLimitSmoke,
                         ::testing::Values(Case{"typed", Route::Typed},
                                           Case{"chosen", Route::Chosen}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
