/*
 * Runs the skin rescaling job through static state on Variables, and each test checks one path
 * through it. A test sets the sizes, skin version, resize method and skin lines, then calls
 * XML_Job. It then checks the rewritten lines, the mask, fader and custom-visual lists, the app
 * log records, the dialogs shown and the output file. Nothing is reset between two calls in one
 * test, so later jobs see what earlier ones left. XML_Job2 then moves the icon strip to a given
 * height and writes again, but only while Job_Ok still holds.
 */
#include "engine/xml/browser.h"
#include "engine/xml/rescale.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "engine_fixture.h"
#include "platform/base/exceptions.h"
#include "platform/job/thread.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;
using testsupport::ReadAll;

/// One "Simple" job from 1000 x 500 to 2000 x 1000 (both ratios 2) writing out.xml.
class XmlJobTest : public enginetest::EngineTest {
protected:
    // Runs the base setup first, then sets each Variables field the job reads; they are statics
    // shared by all tests, so every test starts from these values whatever an earlier test left.
    void SetUp() override {
        EngineTest::SetUp();
        Variables::inWidth = 1000;
        Variables::inHeight = 500;
        Variables::outWidth = 2000;
        Variables::outHeight = 1000;
        Variables::SkinVersion = 8;
        Variables::ResizeMethod = "Simple";
        // The output goes into the fixture's folder, so Output() can read it back and a test can
        // tell whether a write happened.
        Variables::OutputXMLPath = Output().string();
        Variables::Job_Ok = true;
    }

    // The path a Simple job writes to; Smart jobs and refused or failed jobs leave it absent.
    std::filesystem::path Output() const { return dir / "out.xml"; }
    // Reads the whole app log so it can be compared with Records().
    std::string Log() const { return ReadAll(AppLog()); }
    // Builds the expected log text by putting a newline before each record, so {"a", "b"} gives
    // "\na\nb" and an empty list gives "".
    static std::string Records(const Lines& records) {
        std::string out;
        for (const std::string& r : records)
            out += "\n" + r;
        return out;
    }
};

// With both ratios 2, every coordinate and size doubles, including negative ones (-3 to -6) and
// repeated attributes; colours and the nb and nbx counts are left alone.
TEST_F(XmlJobTest, SimpleJobRewritesWritesAndLogs) {
    Variables::Str_Line = {R"(<skin name="a" width="1000" height="500" version="8">)",
                           R"(<pos x="10" y="-3"/>)",
                           R"(<size width="100" height="33"/>)",
                           R"(<text size="7" color="#FF8000"/>)",
                           R"(<icon> x="1" x="2" y="3" y="4" </icon>)",
                           R"(<mask x="5" y="6" width="7" height="8"/>)",
                           R"(<custom>)",
                           R"(<down x="10" y="20" nb="3" nbx="0"/>)",
                           ""};
    // Starts the ratio at 0 so the check below proves the job worked out 2000 / 1000 itself.
    Variables::X_prop = 0;
    Variables::XML_Job();

    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(Variables::Rescale_Ok);
    EXPECT_EQ(Variables::X_prop, 2.0F);
    EXPECT_EQ(Variables::Y_prop, 2.0F);
    // The skin line itself is rescaled like any other: its width and height attributes too.
    const Lines expected{R"(<skin name="a" width="2000" height="1000" version="8">)",
                         R"(<pos x="20" y="-6"/>)",
                         R"(<size width="200" height="66"/>)",
                         R"(<text size="14" color="#FF8000"/>)",
                         R"(<icon> x="2" x="4" y="6" y="8" </icon>)",
                         R"(<mask x="10" y="12" width="14" height="16"/>)",
                         R"(<custom>)",
                         R"(<down x="20" y="40" nb="3" nbx="0"/>)",
                         ""};
    EXPECT_EQ(Variables::Str_Line, expected);
    // Masks are collected before the rewrite (input pixels), custom visuals after it; with no
    // size line of its own the custom element repeats the size that the mask read.
    EXPECT_EQ(Variables::Mask, Lines{"5 6 7 8"});
    // Width and height 7 and 8 come from the mask line, x and y 20 and 40 from the rewritten down
    // line, then nb 3 and nbx 0.
    EXPECT_EQ(Variables::Custom_Visual, Lines{"7*8*20*40*3*0"});
    // The count of 9 includes the empty last line.
    EXPECT_EQ(Log(), Records({"XML Job", "Total lines = 9", "Writing XML in new file",
                              "Finished with XML", "--"}));
    // The file holds each line with a newline, and the credit line goes right after the second
    // line (index 1).
    std::string file;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        file += expected[i] + "\n";
        if (i == 1)
            file += std::string(Variables::kCreditLine) + "\n";
    }
    EXPECT_EQ(ReadAll(Output()), file);
    EXPECT_TRUE(Variables::XMLSavedThisJob);
    EXPECT_TRUE(dialogs->shown.empty());
}

