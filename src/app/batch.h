#pragma once

#include "app/job_run.h"

#include <string>
#include <vector>

namespace App {

/// Batch mode: fills the message table, reads the arguments, analyses the input skin and runs
/// one job with the method the arguments name. `args` is argv: `args[0]`
/// is the program's path, and every later element is one token as it stands. Returns true
/// when the program is to quit: the job succeeded, or, with "-nostop", the arguments named no
/// complete job. False when the main window is to open: a command-line error, no complete
/// job, or a failed job. Every message goes through the dialogs provider; a job refused
/// because input and output are one file says so (message 16). A failure that no job step
/// handles leaves as an exception, once what the job wrote is taken away, as it is for any
/// failed job. First of all, before any fault of the arguments or check can refuse the job, it
/// mends once what a killed job of the output the arguments name left (`App::SkinsNamed`,
/// `jobrun::MendOutput`). `notice` shows the job's notices (the shell's message window).
bool ParseCommand(const std::vector<std::string>& args, const jobrun::Mode::Notice& notice);

}  // namespace App
