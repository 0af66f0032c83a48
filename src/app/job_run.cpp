#include "app/job_run.h"

#include "app/app.h"
#include "engine/picture/bitmap_files.h"
#include "engine/picture/bitmap_lookup.h"
#include "engine/picture/border.h"
#include "engine/picture/browser_resize.h"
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
#include "platform/atomic_file.h"
#include "platform/checked.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/exceptions.h"
#include "platform/text.h"
#include "platform/thread.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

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

void RunMethod(const Mode& mode) {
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
    // A job whose bitmap, or a picture made from it, would be refused writes no skin either.
    if (RefuseUnusableBitmapOrOversizedPictures(method))
        return;
    if (platform::TextEquals(method, "Simple")) {
        if (smartrules::AspectsDiffer(inWidth, inHeight, outWidth, outHeight))
            App::ShowMessageWindow(Language::Message(13), kAspectNoticeId);
        Status(mode, "XML Processing");
        XML_Job();
        // The window copies a bitmap that nothing would change; batch mode always scales it.
        if (IsWindow(mode) && X_prop == 1.0f && Y_prop == 1.0f && !UseExternPicture &&
            !Browser::Browser_Change && !OutdoorPicture) {
            CopyPicture();
        } else if (Open_Picture("")) {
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
        Open_Picture("");
        Status(mode, "Browser Processing");
        Browser::Browser_Resize();
        Save_Picture();
    } else if (platform::TextEquals(method, "Border")) {
        Open_Picture("");
        Status(mode, "Borders Processing");
        XML_Depl();
        Save_Picture();
    } else if (platform::TextEquals(method, "Smart")) {
        Status(mode, "Smart Resize Process");
        Smart_Resize();
    }
}

// What a job leaves: an output skin still held beside its target (its bitmap never came) is
// put in place after a job that succeeded, and after a failed window job only where it
// replaces no earlier file, so that an earlier skin of the name keeps its bitmap. Otherwise it
// goes, and the earlier file, if any, stays whole.
void LeaveOutputs(const Mode& mode) {
    if (!Variables::HoldsOutputXML())
        return;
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
        case platform::Irreplaceable::OthersInSharedFolder:
            return output + " belongs to another user in a shared folder: it cannot be replaced." +
                   rc + "Choose an output of another name or folder.";
    }
    return {};
}

// The bitmap a job writes takes the type of the input skin's bitmap, when there is one.
std::optional<std::string> OutputBitmapOf(const std::string& inputXml,
                                          const std::string& outputXml) {
    const std::optional<std::string> bitmap = Variables::FindSkinBitmap(inputXml);
    if (!bitmap)
        return std::nullopt;
    const std::string name = std::filesystem::path(*bitmap).filename().string();
    return Variables::ReplaceExtension(outputXml, name.substr(name.rfind('.') + 1));
}

// The holds that live and the changes that wait for the last one to go.
int g_holds = 0;

std::vector<std::function<void()>>& Waiting() {
    static std::vector<std::function<void()>> waiting;
    return waiting;
}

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

Request CurrentRequest() {
    Request r;
    r.inputXml = Variables::InputXMLPath;
    r.outputXml = Variables::OutputXMLPath;
    r.inputName = Variables::Input_Filename;
    r.inWidth = Variables::inWidth;
    r.inHeight = Variables::inHeight;
    r.outWidth = Variables::outWidth;
    r.outHeight = Variables::outHeight;
    r.method = Variables::ResizeMethod;
    r.macEnhance = Variables::MacEnhance;
    r.moreOptions = Variables::MoreOptions;
    r.outdoorPicture = Variables::OutdoorPicture;
    r.noFontChange = Variables::No_FontChange;
    r.noLogoChange = Variables::P_No_LogoChange;
    r.changeFontSize = Variables::P_Change_FontSize;
    r.fontSizeValue = Variables::P_Change_FontSize_Value;
    r.changeGain = Variables::P_Change_Gain;
    r.gainValue = Variables::P_Change_Gain_Value;
    r.oldRenderer = Variables::P_Old_Renderer;
    r.useExternPicture = Variables::UseExternPicture;
    r.externPictureFile = Variables::ExternPictureFile;
    r.borderColor = Variables::P_Border_Color;
    r.browser.change = Browser::Browser_Change;
    r.browser.colorChange = Browser::Browser_Color_change;
    r.browser.pictureChange = Browser::Browser_Picture_Change;
    r.browser.xmlChange = Browser::Browser_XML_Change;
    r.browser.color = Browser::Browser_Color;
    r.browser.forceColor = Browser::B_Force_Color;
    r.browser.adaptPicture = Browser::B_Adapt_Picture;
    r.browser.tilePicture = Browser::B_Tile_Picture;
    r.browser.backgroundPicture = Browser::B_Background_Picture;
    r.browser.picturePosition = Browser::B_Picture_Position;
    r.browser.textFont = Browser::B_Text_Font;
    r.browser.textSize = Browser::B_Text_Size;
    r.browser.textColor = Browser::B_Text_Color;
    r.browser.selectedColor = Browser::B_Selected_Color;
    r.browser.stripesColor = Browser::B_Stripes_Color;
    return r;
}

