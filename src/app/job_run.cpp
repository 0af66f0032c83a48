#include "app/job_run.h"

#include "engine/picture/bitmap_files.h"
#include "engine/picture/bitmap_lookup.h"
#include "engine/picture/border.h"
#include "engine/picture/browser_resize.h"
#include "engine/picture/method_report.h"
#include "engine/picture/output_caps.h"
#include "engine/picture/pictures.h"
#include "engine/picture/simple_bitmap.h"
#include "engine/picture/smart_resize.h"
#include "engine/xml/browser.h"
#include "engine/xml/rescale.h"
#include "engine/xml/skin_file.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/checked.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/base/out_of_memory.h"
#include "platform/base/text.h"
#include "platform/files/atomic_file.h"
#include "platform/files/leftovers.h"
#include "platform/job/signals.h"
#include "platform/job/thread.h"
#include "platform/ui/dialogs.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace jobrun {
namespace {

constexpr std::int32_t kAspectNoticeId = 5;

// A size is a 32-bit number: one beyond it is refused as it stands, never wrapped or read as 0.
bool FitsSize(double size) {
    return platform::TryTruncInt32(size).has_value();
}

void Status(const Mode& mode, const std::string& text) {
    if (mode.status)
        mode.status(text);
}

bool IsWindow(const Mode& mode) {
    return mode.kind == Mode::Kind::Window;
}

void RunMethod(const Mode& mode, const Variables::SkinSnapshot& skin,
               const std::optional<Variables::DecodedBitmap>& decodedBitmap) {
    using namespace Variables;
    const std::string& method = ResizeMethod;
    // Before the size caps, which would read a shrinking "Border" canvas as a negative size.
    if (platform::TextEquals(method, "Border")) {
        if (const auto refusal = BorderGuard(inWidth, inHeight, outWidth, outHeight)) {
            platform::MsgBox(*refusal);
            Job_Ok = false;
            return;
        }
    }
    // A job whose bitmap, or a picture made from it, would be refused writes no skin either;
    // nor does one whose bitmap's pixels do not decode. The bitmap read and decoded then is the
    // one the method opens.
    BitmapVerdict verdict = RefuseUnusableBitmapOrOversizedPictures(method, decodedBitmap);
    if (verdict.refused)
        return;
    BitmapCheck check = DecodePassedBitmap(std::move(verdict.bitmap));
    if (check.refused)
        return;
    if (platform::TextEquals(method, "Simple")) {
        if (mode.notice && smartrules::AspectsDiffer(inWidth, inHeight, outWidth, outHeight))
            mode.notice(Language::Message(13), kAspectNoticeId);
        Status(mode, "XML Processing");
        XML_Job();
        // The window copies a bitmap that nothing would change; batch mode always scales it.
        if (IsWindow(mode) && X_prop == 1.0f && Y_prop == 1.0f && !UseExternPicture &&
            !Browser::Browser_Change && !OutdoorPicture) {
            CopyPicture();
        } else if (Open_Picture("", std::move(check.bitmap))) {
            Status(mode, "Picture Processing");
            Scale_Picture();
            Save_Picture();
        } else {
            platform::MsgBox("Unable to open the graphics file." + RC +
                             "The graphics won't be resized.");
        }
    } else if (platform::TextEquals(method, "Browser")) {
        if (const std::optional<std::string> refusal = BrowserGuard()) {
            platform::MsgBox(*refusal);
            Job_Ok = false;
            return;
        }
        // The opener reports its own failure; the method and the writer report theirs.
        Open_Picture("", std::move(check.bitmap));
        Status(mode, "Browser Processing");
        Browser::Browser_Resize();
        Save_Picture();
    } else if (platform::TextEquals(method, "Border")) {
        Open_Picture("", std::move(check.bitmap));
        Status(mode, "Borders Processing");
        XML_Depl();
        Save_Picture();
    } else if (platform::TextEquals(method, "Smart")) {
        Status(mode, "Smart Resize Process");
        Smart_Resize(&skin, std::move(check.bitmap));
    }
}

// What a job leaves: an output skin still held beside its target (its bitmap never came) is
// put in place after a job that succeeded, and after a failed window job only where it
// replaces no earlier file, so that an earlier skin of the name keeps its bitmap. Otherwise it
// goes, and the earlier file, if any, stays whole.
void LeaveOutputs(const Mode& mode) {
    if (!Variables::HoldsOutputXML())
        return;
    // A stop is no failed bitmap: the user, or the system, asked for nothing to come of the job.
    // A step the stop cut short may have ended on its own way (a box or a dialog the stop
    // answered, a bitmap it never opened) and left the job to end here rather than at a yield.
    if (platform::StopRequested()) {
        Variables::DropOutputXML();
        Variables::Job_Ok = false;
        return;
    }
    std::error_code ec;
    const bool earlier = std::filesystem::exists(Variables::OutputXMLPath, ec) || ec;
    if (Variables::Job_Ok || (IsWindow(mode) && !earlier)) {
        try {
            Variables::PlaceOutputXML();
        } catch (const platform::FileWriteException& failure) {
            Variables::ReportWriteFailure(failure);
        } catch (...) {
            Variables::DropOutputXML();
            Variables::Job_Ok = false;
        }
    } else {
        Variables::DropOutputXML();
    }
}

// `what` is "skin" or "bitmap".
std::string IrreplaceableText(const std::string& what, const std::string& path,
                              platform::Irreplaceable why) {
    const std::string& rc = Variables::RC;
    const std::string output = "The output " + what + " " + path;
    switch (why) {
        case platform::Irreplaceable::Folder:
            return output + " is a folder: no " + what + " can be written under its name." + rc +
                   "Choose an output of another name.";
        case platform::Irreplaceable::Locked:
            return output + " is locked (marked immutable or append-only): it cannot be replaced." +
                   rc + "Choose an output of another name, or unlock the file first.";
        case platform::Irreplaceable::WriteProtected:
            return output + " is write-protected: it cannot be replaced." + rc +
                   "Choose an output of another name, or allow writing to the file first.";
        case platform::Irreplaceable::OthersInSharedFolder:
            return output + " belongs to another user in a shared folder: it cannot be replaced." +
                   rc + "Choose an output of another name or folder.";
    }
    return {};
}

std::string LockedFolderText(const std::string& folder, platform::FolderLock how) {
    const std::string& rc = Variables::RC;
    const std::string marked = "The output folder " + folder + " is marked ";
    switch (how) {
        case platform::FolderLock::AppendOnly:
            return marked + "append-only: files can be added to it, but none replaced or removed." +
                   rc + "Choose an output in another folder.";
        case platform::FolderLock::Immutable:
            return marked + "immutable: nothing can be written in it." + rc +
                   "Choose an output in another folder.";
    }
    return {};
}

// The bitmap a job writes takes the type of the input skin's bitmap (`inputBitmap`, as the
// lookup found it), when there is one.
std::optional<std::string> OutputBitmapOf(const std::optional<std::string>& inputBitmap,
                                          const std::string& outputXml) {
    if (!inputBitmap)
        return std::nullopt;
    const std::string name = std::filesystem::path(*inputBitmap).filename().string();
    return Variables::ReplaceExtension(outputXml, name.substr(name.rfind('.') + 1));
}

// The longest path of the pair: the skin, or the bitmap the job will write (`outputBitmap`, of
// the input bitmap's type); without one beside the input, the job asks for a bitmap of any type
// the writers write, ".jpeg" included.
std::size_t LongestOutputPath(const std::string& outputXml,
                              const std::optional<std::string>& outputBitmap) {
    std::size_t longest = outputXml.size();
    if (outputBitmap)
        return std::max(longest, outputBitmap->size());
    for (const char* type : {"bmp", "png", "jpg", "jpeg"})
        longest = std::max(longest, Variables::ReplaceExtension(outputXml, type).size());
    return longest;
}

// The longest name the system takes in `folder`, or in the nearest folder above it that exists
// (NAME_MAX where it cannot say).
std::size_t NameLimitIn(std::filesystem::path folder) {
    std::error_code ec;
    while (!folder.empty() && !std::filesystem::is_directory(folder, ec) &&
           folder != folder.parent_path())
        folder = folder.parent_path();
    const long max = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    return max > 0 ? static_cast<std::size_t>(max) : NAME_MAX;
}

// The first name of the output skin's path, or of its bitmap's (as for the path's length), that
// is longer than its folder takes, with that limit: a file or folder of that name can never be
// made, which the writer would only find after the whole job.
std::optional<std::pair<std::string, std::size_t>> NameTooLong(
    const std::string& outputXml, const std::optional<std::string>& outputBitmap) {
    std::vector<std::string> paths{outputXml};
    if (outputBitmap) {
        paths.push_back(*outputBitmap);
    } else {
        for (const char* type : {"bmp", "png", "jpg", "jpeg"})
            paths.push_back(Variables::ReplaceExtension(outputXml, type));
    }
    for (const std::string& path : paths) {
        std::filesystem::path folder;
        for (const std::filesystem::path& name : std::filesystem::path(path)) {
            const std::size_t limit = NameLimitIn(folder);
            if (name.native().size() > limit)
                return std::make_pair(name.string(), limit);
            folder /= name;
        }
    }
    return std::nullopt;
}

// The target of the link at `path`, when a link stands there.
std::optional<std::string> LinkAt(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_symlink(path, ec))
        return std::nullopt;
    const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    return ec ? std::string("an unreadable target") : target.string();
}

