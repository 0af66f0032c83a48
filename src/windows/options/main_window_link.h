#pragma once

#include "app/job_run.h"

#include <functional>

/// What the option dialogs ask of the main window, which opens them and so lies above them:
/// the main window installs the calls when it is built.
namespace mainwindowlink {

/// Rebuilds the step bar's captions in the current language; true removes the old ones first.
using CreateTabCanvasCall = std::function<void(bool clear)>;
/// Sets every translated caption of the main window; true does so also in English.
using SetLanguageCall = std::function<void(bool force)>;

void Install(CreateTabCanvasCall createTabCanvas, SetLanguageCall setLanguage);
/// Each does nothing while no main window has installed its calls.
void CreateTabCanvas(bool clear);
void SetLanguage(bool force);

/// The user's choices for the next job, which the main window keeps: the option dialogs show
/// and change them, and a job that runs meanwhile keeps the copy it was started with. While no
/// main window has installed its own, a request of this module's that starts at the built-in
/// values.
jobrun::Request& Choices();
/// Makes `choices` the one `Choices` gives, until it is installed again; nullptr: this
/// module's own again.
void InstallChoices(jobrun::Request* choices);

}  // namespace mainwindowlink