void InstallRequest(const Request& r) {
    Variables::InputXMLPath = r.inputXml;
    Variables::OutputXMLPath = r.outputXml;
    Variables::Input_Filename = r.inputName;
    Variables::inWidth = r.inWidth;
    Variables::inHeight = r.inHeight;
    Variables::outWidth = r.outWidth;
    Variables::outHeight = r.outHeight;
    Variables::ResizeMethod = r.method;
    Variables::MacEnhance = r.macEnhance;
    Variables::MoreOptions = r.moreOptions;
    Variables::OutdoorPicture = r.outdoorPicture;
    Variables::No_FontChange = r.noFontChange;
    Variables::P_No_LogoChange = r.noLogoChange;
    Variables::P_Change_FontSize = r.changeFontSize;
    Variables::P_Change_FontSize_Value = r.fontSizeValue;
    Variables::P_Change_Gain = r.changeGain;
    Variables::P_Change_Gain_Value = r.gainValue;
    Variables::P_Old_Renderer = r.oldRenderer;
    Variables::UseExternPicture = r.useExternPicture;
    Variables::ExternPictureFile = r.externPictureFile;
    Variables::P_Border_Color = r.borderColor;
    Browser::Browser_Change = r.browser.change;
    Browser::Browser_Color_change = r.browser.colorChange;
    Browser::Browser_Picture_Change = r.browser.pictureChange;
    Browser::Browser_XML_Change = r.browser.xmlChange;
    Browser::Browser_Color = r.browser.color;
    Browser::B_Force_Color = r.browser.forceColor;
    Browser::B_Adapt_Picture = r.browser.adaptPicture;
    Browser::B_Tile_Picture = r.browser.tilePicture;
    Browser::B_Background_Picture = r.browser.backgroundPicture;
    Browser::B_Picture_Position = r.browser.picturePosition;
    Browser::B_Text_Font = r.browser.textFont;
    Browser::B_Text_Size = r.browser.textSize;
    Browser::B_Text_Color = r.browser.textColor;
    Browser::B_Selected_Color = r.browser.selectedColor;
    Browser::B_Stripes_Color = r.browser.stripesColor;
}

void ChangeInputs(std::function<void()> change) {
    if (g_holds > 0)
        Waiting().push_back(std::move(change));
    else
        change();
}

InputsHold::InputsHold() noexcept {
    ++g_holds;
}

InputsHold::~InputsHold() {
    if (--g_holds > 0)
        return;
    std::vector<std::function<void()>> waiting = std::move(Waiting());
    Waiting().clear();
    for (const std::function<void()>& change : waiting) {
        try {
            change();
        } catch (...) {
            // A change is a few assignments; one that cannot be made (no memory for a path)
            // leaves that input as it was.
        }
    }
}

std::optional<Refusal> CheckPathsAndSizes(const std::string& inputXml, const std::string& outputXml,
                                          double width, double height) {
    if (inputXml.empty())
        return Refusal{0, 2, Culprit::InputButton, 3, std::nullopt, {}};
    if (outputXml.empty())
        return Refusal{0, 15, Culprit::OutputButton, 2, std::nullopt, {}};
    if (Variables::SameSkinFile(inputXml, outputXml))
        return Refusal{0, 16, Culprit::OutputField, 2, std::nullopt, {}};
    if (width < kMinJobWidth)
        return Refusal{0, 17, Culprit::WidthField, 0, std::nullopt, {}};
    if (height < kMinJobHeight)
        return Refusal{0, 18, Culprit::HeightField, 0, std::nullopt, {}};
    if (!FitsSize(width))
        return Refusal{0,
                       0,
                       Culprit::WidthField,
                       0,
                       std::nullopt,
                       "The output width is too large: no skin of that size can be made." +
                           Variables::RC + "Choose a smaller output size."};
    if (!FitsSize(height))
        return Refusal{0,
                       0,
                       Culprit::HeightField,
                       0,
                       std::nullopt,
                       "The output height is too large: no skin of that size can be made." +
                           Variables::RC + "Choose a smaller output size."};
    if (Variables::OutputBitmapWouldBeAnInput(outputXml, inputXml))
        return Refusal{0,
                       0,
                       Culprit::OutputField,
                       2,
                       std::nullopt,
                       "The output skin " + outputXml +
                           " would write its bitmap over the input skin's bitmap." + Variables::RC +
                           "Choose an output of another name."};
    // Found only at the end of the job, these would fail it after all its work.
    if (const auto why = platform::WhyIrreplaceable(outputXml))
        return Refusal{0,
                       0,
                       Culprit::OutputField,
                       2,
                       std::nullopt,
                       IrreplaceableText("skin", outputXml, *why)};
    if (const auto bitmap = OutputBitmapOf(inputXml, outputXml)) {
        if (const auto why = platform::WhyIrreplaceable(*bitmap))
            return Refusal{0,
                           0,
                           Culprit::OutputField,
                           2,
                           std::nullopt,
                           IrreplaceableText("bitmap", *bitmap, *why)};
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

Outcome RunJob(const Request& request, const Mode& mode) {
    const InputsHold hold;
    InstallRequest(request);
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
        if (mode.reanalyse)
            mode.reanalyse();
        if (Variables::Open_XML()) {
            RunMethod(mode);
        } else {
            platform::MsgBox("Unable to open the XML file." + Variables::RC +
                             "The XML won't be resized.");
            // A job that cannot read its skin again has resized nothing.
            Variables::Job_Ok = false;
        }
    } catch (const platform::FileWriteException& failure) {
        // Every step reports an output it cannot write; one that did not still makes a failed
        // job with the file and the reason, never an unhandled one: a full disk is no fault of
        // the tool.
        Variables::ReportWriteFailure(failure);
    } catch (const platform::ThreadEndException&) {
        // The window closes: the job ends here, and leaves what a failed job leaves.
        Variables::Job_Ok = false;
        LeaveOutputs(mode);
        throw;
    } catch (const std::exception& e) {
        Variables::Job_Ok = false;
        if (!IsWindow(mode)) {
            LeaveOutputs(mode);
            throw;
        }
        outcome.unexpected = e.what();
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
