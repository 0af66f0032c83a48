// The user guide and the README say what the program does: their tables of exit statuses list
// the statuses the program ends with, their command lines are the program's usage lines, and
// the guide's batch section takes relative names as the program's usage says it does.
#include "app/app.h"
#include "platform/job/signals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadSource(const char* relative) {
    std::ifstream in(std::filesystem::path(MALVOREN_SOURCE_DIR) / relative, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The text of `html` from `from` to the next "<h2", tags removed and every run of blanks and
/// line ends made one blank.
std::string SectionText(const std::string& html, const std::string& from) {
    const std::size_t begin = html.find(from);
    if (begin == std::string::npos)
        return {};
    const std::size_t end = html.find("<h2", begin + from.size());
    std::string text = html.substr(begin, end == std::string::npos ? end : end - begin);
    text = std::regex_replace(text, std::regex("<[^>]*>"), "");
    text = std::regex_replace(text, std::regex("&nbsp;"), " ");
    return std::regex_replace(text, std::regex("\\s+"), " ");
}

/// The first cell of each row of the table of exit statuses: in the guide's batch section, the
/// table after "Its exit status"; in the README, the table after "Exit statuses:".
std::set<std::string> GuideStatuses(const std::string& guide) {
    const std::size_t batch = guide.find("<h2 id=\"batch\">");
    const std::size_t table = guide.find("<table>", guide.find("Its exit status", batch));
    const std::size_t end = guide.find("</table>", table);
    std::set<std::string> statuses;
    const std::string rows = guide.substr(table, end - table);
    const std::regex cell("<tr><td>([^<]*)</td>");
    for (auto it = std::sregex_iterator(rows.begin(), rows.end(), cell);
         it != std::sregex_iterator(); ++it)
        statuses.insert((*it)[1]);
    return statuses;
}

std::set<std::string> ReadmeStatuses(const std::string& readme) {
    const std::size_t table = readme.find("| status | when |", readme.find("Exit statuses:"));
    std::set<std::string> statuses;
    std::istringstream lines(readme.substr(table));
    std::string line;
    std::getline(lines, line);  // the head
    std::getline(lines, line);  // its rule
    while (std::getline(lines, line) && line.rfind("| ", 0) == 0)
        statuses.insert(line.substr(2, line.find(" |", 2) - 2));
    return statuses;
}

/// The status a stop signal ends the program with, as the program works it out.
int StatusAfter(int signal) {
    platform::ClearStopSignal();
    platform::NoteStopSignal(signal);
    const int status = platform::StopStatus();
    platform::ClearStopSignal();
    return status;
}

TEST(UserGuideTest, ExitStatusTablesListTheProgramsStatuses) {
    // The program's statuses: success, a failed job or a window that cannot open headless, an
    // unhandled failure or a display that refuses the window, and 128 + N after signal N.
    const std::set<int> program = {App::kExitOk, App::kExitFailed, App::kExitNoWindow,
                                   App::kExitUnhandled, App::kExitNoDisplay};
    std::set<std::string> expected;
    for (const int status : program)
        expected.insert(std::to_string(status));
    expected.insert("128 + N");
    EXPECT_EQ(GuideStatuses(ReadSource("resources/UserGuide.html")), expected);
    EXPECT_EQ(ReadmeStatuses(ReadSource("README.md")), expected);
    // Each signal's status as the guide and the README give it: 128 + 15, 128 + 2, 128 + 1.
    const std::string guide = SectionText(ReadSource("resources/UserGuide.html"), "id=\"batch\"");
    const std::string readme = ReadSource("README.md");
    for (const auto& [name, signal] : {std::pair{"SIGTERM", SIGTERM}, std::pair{"SIGINT", SIGINT},
                                       std::pair{"SIGHUP", SIGHUP}}) {
        const std::string said = std::string(name) + " " + std::to_string(StatusAfter(signal));
        EXPECT_NE(guide.find(said), std::string::npos) << said;
        EXPECT_NE(readme.find(said), std::string::npos) << said;
    }
    EXPECT_EQ(StatusAfter(SIGTERM), 143);
}

/// The command lines of the program's usage text, "Usage: " and the blanks that line the others
/// up taken off.
std::vector<std::string> UsageCommandLines() {
    std::istringstream usage(App::UsageText());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(usage, line)) {
        line = std::regex_replace(line, std::regex("^(Usage:)? *"), "");
        if (line.rfind("malvoren ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

/// The text between `open` and the next `close` after `from`; empty when there is none.
std::string Between(const std::string& text, const std::string& from, const std::string& open,
                    const std::string& close) {
    const std::size_t at = text.find(from);
    const std::size_t begin = at == std::string::npos ? at : text.find(open, at);
    if (begin == std::string::npos)
        return {};
    const std::size_t end = text.find(close, begin + open.size());
    return end == std::string::npos ? std::string()
                                    : text.substr(begin + open.size(), end - begin - open.size());
}

// The guide's batch section and the README's command line show the usage as the program
// prints it: an option that takes a value (-nostop's) shows it in all three.
TEST(UserGuideTest, CommandLinesAreTheProgramsUsageLines) {
    const std::vector<std::string> usage = UsageCommandLines();
    ASSERT_EQ(usage.size(), 2u) << App::UsageText();
    EXPECT_NE(usage[0].find("[-nostop X]"), std::string::npos) << usage[0];
    const std::string guide = ReadSource("resources/UserGuide.html");
    EXPECT_EQ(Between(guide, "<h2 id=\"batch\">", "<pre>", "</pre>"), usage[0]);
    const std::string readme = ReadSource("README.md");
    EXPECT_EQ(Between(readme, "## Command line (batch mode)", "```\n", "```"),
              usage[0] + "\n" + usage[1] + "\n");
}

// Batch mode takes a relative name from the working directory; the guide says so in the words
// of the usage text the program prints.
TEST(UserGuideTest, BatchSectionTakesRelativeNamesAsTheProgramDoes) {
    const std::string usage = App::UsageText();
    const std::regex relative("Relative skin names are taken from the working directory\\.");
    ASSERT_TRUE(std::regex_search(usage, relative)) << usage;
    const std::string batch =
        SectionText(ReadSource("resources/UserGuide.html"), "<h2 id=\"batch\">");
    EXPECT_TRUE(std::regex_search(batch, relative)) << batch;
    EXPECT_EQ(batch.find("folder of the program"), std::string::npos) << batch;
}

}  // namespace