// Equal sizes with a version below 7 leave "007" and "100/2" as written and collect no custom
// visuals, yet masks are still read.
TEST_F(XmlJobTest, SameSizeOldSkinSkipsTheRewritingSteps) {
    Variables::outWidth = 1000;
    Variables::outHeight = 500;
    Variables::SkinVersion = 6.9F;
    const Lines skin{R"(<pos x="007" y="100/2"/>)", R"(<text size="7"/>)",
                     R"(<mask x="1" y="2" width="3" height="4"/>)", "<custom>",
                     R"(<down x="1" y="2" nb="3" nbx="4"/>)"};
    Variables::Str_Line = skin;
    Variables::XML_Job();
    EXPECT_EQ(Variables::Str_Line, skin);
    EXPECT_EQ(Variables::Mask, Lines{"1 2 3 4"}) << "collected whatever the skip test says";
    EXPECT_TRUE(Variables::Custom_Visual.empty());
    EXPECT_TRUE(std::filesystem::exists(Output())) << "a Simple job still writes its file";
}

// At version 7 the same-size job still evaluates values: "007" becomes 7, "100/2" becomes 50, and
// text size 7 is raised to 10.
TEST_F(XmlJobTest, SameSizeVersionSevenNormalisesValues) {
    Variables::outWidth = 1000;
    Variables::outHeight = 500;
    Variables::SkinVersion = 7;
    Variables::Str_Line = {R"(<pos x="007" y="100/2"/>)", R"(<text size="7"/>)"};
    Variables::XML_Job();
    EXPECT_EQ(Variables::Str_Line, (Lines{R"(<pos x="7" y="50"/>)", R"(<text size="10"/>)"}));
}

// Smart mode moves a right-fixed position by the width difference (900 + 100 = 1000) and scales y
// by 550 / 500 = 1.1 (10 to 11), but leaves a right-fixed size alone. The log has no "Writing XML"
// record.
TEST_F(XmlJobTest, SmartJobAppliesFixedRulesAndWritesNothing) {
    Variables::ResizeMethod = "smart";
    Variables::outWidth = 1100;  // width difference 100
    Variables::outHeight = 550;
    Variables::Str_Line = {R"(<pos x="900" y="10" fixed="right"/>)",
                           R"(<size width="10" height="10" fixed="right"/>)"};
    Variables::XML_Job();
    EXPECT_EQ(Variables::Str_Line, (Lines{R"(<pos x="1000" y="11" fixed="right"/>)",
                                          R"(<size width="10" height="10" fixed="right"/>)"}));
    EXPECT_FALSE(std::filesystem::exists(Output()));
    EXPECT_EQ(Log(), Records({"XML Job", "Total lines = 2", "Finished with XML", "--"}));
}

