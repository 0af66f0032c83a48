#include "app/batch.h"

#include "app/command_line.h"
#include "app/job_run.h"
#include "engine/xml/analysis.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/files/folderitem.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

namespace App {
namespace {

/// "Input and Output files are identical."
constexpr std::int32_t kSameFileMessage = 16;

// The job the command asks for, on the input skin as its analysis read it: the job reads the
// file no more, so the analysis and the passes see one version. Every option that the command
// does not set keeps its built-in value: batch mode reads no settings.
jobrun::Request RequestOf(const CommandSettings& s, const Variables::Analysis& analysis) {
    jobrun::Request request;
    request.inputXml = s.inputXMLPath;
    request.outputXml = s.outputXMLPath;
    request.inputName = platform::FolderItem(std::filesystem::path(s.inputXMLPath)).Name();
    jobrun::UseAnalysis(request, analysis);
    request.skin = analysis.skin;
    request.outWidth = s.outWidth;
    request.outHeight = s.outHeight;
    request.method = s.resizeMethod;
    request.browser.xmlChange = s.browserXMLChange;
    if (s.browserXMLChange)
        request.browser.textSize = s.fontSize;
    return request;
}

}  // namespace

bool ParseCommand(const std::vector<std::string>& args, const jobrun::Mode::Notice& notice) {
    Language::SetMessages();
    const bool stopMode = StopMode(args);

    CommandSettings settings;
    // Relative names are the user's, from where the command was typed: an installed copy's
    // own folder is no place to read or write skins.
    const ParseResult parsed = ParseTokens(Tokens(args), stopMode, WorkingFolder, settings);
    if (!parsed.goOn) {
        platform::MsgBox(parsed.message);
        return false;
    }

    const std::optional<Variables::Analysis> analysis =
        Variables::Lecture(settings.inputXMLPath, Variables::BrowserStyle::Read);
    const bool analysed = analysis.has_value();
    double heightTyped = settings.outHeightTyped;
    // A height given as 0 (or not given) keeps the input's proportions.
    if (analysed && settings.outHeight == 0 && std::trunc(heightTyped) == 0) {
        const std::int32_t inWidth = analysis->inWidth;
        const std::int32_t inHeight = analysis->inHeight;
        settings.outHeight = DerivedHeight(settings.outWidth, inWidth, inHeight);
        heightTyped =
            inWidth == 0 ? 0 : std::trunc(std::trunc(settings.outWidthTyped) * inHeight / inWidth);
    }
    // No job. The refusals with their own text show it and open the main window; the others
    // end as a command line that names no complete job, the same-file one saying why, since
    // a name that differs from the input's (by "./", a link) gives no clue.
    const std::optional<jobrun::Refusal> refusal =
        analysed && !settings.resizeMethod.empty()
            ? jobrun::CheckPathsAndSizes(settings.inputXMLPath, settings.outputXMLPath,
                                         settings.outWidthTyped, heightTyped)
            : std::optional<jobrun::Refusal>(jobrun::Refusal{});
    if (refusal) {
        if (!refusal->text.empty()) {
            platform::MsgBox(refusal->text);
            return false;
        }
        if (refusal->message == kSameFileMessage)
            platform::MsgBox(Language::Message(kSameFileMessage));
        return stopMode ? false : Variables::Job_Ok;
    }

    jobrun::Mode batch;
    batch.kind = jobrun::Mode::Kind::Batch;
    batch.notice = notice;
    if (!jobrun::RunJob(RequestOf(settings, *analysis), batch).ok) {
        platform::MsgBox("Failed resizing " + settings.inputXMLPath + Variables::RC +
                         "You should try with the GUI.");
        return false;
    }
    return true;
}

}  // namespace App
