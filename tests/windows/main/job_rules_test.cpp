/*
 * Checks mainwindow::ChooseMethod against a table of cases. Each case pairs the ticked method
 * boxes, the input and output sizes and the skin's browser heights with the expected method,
 * refusal and small-browser notice. The test installs "\n" as the line terminator and loads the
 * messages before the loop, then restores both afterwards.
 */
#include "windows/main/job_rules.h"

#include "messages/line_terminator.h"
#include "messages/messages.h"

#include <gtest/gtest.h>

namespace {

using jobrun::Culprit;
using jobrun::Refusal;

// The extra text expected after message 20 when a "Border" job would shrink the skin, broken with
// "\n" to match the terminator the test sets.
const std::string kBorderShrink =
    "When adding borders, the output size cannot be smaller than the input size.\n"
    "Use the \"Simple\" or \"Smart\" method to make a skin smaller.";

// One table row: the rule names the case in the trace, and the method is checked only when no
// refusal is expected.
struct MethodCase {
    const char* rule;
    mainwindow::MethodInput input;
    std::string method;
    std::optional<Refusal> refusal;
    bool warn;
};

// Takes the four boxes in the order Simple, Smart, Browser, Border, then the input and output
// sizes, then the browsers' heights; no browsers makes a "Browser" job propose height 0.
mainwindow::MethodInput Boxes(bool simple, bool smart, bool browser, bool border, int inW, int inH,
                              int outW, int outH, std::vector<std::int32_t> browsers = {}) {
    return {simple, smart, browser, border, inW, inH, outW, outH, std::move(browsers)};
}

// Browser rows show the arithmetic: a browser keeps its height minus the height lost, and needs at
// least 245.
const MethodCase kMethodCases[] = {
    {"NoBoxRefusedOnResizingPage", Boxes(false, false, false, false, 1024, 768, 1280, 960), "",
     Refusal{.page = 1, .message = 21, .culprit = Culprit::PagePanel}, false},
    {"Simple", Boxes(true, false, false, false, 1024, 768, 1280, 960), "Simple", {}, false},
    {"SmartLeavesTheBrowserRuleToTheEngine",
     Boxes(false, true, false, false, 1024, 768, 1024, 500),
     "Smart",
     {},
     false},
    {"BrowserKeepsTheWidth", Boxes(false, false, true, false, 1024, 768, 1280, 768, {400}), "",
     Refusal{.message = 19, .culprit = Culprit::WidthField}, false},
    // 400 − (768 − 600) = 232 < 245: refused, proposing 768 − 400 + 245 = 613.
    {"BrowserTooLowProposes613", Boxes(false, false, true, false, 1024, 768, 1024, 600, {400}), "",
     Refusal{.message = 53, .culprit = Culprit::HeightField, .proposedHeight = 613}, false},
    // The second browser keeps 500 − 168 = 332: runs, with the notice.
    {"SecondBrowserHighEnoughWarns",
     Boxes(false, false, true, false, 1024, 768, 1024, 600, {400, 500}),
     "Browser",
     {},
     true},
    // 413 − 168 = 245 exactly: not too small.
    {"BrowserLeftAt245Passes",
     Boxes(false, false, true, false, 1024, 768, 1024, 600, {413}),
     "Browser",
     {},
     false},
    {"BrowserWithoutBrowsersProposes0", Boxes(false, false, true, false, 1024, 768, 1024, 600), "",
     Refusal{.message = 53, .culprit = Culprit::HeightField, .proposedHeight = 0}, false},
    {"BrowserHigherOutputNeverWarns",
     Boxes(false, false, true, false, 1024, 768, 1024, 900, {100}),
     "Browser",
     {},
     false},
    {"BorderSameSizePasses",
     Boxes(false, false, false, true, 1024, 768, 1024, 768),
     "Border",
     {},
     false},
    // Message 20, then what can make the skin smaller.
    {"BorderOnePixelNarrower", Boxes(false, false, false, true, 1024, 768, 1023, 900), "",
     Refusal{.message = 20, .culprit = Culprit::WidthField, .text = kBorderShrink}, false},
    {"BorderOnePixelLower", Boxes(false, false, false, true, 1024, 768, 1100, 767), "",
     Refusal{.message = 20, .culprit = Culprit::HeightField, .text = kBorderShrink}, false},
    {"LaterBoxWins", Boxes(true, true, false, false, 1024, 768, 1280, 960), "Smart", {}, false},
};

TEST(JobRules, MethodResolution) {
    // Saved so the global terminator can be put back for later tests.
    const std::string rc = Variables::RC;
    Variables::RC = "\n";
    Language::SetMessages();
    for (const MethodCase& c : kMethodCases) {
        SCOPED_TRACE(c.rule);
        const mainwindow::MethodChoice choice = mainwindow::ChooseMethod(c.input);
        EXPECT_EQ(choice.refusal, c.refusal);
        // A refused choice's method is not part of the contract, so it is compared only on
        // success.
        if (!c.refusal) {
            EXPECT_EQ(choice.method, c.method);
        }
        EXPECT_EQ(choice.warnSmallBrowser, c.warn);
    }
    Language::ResetMessages();
    Variables::RC = rc;
}

}  // namespace