// `what` is "skin" or "bitmap". A skin and its bitmap are found by their names side by side:
// written through, the link's file would stand apart from its partner (the bitmap is named after
// the link, in the link's folder); replaced, the user's link would be lost without a word.
std::string LinkText(const std::string& what, const std::string& path, const std::string& target) {
    return "The output " + what + " " + path + " is a symbolic link to " + target +
           ": a skin and its bitmap are written side by side under their own names, so the "
           "link is neither written through nor replaced." +
           Variables::RC + "Choose the file it points to, or an output of another name.";
}

// Every field of a request beside the job-state value that holds it for the steps, in one
// list, so that installing a request and checking it afterwards cannot pass over different
// fields. `rewritten` marks the sizes: the "Smart" method resizes in passes through them.
template <typename R, typename Visit>
void ForEachInput(R& r, Visit&& visit) {
    using namespace Variables;
    visit("InputXMLPath", r.inputXml, InputXMLPath, false);
    visit("OutputXMLPath", r.outputXml, OutputXMLPath, false);
    visit("Input_Filename", r.inputName, Input_Filename, false);
    visit("inWidth", r.inWidth, inWidth, true);
    visit("inHeight", r.inHeight, inHeight, true);
    visit("outWidth", r.outWidth, outWidth, true);
    visit("outHeight", r.outHeight, outHeight, true);
    visit("ResizeMethod", r.method, ResizeMethod, false);
    visit("MacEnhance", r.macEnhance, MacEnhance, false);
    visit("MoreOptions", r.moreOptions, MoreOptions, false);
    visit("OutdoorPicture", r.outdoorPicture, OutdoorPicture, false);
    visit("No_FontChange", r.noFontChange, No_FontChange, false);
    visit("P_No_LogoChange", r.noLogoChange, P_No_LogoChange, false);
    visit("P_Change_FontSize", r.changeFontSize, P_Change_FontSize, false);
    visit("P_Change_FontSize_Value", r.fontSizeValue, P_Change_FontSize_Value, false);
    visit("P_Change_Gain", r.changeGain, P_Change_Gain, false);
    visit("P_Change_Gain_Value", r.gainValue, P_Change_Gain_Value, false);
    visit("P_Old_Renderer", r.oldRenderer, P_Old_Renderer, false);
    visit("UseExternPicture", r.useExternPicture, UseExternPicture, false);
    visit("ExternPictureFile", r.externPictureFile, ExternPictureFile, false);
    visit("P_Border_Color", r.borderColor, P_Border_Color, false);
    visit("PreviewWanted", r.wantsPreview, PreviewWanted, false);
    auto& b = r.browser;
    visit("Browser_Change", b.change, Browser::Browser_Change, false);
    visit("Browser_Color_change", b.colorChange, Browser::Browser_Color_change, false);
    visit("Browser_Picture_Change", b.pictureChange, Browser::Browser_Picture_Change, false);
    visit("Browser_XML_Change", b.xmlChange, Browser::Browser_XML_Change, false);
    visit("Browser_Color", b.color, Browser::Browser_Color, false);
    visit("B_Force_Color", b.forceColor, Browser::B_Force_Color, false);
    visit("B_Adapt_Picture", b.adaptPicture, Browser::B_Adapt_Picture, false);
    visit("B_Tile_Picture", b.tilePicture, Browser::B_Tile_Picture, false);
    visit("B_Background_Picture", b.backgroundPicture, Browser::B_Background_Picture, false);
    visit("B_Picture_Position", b.picturePosition, Browser::B_Picture_Position, false);
    visit("B_Text_Font", b.textFont, Browser::B_Text_Font, false);
    visit("B_Text_Size", b.textSize, Browser::B_Text_Size, false);
    visit("B_Text_Color", b.textColor, Browser::B_Text_Color, false);
    visit("B_Selected_Color", b.selectedColor, Browser::B_Selected_Color, false);
    visit("B_Stripes_Color", b.stripesColor, Browser::B_Stripes_Color, false);
}