TEST_F(XmlJobTest, FailingLineStopsTheJobAndNamesIt) {
    // Fourteen identical lines put the failing one in the middle, so the test can see how far each
    // pass got.
    Lines skin(14, R"(<pos x="1" y="1"/>)");
    skin[11] = R"(<pos x="1" y="2*y"/>)";  // the twelfth line: "*" without a number behind it
    Variables::Str_Line = skin;
    // Gives the browser end step something to change, so an unchanged text line after "<browser>"
    // shows the end steps never ran.
    Browser::Browser_XML_Change = true;
    Browser::B_Text_Size = 30;
    Variables::Str_Line.push_back("<browser>");
    Variables::Str_Line.push_back(R"(<text size="9"/>)");
    Variables::Str_Line.push_back(R"(<mask x="1" y="2" width="3" height="4"/>)");
    Variables::Str_Line.push_back("<custom>");
    Variables::Str_Line.push_back(R"(<down x="1" y="1" nb="1" nbx="1"/>)");
    Variables::XML_Job();

    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(Variables::Rescale_Ok);
    EXPECT_EQ(Log(), Records({"XML Job", "Total lines = 19", "**Exception", "Line 12",
                              R"(<pos x="2" y="2*y"/>)", "--"}));
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0], "An error occured on line 12.");
    EXPECT_FALSE(std::filesystem::exists(Output()));
    EXPECT_FALSE(Variables::XMLSavedThisJob);
    // The x pass finished before the y pass failed; the y pass got as far as line 11.
    EXPECT_EQ(Variables::Str_Line[0], R"(<pos x="2" y="2"/>)");
    EXPECT_EQ(Variables::Str_Line[12], R"(<pos x="2" y="1"/>)");
    EXPECT_EQ(Variables::Str_Line[15], R"(<text size="9"/>)") << "the end steps are left out";
    // The lists collected before the rewriting stay complete; the custom visuals, collected
    // after it, get nothing from this run.
    EXPECT_EQ(Variables::Mask, Lines{"1 2 3 4"});
    EXPECT_TRUE(Variables::Custom_Visual.empty());
}

// A missing output folder is no fault of any line: the message names the file and the reason.
TEST_F(XmlJobTest, OutputThatCannotBeCreatedNamesTheFileAndTheReason) {
    // The folder "missing" is never created, so opening the file fails and the system's reason
    // appears in the message.
    const std::string out = (dir / "missing" / "out.xml").string();
    Variables::OutputXMLPath = out;
    Variables::Str_Line = {"<skin>", R"(<text size="12"/>)", "<end/>"};
    Variables::XML_Job();
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(Variables::Rescale_Ok);
    const std::string message = "Unable to write " + out + ": No such file or directory.";
    EXPECT_EQ(Log(), Records({"XML Job", "Total lines = 3", "Writing XML in new file",
                              "**Exception", "Unable to open or save the file", message, "--"}));
    EXPECT_EQ(dialogs->shown, std::vector<std::string>{message});
}

TEST_F(XmlJobTest, MissingObjectReportsTheFileMessage) {
    // Here the dialog gets the generic locked-file text rather than a message naming the file and
    // reason.
    Variables::OutputXMLPath = "relative/out.xml";  // no file item for it
    Variables::Str_Line = {"<skin>", "<a/>"};
    Variables::XML_Job();
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(Log(), Records({"XML Job", "Total lines = 2", "Writing XML in new file",
                              "**Exception", "Unable to open or save the file", "--"}));
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_EQ(dialogs->shown[0],
              "An error occured\nProbably the file is locked by another application.");
}

// A zero input width gives no ratio, so the job stops first. The preset 0.5 in X_prop staying put
// proves no division happened, and the dialog names the input size "0 x 500".
TEST_F(XmlJobTest, ZeroInputSizeIsRefused) {
    Variables::inWidth = 0;
    Variables::X_prop = 0.5F;
    Variables::Str_Line = {"<skin>", R"(<pos x="4"/>)"};
    Variables::XML_Job();
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_EQ(Variables::X_prop, 0.5F) << "no ratio is worked out";
    EXPECT_EQ(Variables::Str_Line[1], R"(<pos x="4"/>)");
    ASSERT_EQ(dialogs->shown.size(), 1U);
    EXPECT_NE(dialogs->shown[0].find("0 x 500"), std::string::npos) << dialogs->shown[0];
    EXPECT_FALSE(std::filesystem::exists(Output()));
}

