/*
 * Keeps the main window's two installed calls, its last noted caption language and its lent
 * choices in function-local statics, so the option dialogs reach them without depending on that
 * window. Install swaps both calls and forgets the noted language, and each forwarder does nothing
 * while its call is empty. Choices falls back to a request of its own while none is installed.
 */
#include "windows/options/main_window_link.h"

#include "app/ini_read_write.h"
#include "app/language.h"
#include "engine/xml/skin_file.h"
#include "messages/line_terminator.h"
#include "platform/base/text.h"
#include "platform/files/whole_file.h"

namespace mainwindowlink {
namespace {

CreateTabCanvasCall& TheCreateTabCanvas() {
    static CreateTabCanvasCall call;
    return call;
}

SetLanguageCall& TheSetLanguage() {
    static SetLanguageCall call;
    return call;
}

std::optional<CaptionLanguage>& TheCaptionLanguage() {
    static std::optional<CaptionLanguage> noted;
    return noted;
}

// Not owned: the Request given to InstallChoices must live until another install replaces it.
jobrun::Request*& InstalledChoices() {
    static jobrun::Request* choices = nullptr;
    return choices;
}

}  // namespace

void Install(CreateTabCanvasCall createTabCanvas, SetLanguageCall setLanguage) {
    TheCreateTabCanvas() = std::move(createTabCanvas);
    TheSetLanguage() = std::move(setLanguage);
    TheCaptionLanguage().reset();
}

void CreateTabCanvas(bool clear) {
    if (TheCreateTabCanvas())
        TheCreateTabCanvas()(clear);
}

void SetLanguage(bool force) {
    if (TheSetLanguage())
        TheSetLanguage()(force);
}

bool SameCaptions(const CaptionLanguage& a, const CaptionLanguage& b) {
    return platform::TextEquals(a.name, b.name) && a.file == b.file;
}

CaptionLanguage LanguageInForce() {
    CaptionLanguage language{INI_Read_Write::Lang, {}};
    // The loader takes the first listed file of the name.
    for (const std::string& entry : Language::AvailableLang) {
        // Each entry is split on "*": field 1 is the name, compared in any case, and field 2 is
        // the file's path.
        if (!platform::TextEquals(platform::NthField(entry, "*", 1), language.name))
            continue;
        const platform::WholeFile read =
            platform::ReadWholeFile(platform::NthField(entry, "*", 2), Language::kMaxLanguageBytes);
        // Rejoining the split lines with RC makes texts that differ only in line ends compare
        // equal in SameCaptions.
        if (read.Ok())
            language.file = platform::Join(Variables::SplitSkinLines(read.bytes), Variables::RC);
        // Stops at the first name match even when the read fails, which leaves the file empty.
        break;
    }
    return language;
}

void NoteCaptionLanguage(CaptionLanguage language) {
    TheCaptionLanguage() = std::move(language);
}

const std::optional<CaptionLanguage>& NotedCaptionLanguage() {
    return TheCaptionLanguage();
}

jobrun::Request& Choices() {
    static jobrun::Request own;
    return InstalledChoices() ? *InstalledChoices() : own;
}

void InstallChoices(jobrun::Request* choices) {
    InstalledChoices() = choices;
}

}  // namespace mainwindowlink