void InstallRequest(const Request& request) {
    ForEachInput(request, [](const char*, const auto& field, auto& state, bool) { state = field; });
}

InputsWrittenHook& InputsWritten() {
    static InputsWrittenHook hook;
    return hook;
}

MendHook& Mends() {
    static MendHook hook;
    return hook;
}

// At a job's end: a value of the request that something other than the steps wrote while the
// job ran means a handler reaches past the caller's choices into the job state. Told to the
// installed hook (tests), and to nobody in the program, which goes on with its own request.
struct InstalledCheck {
    const Request& request;
    ~InstalledCheck() {
        const InputsWrittenHook& hook = InputsWritten();
        if (!hook)
            return;
        const bool smart = platform::TextEquals(request.method, "Smart");
        ForEachInput(request, [smart, &hook](const char* name, const auto& field, const auto& state,
                                             bool rewritten) {
            if (rewritten && smart)
                return;
            if (!(state == field))
                hook(name);
        });
    }
};

void WriteHeader() {
    const platform::DateTime start = platform::Now();
    Variables::JobLog log;
    const std::vector<std::string> header =
        JobLogHeader(Variables::RC, start.ShortDate(), start.LongTime(), Variables::Input_Filename,
                     Variables::inWidth, Variables::inHeight, Variables::outWidth,
                     Variables::outHeight, Variables::ResizeMethod, Variables::MacEnhance);
    for (const std::string& record : header)
        log.Write(record);
}

}  // namespace