TEST_F(XmlJobTest, StatePersistsFromOneJobToTheNext) {
    // First job: options set by the dialogs, a skin with one mask and one custom element.
    Variables::MacEnhance = true;
    Variables::MoreOptions = true;
    Variables::P_Change_Gain = true;
    Variables::P_Change_Gain_Value = 600;
    Variables::Str_Line = {R"(<mask x="1" y="1" width="1" height="1"/>)",
                           R"(<mask x="2" y="2" width="1" height="1"/>)", "<custom>",
                           R"(<down x="1" y="1" nb="1" nbx="1"/>)"};
    Variables::XML_Job();
    ASSERT_TRUE(Variables::Job_Ok);
    EXPECT_EQ(Variables::Mask.size(), 2U);

    // Second job in the same process, with no analysis in between and nothing reset: the
    // options stay, the masks are rebuilt, custom visuals append.
    Variables::Str_Line = {R"(<text size="20"/>)", R"(<b action="gain">)",
                           R"(<a sensibility="1"/>)", "<custom>",
                           R"(<down x="3" y="3" nb="1" nbx="1"/>)"};
    // The line after the gain action gets P_Change_Gain_Value as its sensibility (600).
    Variables::XML_Job();
    EXPECT_TRUE(Variables::Job_Ok);
    // 20 x 2 = 40, then the Mac factor: 40 x 0.8 = 32.
    EXPECT_EQ(Variables::Str_Line[0], R"(<text size="32"/>)");
    EXPECT_EQ(Variables::Str_Line[2], R"(<a sensibility="600"/>)");
    EXPECT_TRUE(Variables::Mask.empty());
    // The current size starts anew with every run: the first run took its masks' size.
    EXPECT_EQ(Variables::Custom_Visual, (Lines{"1*1*2*2*1*1", "0*0*6*6*1*1"}));
}

TEST_F(XmlJobTest, FailedJobIsFollowedByACleanOne) {
    Variables::Str_Line = {R"(<pos x="2*x"/>)"};
    Variables::XML_Job();
    ASSERT_FALSE(Variables::Rescale_Ok);
    // Without this reset Job_Ok would stay false and block the second job.
    Variables::Job_Ok = true;  // the job thread's start of the next job
    Variables::Str_Line = {"<skin>", R"(<pos x="3"/>)"};
    Variables::XML_Job();
    EXPECT_TRUE(Variables::Job_Ok);
    EXPECT_TRUE(Variables::Rescale_Ok);
}

