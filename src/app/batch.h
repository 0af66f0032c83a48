#pragma once

#include <string>

namespace App {

/// Batch mode: fills the message table, reads the command line into the job state, analyses
/// the input skin and runs one job with the method the command line names. Returns true when
/// the program is to quit: the job succeeded, or, with "-nostop", the command line named no
/// complete job. False when the main window is to open: a command-line error, no complete job,
/// or a failed job. Every message goes through the dialogs provider. A failure that no job
/// step handles leaves as an exception, once what the job wrote is taken away, as it is for
/// any failed job.
bool ParseCommand(const std::string& commandLine);

}  // namespace App