void SetInputsWrittenHook(InputsWrittenHook hook) {
    InputsWritten() = std::move(hook);
}

void SetMendHook(MendHook hook) {
    Mends() = std::move(hook);
}

void UseAnalysis(Request& request, const Variables::Analysis& analysis) {
    request.inWidth = analysis.inWidth;
    request.inHeight = analysis.inHeight;
    request.browser.textFont = analysis.textFont;
    request.browser.textSize = analysis.textSize;
    request.browser.textColor = analysis.textColor;
    request.browser.selectedColor = analysis.selectedColor;
    request.browser.stripesColor = analysis.stripesColor;
}

void MendOutput(const std::string& inputXml, const std::string& outputXml) noexcept {
    try {
        // A relative name's folder is wherever the process happens to run, not one the user
        // chose; a name without a "." gives no bitmap's name to mend under.
        const std::filesystem::path output(outputXml);
        const std::string name = output.filename().string();
        if (!output.is_absolute() || name.find('.') == std::string::npos || name == "." ||
            name == "..")
            return;
        if (const MendHook& hook = Mends())
            hook(outputXml);
        // The names the writing step sweeps: the skin, the bitmap of the input bitmap's type
        // (its extension's case included), and every other type a pair may hold. An input that
        // is not an absolute path has no bitmap to look for: the lookup would search the
        // working directory.
        platform::SweepLeftovers(output);
        const std::optional<std::string> inputBitmap = std::filesystem::path(inputXml).is_absolute()
                                                           ? Variables::FindSkinBitmap(inputXml)
                                                           : std::nullopt;
        if (const std::optional<std::string> bitmap = OutputBitmapOf(inputBitmap, outputXml))
            platform::SweepLeftovers(*bitmap);
        for (const char* type : {"bmp", "png", "jpg", "jpeg"})
            platform::SweepLeftovers(Variables::ReplaceExtension(outputXml, type));
    } catch (...) {
        // No memory for a name, an input that cannot be looked at: the job's own writing step
        // mends what is left, if it comes to one.
    }
}

