#include "app/batch.h"

#include "app/command_line.h"
#include "app/job_run.h"
#include "app/window_start.h"
#include "engine/picture/smart_resize.h"
#include "engine/xml/analysis.h"
#include "engine/xml/variables.h"
#include "messages/line_terminator.h"
#include "messages/messages.h"
#include "platform/base/checked.h"
#include "platform/base/text.h"
#include "platform/files/folderitem.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"

#include <cmath>
#include <filesystem>
#include <memory>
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

// The values the main window comes up with when the run goes on to it, as batch mode left them.
WindowStart WindowStartOf(const CommandSettings& s) {
    WindowStart start;
    start.inputXml = s.inputXMLPath;
    start.outputXml = s.outputXMLPath;
    start.outWidth = s.outWidth;
    start.outHeight = s.outHeight;
    start.method = s.resizeMethod;
    return start;
}

// For the job's span: passes a refused "Smart" job's report on to the sink in force, and keeps
// the height it proposes for the window the run then goes on to.
class ProposalKeeper : public Variables::SmartRefusalSink {
public:
    explicit ProposalKeeper(std::unique_ptr<Variables::SmartRefusalSink> next)
        : m_next(std::move(next)) {}
    void ShowFilesPage() override { m_next->ShowFilesPage(); }
    void ShowHeightToolTip(const std::string& message) override {
        m_next->ShowHeightToolTip(message);
    }
    void SetHeightText(const std::string& height) override {
        m_proposed = platform::TryTruncInt32(platform::Val(height));
        m_next->SetHeightText(height);
    }
    void HideProgressWheel() override { m_next->HideProgressWheel(); }

    std::optional<std::int32_t> Proposed() const { return m_proposed; }
    std::unique_ptr<Variables::SmartRefusalSink> TakeNext() { return std::move(m_next); }

private:
    std::unique_ptr<Variables::SmartRefusalSink> m_next;
    std::optional<std::int32_t> m_proposed;
};

// Runs the job with a `ProposalKeeper` in force, the sink before it back in force afterwards
// however the job ends.
struct KeptProposal {
    ProposalKeeper* keeper;
    KeptProposal() {
        auto owned = std::make_unique<ProposalKeeper>(Variables::SetRefusalSink(nullptr));
        keeper = owned.get();
        Variables::SetRefusalSink(std::move(owned));
    }
    ~KeptProposal() {
        std::unique_ptr<Variables::SmartRefusalSink> next = keeper->TakeNext();
        Variables::SetRefusalSink(std::move(next));
    }
    KeptProposal(const KeptProposal&) = delete;
    KeptProposal& operator=(const KeptProposal&) = delete;
};

}  // namespace

bool ParseCommand(const std::vector<std::string>& args, const jobrun::Mode::Notice& notice) {
    Language::SetMessages();
    const bool stopMode = StopMode(args);

    const std::vector<std::string> tokens = Tokens(args);
    // First of all, once, whatever then refuses the job (a fault of its command line wherever
    // it stands, its input's analysis, the checks): what a killed job of its output left is
    // mended. The reading below stops at its first fault, which may come before the output's
    // name, so the names are taken from the whole command. Relative names are the user's, from
    // where the command was typed: an installed copy's own folder is no place to read or write
    // skins.
    const NamedSkins named = SkinsNamed(tokens, WorkingFolder);
    jobrun::MendOutput(named.inputXml, named.outputXml);

    CommandSettings settings;
    const ParseResult parsed = ParseTokens(tokens, stopMode, WorkingFolder, settings);
    SetWindowStart(std::nullopt);
    // Every way to the main window brings the values read so far.
    const auto toTheWindow = [&settings](std::optional<std::int32_t> proposed = std::nullopt) {
        WindowStart start = WindowStartOf(settings);
        start.proposedHeight = proposed;
        SetWindowStart(std::move(start));
        return false;
    };
    if (!parsed.goOn) {
        platform::MsgBox(parsed.message);
        return toTheWindow();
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
            return toTheWindow();
        }
        if (refusal->message == kSameFileMessage)
            platform::MsgBox(Language::Message(kSameFileMessage));
        return stopMode ? toTheWindow() : Variables::Job_Ok;
    }

    jobrun::Mode batch;
    batch.kind = jobrun::Mode::Kind::Batch;
    batch.notice = notice;
    std::optional<std::int32_t> proposed;
    bool ok = false;
    {
        const KeptProposal kept;
        ok = jobrun::RunJob(RequestOf(settings, *analysis), batch).ok;
        proposed = kept.keeper->Proposed();
    }
    if (!ok) {
        platform::MsgBox("Failed resizing " + settings.inputXMLPath + Variables::RC +
                         "You should try with the GUI.");
        return toTheWindow(proposed);
    }
    return true;
}

}  // namespace App
