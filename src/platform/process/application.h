#pragma once

#include "platform/files/folderitem.h"

#include <string>

namespace platform {

/// The folder of the executable, or MALVOREN_APP_DIR when set (tests).
FolderItem AppFolder();
/// The executable itself.
FolderItem AppExecutable();
/// Shipped resources: MALVOREN_RESOURCES_DIR when set, else "resources/" beside the
/// executable (build tree), else "../share/malvoren/" (installed).
FolderItem ResourcesFolder();
/// The user's preferences folder: $XDG_CONFIG_HOME, else ~/.config. An XDG variable that holds
/// no absolute path is ignored. The home "~" is $HOME when it is absolute, else the home that the
/// password database gives the user, never a shared folder; with neither, "/nonexistent".
FolderItem PreferencesFolder();
/// The user's data folder for the tool: $XDG_DATA_HOME (else ~/.local/share) / "Malvoren Tool",
/// read as `PreferencesFolder` reads its variable and the home.
FolderItem UserDataFolder();
/// The user's own language files, those the translation editor saves: "Languages" in the
/// user's data folder. The shipped ones stay in the resources folder.
FolderItem UserLanguagesFolder();
/// True when the program runs from a copy installed under a prefix ("bin/" beside
/// "share/malvoren/", no "resources/" beside the executable): its folder is then no place for
/// what the program writes, which goes to the user's data folder. False in the build tree and
/// for a portable copy, whose resources lie beside the executable.
bool RunsInstalled();
/// True when the program may create files in `folder`: it is a folder that can be written and
/// entered. noexcept: an unreadable path is one that cannot be written.
bool CanWriteIn(const FolderItem& folder) noexcept;
/// True when the program runs from its build tree or a portable copy: "resources/" lies beside
/// the executable (or MALVOREN_APP_DIR names the program's folder, tests). Neither an installed
/// copy nor a bare copy of the executable (`cp malvoren ~/bin/`) is one: their folders hold
/// other programs, and are no place for the tool's files.
bool RunsAsPortableCopy();
/// The rule behind OwnFilesFolder: the program's folder `app` for a portable copy (the build
/// tree included) that may write there, else the user's data folder `data`.
FolderItem ChooseOwnFilesFolder(bool portable, bool appWriteable, const FolderItem& app,
                                const FolderItem& data);
/// Where the program writes its own files (the job log, the debug log, and where it looks for
/// the switch that turns the debug log on): the program's folder for a copy run from the build
/// tree or unpacked as a portable copy, when it can write there; else, and always for an
/// installed copy or a bare copy of the executable, the user's data folder, which a writer
/// creates on first use.
FolderItem OwnFilesFolder();
FolderItem DocumentsFolder();
FolderItem DesktopFolder();

/// For a run from a script (batch mode): keeps Qt's own debug, info, warning and critical
/// messages ("QStandardPaths: XDG_RUNTIME_DIR not set, ...", "error creating runtime
/// directory", font and plugin notes) off standard error, so that it carries the tool's
/// messages only. The tool never writes through Qt's message handler, so whatever reaches it
/// is Qt's, and the tool reports its own failures itself; only a fatal message, after which Qt
/// aborts the program, still passes to the handler installed before, as the one word on why.
/// Install it before anything of Qt's runs. MALVOREN_QT_MESSAGES=1 keeps every message, for a
/// diagnosis.
void QuietQtMessages();

}  // namespace platform
