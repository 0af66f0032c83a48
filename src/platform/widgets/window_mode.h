#pragma once

namespace platform {

/// Sets up window mode: the application font (Liberation Sans, 12 px), Qt's dialogs unless
/// the platform is headless, Qt's pop-up menus, the toolkit's beep, the toolkit's settings in
/// the tool's own folder of the preferences folder, the yield hook that processes events
/// while a job runs, and the watches that start with window mode (WatchFromWindowModeOn).
/// From then on Qt never quits on its own (no quit as the last window closes, none as a loop
/// locker goes): the loop ends only when the program quits it.
void SetUpWindowMode();

}  // namespace platform
