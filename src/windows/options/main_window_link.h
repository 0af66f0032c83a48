#pragma once

#include "app/job_run.h"

#include <functional>
#include <optional>
#include <string>

/// What the option dialogs ask of the main window, which opens them and so lies above them:
/// the main window installs the calls when it is built.
namespace mainwindowlink {

/// Rebuilds the step bar's captions in the current language; true removes the old ones first.
using CreateTabCanvasCall = std::function<void(bool clear)>;
/// Sets every translated caption of the main window; true does so also in English.
using SetLanguageCall = std::function<void(bool force)>;

/// Also forgets the captions' language noted for the main window before (a new window notes
/// its own).
void Install(CreateTabCanvasCall createTabCanvas, SetLanguageCall setLanguage);
/// Each does nothing while no main window has installed its calls.
void CreateTabCanvas(bool clear);
void SetLanguage(bool force);

/// A language as the main window's captions come from it: its name, and the text of the file
/// listed for it, its line ends made `Variables::RC` (empty when none is listed or it cannot be
/// read). Two are the same when the names are equal in any case and the texts are equal.
struct CaptionLanguage {
    std::string name;
    std::string file;
};
bool SameCaptions(const CaptionLanguage& a, const CaptionLanguage& b);
/// `INI_Read_Write::Lang` with the file that the last listing of the language files gives it,
/// as that file reads now.
CaptionLanguage LanguageInForce();
/// What the main window's captions were last set or kept in: noted by the window when it opens
/// and whenever the settings dialog captions it again; none since the last Install.
void NoteCaptionLanguage(CaptionLanguage language);
const std::optional<CaptionLanguage>& NotedCaptionLanguage();

/// The user's choices for the next job, which the main window keeps: the option dialogs show
/// and change them, and a job that runs meanwhile keeps the copy it was started with. While no
/// main window has installed its own, a request of this module's that starts at the built-in
/// values.
jobrun::Request& Choices();
/// Makes `choices` the one `Choices` gives, until it is installed again; nullptr: this
/// module's own again.
void InstallChoices(jobrun::Request* choices);

}  // namespace mainwindowlink