TEST_F(XmlJobTest, ExampleSkinShrinks) {
    // 1024 x 768 to 800 x 600: both ratios are exactly 0.78125.
    Variables::inWidth = 1024;
    Variables::inHeight = 768;
    Variables::outWidth = 800;
    Variables::outHeight = 600;
    Variables::SkinVersion = 7;
    // SplitSkinLines turns the example file's text into the lines the job works on.
    Variables::Str_Line = Variables::SplitSkinLines(
        ReadAll(std::string(MALVOREN_SOURCE_DIR) + "/examples/tidewater.xml"));
    Variables::XML_Job();
    ASSERT_TRUE(Variables::Job_Ok);

    const auto has = [](const std::string& text) {
        for (const std::string& line : Variables::Str_Line) {
            if (line.find(text) != std::string::npos)
                return true;
        }
        return false;
    };
    // 1024 and 768 x 0.78125 = 800 and 600.
    EXPECT_TRUE(has(R"(<window mainwidth="800" height="600"/>)"));
    EXPECT_TRUE(has(R"(<customicons x="0" y="600"/>)"));
    // resizew means nothing outside "Smart": 1024 -> 800, 40 -> 31.25 -> 31.
    EXPECT_TRUE(has(R"(<size width="800" height="31" resizew="w+diff"/>)"));
    // The logo: 120 -> 93.75 -> 94; 24 -> 18.75 -> 19, below 21 so 17.
    EXPECT_TRUE(has(R"(<size width="94" height="17" fixed="center"/>)"));
    // Icon line: x 136 -> 106.25 -> 106, 32 -> 25; y 368 -> 287.5 -> 288, 768 -> 600.
    EXPECT_TRUE(
        has(R"(<icon><pos x="106" y="288"/><off x="0" y="600"/><over x="25" y="600"/></icon>)"));
    // x 24 -> 18.75 -> 19, y 296 -> 231.25 -> 231, size 11 -> 8.59 -> at least 10.
    EXPECT_TRUE(has(R"(<text name="pitch_label_left" x="19" y="231" size="10" color="#D8DEE6"/>)"));
    // The browser: 1000 -> 781.25 -> 781, 336 -> 262.5 -> 263.
    EXPECT_TRUE(has(R"(<size width="781" height="263"/>)"));

    // These lists are read before the rewrite and keep input pixels, so 768 here is the y that the
    // rewritten customicons line shows as 600.
    EXPECT_EQ(Variables::customicons, (std::vector<std::int32_t>{0, 768}));
    EXPECT_EQ(Variables::custombuttons, (std::vector<std::int32_t>{0, 896}));
    // The relative masks resolve against their element's position and size (input pixels).
    EXPECT_EQ(Variables::Mask, (Lines{"466 120 10 150", "548 120 10 150", "456 300 112 16 grey"}));
    EXPECT_EQ(Variables::Fader, (Lines{"0 1064 40 40 16", "0 1064 40 40 16"}));
    // Jog frames after the rewrite: 64 -> 50, x 640 -> 500, y 1064 -> 831.25 -> 831.
    EXPECT_EQ(Variables::Custom_Visual, (Lines{"50*50*500*831*8*4", "50*50*500*831*8*4"}));
    EXPECT_TRUE(std::filesystem::exists(Output()));
}

// A kill request set before the call makes the job throw ThreadEndException at its next yield.
// ClearKill follows so later tests run normally, and the job flags, dialogs and file stay
// untouched.
TEST_F(XmlJobTest, KilledJobEndsAtItsNextYieldUnreported) {
    Variables::Str_Line = {"<skin>", R"(<pos x="1"/>)"};
    platform::RequestKill();
    EXPECT_THROW(Variables::XML_Job(), platform::ThreadEndException);
    platform::ClearKill();
    EXPECT_TRUE(Variables::Job_Ok) << "the job runner, not the step, deals with a killed job";
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_FALSE(std::filesystem::exists(Output()));
}

// The same fixture under its own name, for the XML_Job2 tests.
class IconStripTest : public XmlJobTest {};

TEST_F(IconStripTest, MovesTheGridElementsAndWritesAgain) {
    Variables::Str_Line = {"<skin>",
                           R"(<customicons x="12" y="640" z="640"/>)",
                           R"(<custombuttons X="140" Y="770"/>)",
                           R"(<icons x="0" y="600"/>)",
                           R"(<icons>x="5" y="5"</icons>)",
                           R"(<customicons y="1"/>)",
                           R"(<customicons x="1"/>)",
                           R"(<pos x="1" y="1"/>)"};
    // XML_Job2 sets x or X to 0 and y or Y to the given height less a fixed offset on customicons,
    // custombuttons and icons lines. It leaves z, text inside an element and other elements alone.
    // It runs here without a prior XML_Job because Job_Ok is true from SetUp.
    Variables::XML_Job2(1066);
    // 1066 - 297 = 769, 1066 - 168 = 898.
    EXPECT_EQ(Variables::Str_Line,
              (Lines{"<skin>", R"(<customicons x="0" y="769" z="640"/>)",
                     R"(<custombuttons X="0" Y="898"/>)", R"(<icons x="0" y="769"/>)",
                     R"(<icons>x="5" y="5"</icons>)", R"(<customicons y="769"/>)",
                     R"(<customicons x="0"/>)", R"(<pos x="1" y="1"/>)"}));
    EXPECT_NE(ReadAll(Output()).find(R"(<customicons x="0" y="769" z="640"/>)"), std::string::npos);
    EXPECT_TRUE(Variables::Job_Ok);
}

// Once XML_Job fails, Job_Ok stays false, so XML_Job2 moves nothing and writes no file.
TEST_F(IconStripTest, AfterAFailedRescalingNothingIsWrittenAgain) {
    Variables::Str_Line = {"<skin>", R"(<customicons x="12" y="2*y"/>)"};
    Variables::XML_Job();
    ASSERT_FALSE(Variables::Job_Ok);
    Variables::XML_Job2(1066);
    EXPECT_FALSE(Variables::Job_Ok);
    EXPECT_FALSE(std::filesystem::exists(Output()));
    EXPECT_EQ(Variables::Str_Line[1], R"(<customicons x="12" y="2*y"/>)");
}

}  // namespace