std::optional<Refusal> CheckPathsAndSizes(const std::string& inputXml, const std::string& outputXml,
                                          double width, double height) {
    if (inputXml.empty())
        return Refusal{.message = 2, .culprit = Culprit::InputButton};
    if (outputXml.empty())
        return Refusal{.message = 15, .culprit = Culprit::OutputButton};
    if (Variables::SameSkinFile(inputXml, outputXml))
        return Refusal{.message = 16, .culprit = Culprit::OutputField};
    if (width < kMinJobWidth)
        return Refusal{.message = 17, .culprit = Culprit::WidthField};
    if (height < kMinJobHeight)
        return Refusal{.message = 18, .culprit = Culprit::HeightField};
    if (!FitsSize(width))
        return Refusal{.culprit = Culprit::WidthField,
                       .text = "The output width is too large: no skin of that size can be made." +
                               Variables::RC + "Choose a smaller output size."};
    if (!FitsSize(height))
        return Refusal{.culprit = Culprit::HeightField,
                       .text = "The output height is too large: no skin of that size can be made." +
                               Variables::RC + "Choose a smaller output size."};
    // The bitmap takes the skin's name with its own extension in place of the skin's: without
    // one, there is nothing to put it in place of.
    if (std::filesystem::path(outputXml).filename().string().find('.') == std::string::npos)
        return Refusal{.culprit = Culprit::OutputField,
                       .text = "The output skin " + outputXml +
                               " needs an extension such as .xml: its bitmap is named after it, "
                               "with the bitmap's extension in place of the skin's." +
                               Variables::RC + "Choose an output of another name."};
    // Looked for once, here: every check below of the output's bitmap is of the name it gives.
    const std::optional<std::string> inputBitmap = Variables::FindSkinBitmap(inputXml);
    const std::optional<std::string> outputBitmap = OutputBitmapOf(inputBitmap, outputXml);
    // Longer, the pair could be written relative to its folder, but nothing could open it.
    if (LongestOutputPath(outputXml, outputBitmap) >= PATH_MAX)
        return Refusal{
            .culprit = Culprit::OutputField,
            .text = "The output skin " + outputXml + " has a path longer than the system takes (" +
                    std::to_string(PATH_MAX - 1) + " bytes) for it or its bitmap." + Variables::RC +
                    "Choose an output of a shorter name or in a shorter folder."};
    if (const auto tooLong = NameTooLong(outputXml, outputBitmap))
        return Refusal{.culprit = Culprit::OutputField,
                       .text = "The output skin " + outputXml + " holds a name longer than the " +
                               "system takes (" + std::to_string(tooLong->second) +
                               " bytes) for it or its bitmap: " + tooLong->first + Variables::RC +
                               "Choose an output of a shorter name."};
    if (Variables::OutputBitmapWouldBeAnInput(outputXml, inputXml, inputBitmap))
        return Refusal{.culprit = Culprit::OutputField,
                       .text = "The output skin " + outputXml +
                               " would write its bitmap over the input skin's bitmap." +
                               Variables::RC + "Choose an output of another name."};
    // A job there would fail and leave its hidden files behind for good.
    const std::filesystem::path outputFolder = std::filesystem::path(outputXml).parent_path();
    if (const auto how = platform::WhyFolderLocked(outputFolder))
        return Refusal{.culprit = Culprit::OutputField,
                       .text = LockedFolderText(outputFolder.string(), *how)};
    if (const auto target = LinkAt(outputXml))
        return Refusal{.culprit = Culprit::OutputField,
                       .text = LinkText("skin", outputXml, *target)};
    if (outputBitmap) {
        if (const auto target = LinkAt(*outputBitmap))
            return Refusal{.culprit = Culprit::OutputField,
                           .text = LinkText("bitmap", *outputBitmap, *target)};
    }
    // Found only at the end of the job, these would fail it after all its work.
    if (const auto why = platform::WhyIrreplaceable(outputXml))
        return Refusal{.culprit = Culprit::OutputField,
                       .text = IrreplaceableText("skin", outputXml, *why)};
    if (outputBitmap) {
        if (const auto why = platform::WhyIrreplaceable(*outputBitmap))
            return Refusal{.culprit = Culprit::OutputField,
                           .text = IrreplaceableText("bitmap", *outputBitmap, *why)};
    }
    return std::nullopt;
}

