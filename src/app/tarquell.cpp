/*
 * Lists the sibling tool's program files in a "Tarquell" folder beside the application's folder,
 * and starts the one that TarquellPath names.
 */
#include "app/tarquell.h"

#include "platform/base/text.h"
#include "platform/job/thread.h"
#include "platform/process/application.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/launcher.h"

namespace Variables {

std::vector<platform::FolderItem> FindTarquellPrograms() {
    std::vector<platform::FolderItem> found;
    const platform::FolderItem folder = platform::AppFolder().Parent().Child("Tarquell");
    if (!folder.Exists())
        return found;
    // The count is read again before every item, as items may come and go.
    for (long long i = 1; i <= folder.Count(); ++i) {
        const std::string name = folder.Item(i).Name();
        // A nonzero InStr means the text occurs, so an uninstaller with "Tarquell" in its name is
        // still left out.
        if (platform::InStr(name, ".exe") > 0 && platform::InStr(name, "Tarquell") > 0 &&
            platform::InStr(name, "unin") == 0)
            found.push_back(folder.Item(i));
        // Gives way to other work between items.
        platform::Yield();
    }
    return found;
}

void LaunchTarquell() {
    // An empty path gets the same message without a launch being tried.
    if (TarquellPath.empty() || !platform::CurrentLauncher().LaunchProgram(TarquellPath))
        platform::MsgBox("Unable to start " + TarquellPath);
}

}  // namespace Variables
