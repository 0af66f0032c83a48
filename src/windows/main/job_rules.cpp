/*
 * Turns the ticked method boxes and the input and output sizes into the method a window job runs,
 * or into the refusal that stops it; "Browser" also needs every browser's height in the input
 * skin.
 */
#include "windows/main/job_rules.h"

#include "messages/line_terminator.h"
#include "messages/messages.h"

#include <algorithm>

namespace mainwindow {

namespace {

// Why a "Border" job cannot shrink the skin, and what can.
std::string BorderShrinkText() {
    return Language::Message(20) + Variables::RC + jobrun::kUseAMethodThatShrinks;
}

}  // namespace

MethodChoice ChooseMethod(const MethodInput& in) {
    MethodChoice choice;
    if (in.simple)
        choice.method = "Simple";
    if (in.smart)
        choice.method = "Smart";
    if (in.browser) {
        if (in.inWidth != in.outWidth) {
            choice.refusal = jobrun::Refusal{.message = 19, .culprit = jobrun::Culprit::WidthField};
            return choice;
        }
        // 64-bit: the sizes come from the user's fields and the skin.
        const std::int64_t lost = static_cast<std::int64_t>(in.inHeight) - in.outHeight;
        std::int64_t need = 0;
        bool ok = false;
        for (const std::int32_t h : in.browserHeights) {
            // With 100 lost, a 300-pixel browser ends at 200, under 245, and needs an output of
            // 800 - 300 + 245 = 745. A 500-pixel browser keeps 400 and sets ok.
            if (in.outHeight < in.inHeight && h - lost < kMinBrowserHeight)
                need =
                    std::max(need, static_cast<std::int64_t>(in.inHeight) - h + kMinBrowserHeight);
            else
                ok = true;
        }
        // With no browser heights at all, ok stays false and the proposed height is 0.
        if (!ok) {
            const std::int32_t proposed =
                static_cast<std::int32_t>(std::clamp<std::int64_t>(need, INT32_MIN, INT32_MAX));
            choice.refusal = jobrun::Refusal{
                .message = 53, .culprit = jobrun::Culprit::HeightField, .proposedHeight = proposed};
            return choice;
        }
        // Some browsers fall short while others stay high enough.
        choice.warnSmallBrowser = need != 0;
        choice.method = "Browser";
    }
    if (in.border) {
        if (in.outWidth < in.inWidth) {
            choice.refusal = jobrun::Refusal{
                .message = 20, .culprit = jobrun::Culprit::WidthField, .text = BorderShrinkText()};
            return choice;
        }
        if (in.outHeight < in.inHeight) {
            choice.refusal = jobrun::Refusal{
                .message = 20, .culprit = jobrun::Culprit::HeightField, .text = BorderShrinkText()};
            return choice;
        }
        choice.method = "Border";
    }
    // No box is ticked, so the user is sent back to page 1.
    if (choice.method.empty())
        choice.refusal =
            jobrun::Refusal{.page = 1, .message = 21, .culprit = jobrun::Culprit::PagePanel};
    return choice;
}

}  // namespace mainwindow
