/*
 * Runs the "Smart" resize of a skin. When the input and output aspects differ, it first rescales
 * the skin and its bitmap at the height that keeps the input's aspect. It then treats that result
 * as the new input and lets only the browser areas take up the difference to the requested height.
 * The smartrules helpers read each browser's size and position from the skin's lines into the
 * Browser globals and check whether the shrink leaves a browser at least kMinBrowserHeight tall. A
 * refused job is reported through a replaceable sink, which writes to standard error by default.
 * All steps share state through the Variables globals, so the order of the size swaps relative to
 * the bitmap and browser steps matters.
 */
#include "engine/picture/smart_resize.h"

#include "engine/picture/bitmap_files.h"
#include "engine/picture/browser_resize.h"
#include "engine/picture/method_lines.h"
#include "engine/picture/method_report.h"
#include "engine/picture/pictures.h"
#include "engine/picture/simple_bitmap.h"
#include "engine/xml/browser.h"
#include "engine/xml/rescale.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "messages/messages.h"
#include "platform/base/checked.h"
#include "platform/base/text.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <utility>

namespace Variables {

namespace {

// A function-local static, so the default sink exists on first use whatever order globals are
// initialised in. It is never left empty, because SetRefusalSink installs the stderr sink again
// for a null argument.
std::unique_ptr<SmartRefusalSink>& SinkSlot() {
    static std::unique_ptr<SmartRefusalSink> sink = std::make_unique<StderrRefusalSink>();
    return sink;
}

}  // namespace

void StderrRefusalSink::ShowHeightToolTip(const std::string& message) {
    std::cerr << message << '\n';
}

void StderrRefusalSink::SetHeightText(const std::string& height) {
    std::cerr << "Proposed output height: " << height << '\n';
}

SmartRefusalSink& CurrentRefusalSink() {
    return *SinkSlot();
}

// Hands back the sink it replaces so the caller can restore it later.
std::unique_ptr<SmartRefusalSink> SetRefusalSink(std::unique_ptr<SmartRefusalSink> sink) {
    std::unique_ptr<SmartRefusalSink> previous = std::move(SinkSlot());
    SinkSlot() = sink ? std::move(sink) : std::make_unique<StderrRefusalSink>();
    return previous;
}

}  // namespace Variables

namespace smartrules {

namespace {

// The look-ahead of one browser element: the first of the next five lines holding `marker`.
const std::string* FindAhead(const std::vector<std::string>& lines, std::size_t from,
                             const char* marker) {
    // Looks at no more than the five lines after `from`, cut off at the end of the list. The
    // element's own line is never examined.
    const std::size_t end = std::min(lines.size(), from + 6);
    for (std::size_t k = from + 1; k < end; ++k) {
        platform::Yield();
        if (platform::InStr(lines[k], marker))
            return &lines[k];
    }
    return nullptr;
}

void TakeNumber(const std::string& line, const char* key, long long offset,
                std::vector<std::int32_t>& into) {
    // InStr gives 0 when the key is absent, so such a line pushes nothing and a vector can hold
    // fewer entries than there are browsers. The offset moves from the key's position past the key
    // to the number.
    if (const std::size_t p = platform::InStr(line, key))
        into.push_back(methodlines::TruncatedLeadingNumber(
            platform::Mid(line, static_cast<long long>(p) + offset)));
}

}  // namespace

bool AspectsDiffer(std::int32_t inWidth, std::int32_t inHeight, std::int32_t outWidth,
                   std::int32_t outHeight) {
    // Compares aspects as percentages rounded to whole numbers, so close ratios count as equal.
    // For example, 1024 × 768 and 800 × 600 both give 133, while 1920 × 1080 gives 178.
    const double a = platform::Round(static_cast<double>(inWidth) / inHeight * 100);
    const double b = platform::Round(static_cast<double>(outWidth) / outHeight * 100);
    return a != b;
}

BrowserRects ReadBrowserRects(const std::vector<std::string>& lines) {
    BrowserRects rects;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (platform::InStr(lines[i], "<Browser")) {
            ++rects.count;
            if (const std::string* size = FindAhead(lines, i, "<size")) {
                TakeNumber(*size, " width", 8, rects.width);
                TakeNumber(*size, " height", 9, rects.height);
            }
            if (const std::string* pos = FindAhead(lines, i, "<pos")) {
                TakeNumber(*pos, " x=", 4, rects.x);
                TakeNumber(*pos, " y=", 4, rects.y);
            }
        }
        platform::Yield();
    }
    return rects;
}

void StoreBrowserRects(const BrowserRects& rects) {
    Browser::Init();
    Browser::BrowserCount = rects.count;
    Browser::Browser_X = rects.x;
    Browser::Browser_Y = rects.y;
    Browser::Browser_Width = rects.width;
    Browser::Browser_Height = rects.height;
}

Minimum ApplyBrowserMinimum(std::int32_t inHeight, std::int32_t outHeight,
                            const std::vector<std::int32_t>& heights, std::int32_t count) {
    Minimum result;
    // The number of rows the output loses; for an inHeight of 768 and an outHeight of 600, that is
    // 168.
    const long long lost = static_cast<long long>(inHeight) - outHeight;
    long long proposed = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (outHeight < inHeight) {
            // A browser whose height was never read counts neither as meeting the minimum nor
            // toward the proposal.
            if (static_cast<std::size_t>(i) >= heights.size()) {
                platform::Yield();
                continue;
            }
            const long long h = heights[static_cast<std::size_t>(i)];
            // A browser that would drop below the minimum proposes the output height that leaves
            // it exactly kMinBrowserHeight tall. For inHeight 768 and h 300, that is 468 +
            // kMinBrowserHeight. The largest proposal across browsers is kept.
            if (h - lost < kMinBrowserHeight) {
                proposed = std::max(proposed, inHeight - h + kMinBrowserHeight);
                platform::Yield();
                continue;
            }
        }
        // One browser that keeps its minimum is enough to let the job go on. When the output does
        // not shrink, every browser qualifies.
        result.met = true;
        platform::Yield();
    }
    result.proposedHeight = platform::CheckedInt32(proposed);
    return result;
}