std::optional<Refusal> CheckPathsAndSizes(const JobFields& f) {
    return CheckPathsAndSizes(f.inputXml, f.outputXml, platform::Val(f.widthOutput),
                              platform::Val(f.heightOutput));
}

std::optional<std::string> BrowserGuard() {
    using namespace Variables;
    if (Browser::Browser_Y.empty() || Browser::Browser_Height.empty())
        return "The skin has no browser element with a position and a height: the \"Browser\" "
               "method has no browser to give the height to.";
    // The whole height difference goes to the first browser: taking more rows than it has
    // would write a skin whose browser has a negative height.
    const std::int64_t first = Browser::Browser_Height[0];
    if (first + outHeight - inHeight >= 0)
        return std::nullopt;
    return "The skin's browser is " + std::to_string(first) +
           " pixels high: the \"Browser\" method cannot make the skin " +
           std::to_string(static_cast<std::int64_t>(inHeight) - outHeight) + " pixels lower." + RC +
           "Choose an output height of at least " +
           std::to_string(static_cast<std::int64_t>(inHeight) - first) + ".";
}

std::optional<std::string> BorderGuard(std::int32_t inWidth, std::int32_t inHeight,
                                       std::int32_t outWidth, std::int32_t outHeight) {
    if (outWidth >= inWidth && outHeight >= inHeight)
        return std::nullopt;
    const auto size = [](std::int32_t w, std::int32_t h) {
        return std::to_string(w) + " x " + std::to_string(h);
    };
    return "The \"Border\" method only adds borders around the skin: it cannot make a skin of " +
           size(inWidth, inHeight) + " pixels smaller (" + size(outWidth, outHeight) +
           ") without cutting its graphics off and moving its elements out of its bitmap." +
           Variables::RC + kUseAMethodThatShrinks;
}

std::vector<std::string> JobLogHeader(std::string_view rc, std::string_view date,
                                      std::string_view time, std::string_view inputName,
                                      std::int32_t inWidth, std::int32_t inHeight,
                                      std::int32_t outWidth, std::int32_t outHeight,
                                      std::string_view method, bool macEnhance) {
    const auto num = [](std::int32_t v) { return std::to_string(v); };
    return {
        std::string(rc) + "----New Job----" + std::string(date) + " " + std::string(time) +
            std::string(rc),
        std::string(inputName),
        "Input Skin is " + num(inWidth) + "x" + num(inHeight),
        "Output Skin is " + num(outWidth) + "x" + num(outHeight),
        "Resize Type = " + std::string(method),
        std::string("Mac enhancement = ") + (macEnhance ? "True" : "False"),
        "--",
    };
}

