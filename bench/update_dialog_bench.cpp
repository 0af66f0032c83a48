// How long the update dialog takes to lay out for the worst replies an update server can give
// within the description's cap, the notes shown whole: the window is not served meanwhile.
// Each iteration reads the reply, composes the dialog and lays it out for a 1024 × 768 screen,
// as the checks do before the dialog shows.
#include "messages/line_terminator.h"
#include "platform/widgets/qt_dialogs.h"
#include "windows/info/update_rules.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFont>

#include <cstdlib>
#include <string>

namespace {

const std::string kHead = "4*http://x/dl*";

std::string Repeat(const std::string& piece, std::size_t bytes) {
    std::string text;
    while (text.size() + piece.size() <= bytes)
        text += piece;
    return text;
}

// The replies, each as long as the cap allows.
std::string Reply(int which) {
    const std::size_t cap = updatecheck::kDescriptionCap;
    switch (which) {
        case 0:  // the version field alone: 65,536 nines
            return std::string(cap, '9');
        case 1:  // notes of one line without a break opportunity
            return kHead + std::string(cap - kHead.size(), 'x');
        case 2:  // notes of line breaks only
            return kHead + std::string(cap - kHead.size(), '\n');
        case 3:  // notes of short words (break opportunities everywhere)
            return kHead + Repeat("ab ", cap - kHead.size());
        case 4:  // one character with 30,000 combining accents (U+0301)
            return kHead + "a" + Repeat("\xCC\x81", cap - kHead.size() - 1);
        case 5:  // right-to-left and left-to-right text in turn
            return kHead + Repeat("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D abc ", cap - kHead.size());
        default:  // bytes that are no UTF-8
            return kHead + std::string(cap - kHead.size(), '\xFF');
    }
}

const char* const kNames[] = {"nines",           "one_line",         "line_breaks", "words",
                              "combining_marks", "mixed_directions", "not_utf8"};

void BM_UpdateDialogLayout(benchmark::State& state) {
    const int which = static_cast<int>(state.range(0));
    const std::string reply = Reply(which);
    state.SetLabel(kNames[which]);
    for (auto _ : state) {
        const updatecheck::Description description =
            updatecheck::ReadDescription(reply, "English", Variables::RC);
        benchmark::DoNotOptimize(updatecheck::Judge(description, {3, 9, 5}));
        platform::MessageDialogWindow window(updatecheck::UpdateDialog(description, "New Version"),
                                             false, nullptr);
        window.FitIntoScreen();
        benchmark::DoNotOptimize(window.height());
    }
}
BENCHMARK(BM_UpdateDialogLayout)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("MALVOREN_SCREEN", "1024x768", 1);
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    Variables::RC = "\n";
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