bool BrowsersKeepTheirMinimum(bool warnWhenSome) {
    StoreBrowserRects(ReadBrowserRects(Variables::Str_Line));
    const Minimum minimum = ApplyBrowserMinimum(Variables::inHeight, Variables::outHeight,
                                                Browser::Browser_Height, Browser::BrowserCount);
    // If no browser keeps its minimum, the job is refused with the largest proposed height. If
    // some browsers fit and others do not, message 56 only warns.
    if (!minimum.met) {
        RefuseJob(minimum.proposedHeight);
        return false;
    }
    if (warnWhenSome && minimum.proposedHeight != 0)
        platform::MsgBox(Language::Message(56));
    return true;
}

void RefuseJob(std::int32_t proposedHeight) {
    platform::MsgBox("");
    // The sink shows the files page, the height hint and the proposed height, then hides the
    // progress wheel; Job_Ok false marks the job failed.
    Variables::SmartRefusalSink& sink = Variables::CurrentRefusalSink();
    sink.ShowFilesPage();
    sink.ShowHeightToolTip(Language::Message(53));
    sink.SetHeightText(methodlines::Dec(proposedHeight));
    sink.HideProgressWheel();
    Variables::Job_Ok = false;
}

}  // namespace smartrules

namespace Variables {

namespace {

float Ratio(std::int32_t out, std::int32_t in) {
    // Divides in double and only then narrows to float; for example, 1080 / 1440 gives 0.75.
    return static_cast<float>(static_cast<double>(out) / static_cast<double>(in));
}

}  // namespace

void Smart_Resize(const SkinSnapshot* skin, std::optional<CheckedBitmap> bitmap) {
    // RekordBox skins that grow in both directions take their own path and skip everything below.
    if (platform::TextEquals(SkinName, "RekordBox") && inWidth < outWidth && inHeight < outHeight) {
        SpecialResize(skin, std::move(bitmap));
        return;
    }
    if (!methodreport::SizesUsable())
        return;

    // Saved here because outHeight is overwritten with the proportional height for the first stage
    // and restored after it.
    const std::int32_t requestedHeight = outHeight;
    const bool differ = smartrules::AspectsDiffer(inWidth, inHeight, outWidth, outHeight);
    if (differ) {
        // Computes the height that keeps the input's aspect at the output width: going from 1024 ×
        // 768 to 1920 wide gives 1920 × 768 / 1024 = 1440. The product is formed in 64 bits so it
        // cannot overflow.
        outHeight = platform::RoundInt32(
            static_cast<double>(static_cast<long long>(outWidth) * inHeight) / inWidth);
        // The bitmap scaling must not restyle the input's browser areas at the proportional
        // size: the browser step restyles them once their final height is known.
        Browser::Init();
    }

    if (!skin) {
        platform::MsgBox("Input File does not exist, or isn't readable.");
        Job_Ok = false;
        return;
    }
    Open_XML(*skin);
    XML_Job();
    // The rescaling has reported its failure; its lines are half rewritten and must not become
    // the output skin, nor a bitmap be written for it.
    if (!Rescale_Ok)
        return;

    // When nothing asks for drawing, the bitmap is copied as it is at the end instead of being
    // composed and saved.
    const bool unchanged = X_prop == 1.0F && Y_prop == 1.0F && !UseExternPicture &&
                           !Browser::Browser_Change && !OutdoorPicture && !differ;
    const bool composed = !unchanged;
    if (composed) {
        if (Open_Picture("", std::move(bitmap))) {
            Scale_Picture();
            // The bitmap step has reported its failure (a shrink's first-stage skin that could
            // not be written among them): the job has failed, and writing its skin again
            // would only say the same failure a second time.
            if (ComposeFailed) {
                AbandonOutputXML();
                return;
            }
        } else {
            platform::MsgBox("Unable to open the graphics file." + RC +
                             "The graphics won't be resized.");
        }
    }

    // The first stage's result becomes the input of the second. In the example above, the sizes
    // become 1920 × 1440 in and 1920 × 1080 out, giving X_prop 1 and Y_prop 0.75. This swap must
    // come before BrowsersKeepTheirMinimum, which reads these globals.
    inHeight = outHeight;
    inWidth = outWidth;
    outHeight = requestedHeight;
    X_prop = Ratio(outWidth, inWidth);
    Y_prop = Ratio(outHeight, inHeight);

    // The shrinking bitmap step may have written the skin of its first stage (the icon strip's
    // place): a later step that fails leaves that stage, which is no output of this job.
    if (!differ) {
        if (!SaveXMLReported())
            return;
    } else {
        // Only in the aspect-changing case do the browsers absorb the height difference. A refusal
        // or a failed browser resize abandons the output skin.
        if (!smartrules::BrowsersKeepTheirMinimum(true)) {
            AbandonOutputXML();
            return;
        }
        Browser::Browser_Resize();
        if (!Job_Ok) {
            AbandonOutputXML();
            return;
        }
    }

    if (composed)
        Save_Picture();
    else
        CopyPicture();
}

}  // namespace Variables
