#include "windows/options/main_window_link.h"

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

jobrun::Request*& InstalledChoices() {
    static jobrun::Request* choices = nullptr;
    return choices;
}

}  // namespace

void Install(CreateTabCanvasCall createTabCanvas, SetLanguageCall setLanguage) {
    TheCreateTabCanvas() = std::move(createTabCanvas);
    TheSetLanguage() = std::move(setLanguage);
}

void CreateTabCanvas(bool clear) {
    if (TheCreateTabCanvas())
        TheCreateTabCanvas()(clear);
}

void SetLanguage(bool force) {
    if (TheSetLanguage())
        TheSetLanguage()(force);
}

jobrun::Request& Choices() {
    static jobrun::Request own;
    return InstalledChoices() ? *InstalledChoices() : own;
}

void InstallChoices(jobrun::Request* choices) {
    InstalledChoices() = choices;
}

}  // namespace mainwindowlink