std::string DurationRecord(std::int64_t ticks) {
    return "Finished in " + platform::Str(static_cast<double>(ticks) / 60.0) + " seconds";
}

Outcome RunJob(Request request, const Mode& mode) {
    const methodreport::OneMemoryMessage oneMemoryMessage;
    InstallRequest(request);
    const InstalledCheck check{request};
    Variables::InstallOutdoorPictureStage();
    std::int64_t startTicks = 0;
    if (IsWindow(mode)) {
        WriteHeader();
        startTicks = platform::Ticks();
        Variables::Job_Ok = true;
    }
    Variables::XMLSavedThisJob = false;
    Variables::DropOutputXML();
    Variables::HoldOutputXML(true);
    struct Release {
        ~Release() {
            Variables::DropOutputXML();
            Variables::HoldOutputXML(false);
        }
    } release;

    Outcome outcome;
    try {
        // The job's one read of its skin: the analysis, the passes and "Smart" all work on
        // these lines, so a skin saved meanwhile gives one version's output, never a mix.
        const std::shared_ptr<const Variables::SkinSnapshot> skin =
            request.skin ? request.skin : Variables::ReadSkin(request.inputXml);
        if (mode.reanalyse) {
            Reanalysis again = mode.reanalyse(skin);
            if (const std::optional<Variables::Analysis>& analysis = again.analysis) {
                request.inWidth = analysis->inWidth;
                request.inHeight = analysis->inHeight;
                Variables::inWidth = request.inWidth;
                Variables::inHeight = request.inHeight;
            }
            request.decodedBitmap = std::move(again.bitmap);
        }
        if (skin) {
            Variables::Open_XML(*skin);
            RunMethod(mode, *skin, request.decodedBitmap);
        } else {
            platform::MarkWorkFailed();
            platform::MsgBox("Unable to open the XML file." + Variables::RC +
                             "The XML won't be resized.");
            // A job that cannot read its skin again has resized nothing.
            Variables::Job_Ok = false;
        }
    } catch (const Variables::SkinChangedException& refusal) {
        // Refusals of the skin as it was read: nothing has been written yet.
        platform::MarkWorkFailed();
        platform::MsgBox(refusal.what());
        Variables::Job_Ok = false;
    } catch (const Variables::SkinTooLargeException& refusal) {
        platform::MarkWorkFailed();
        platform::MsgBox(refusal.what());
        Variables::Job_Ok = false;
    } catch (const platform::FileWriteException& failure) {
        // Every step reports an output it cannot write; one that did not still makes a failed
        // job with the file and the reason, never an unhandled one: a full disk is no fault of
        // the tool.
        Variables::ReportWriteFailure(failure);
    } catch (const platform::ThreadEndException&) {
        // Stopped (a close, a quit, a signal) before its pair's commit, after which nothing
        // stops a job: it commits nothing, and the skin held for its bitmap goes.
        Variables::Job_Ok = false;
        Variables::DropOutputXML();
        throw;
    } catch (const std::exception& e) {
        Variables::Job_Ok = false;
        // Memory running out, wherever it did, is a refusal the user can act on: the job
        // fails with the memory message in both modes, never as an unhandled exception.
        if (platform::HandlingMemoryFailure()) {
            methodreport::ReportOutOfMemory("In the job method.");
        } else if (!IsWindow(mode)) {
            LeaveOutputs(mode);
            throw;
        } else {
            outcome.unexpected = e.what();
        }
    } catch (...) {
        Variables::Job_Ok = false;
        if (!IsWindow(mode)) {
            LeaveOutputs(mode);
            throw;
        }
        outcome.unexpected = std::string();
    }
    if (outcome.unexpected) {
        Variables::JobLog log;
        Variables::LogException(log, {"In the job method."});
    }
    LeaveOutputs(mode);
    if (IsWindow(mode)) {
        Variables::JobLog log;
        log.Write(DurationRecord(platform::Ticks() - startTicks));
    }
    outcome.ok = Variables::Job_Ok;
    return outcome;
}

}  // namespace jobrun
