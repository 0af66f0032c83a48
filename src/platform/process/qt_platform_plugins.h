#pragma once

#include <set>
#include <string>
#include <vector>

/// Which of Qt's platform plugins can be loaded, found before Qt starts: Qt aborts the process
/// when the platform it is given has no plugin, and a desktop may serve Wayland while Qt's
/// Wayland plugin is not installed (a package of its own on Debian, qt6-wayland).
namespace platform {

/// The folders Qt looks in for its platform plugins, in Qt's order: QT_QPA_PLATFORM_PLUGIN_PATH,
/// then "platforms" in each folder of QT_PLUGIN_PATH, in Qt's own plugin folder (QtPluginsFolder)
/// and in the program's folder.
std::vector<std::string> QtPlatformPluginFolders();

/// Qt's own plugin folder (QLibraryInfo::PluginsPath) as Qt finds it once the application
/// object exists, for a program in `programFolder`. Before that object exists Qt has not read
/// the qt.conf beside the program and gives its built-in folder, while it later loads its
/// plugins from the one the file names: the file is read here as Qt reads it. Qt's resource
/// ":/qt/etc/qt.conf", else "qt.conf" in `programFolder`; its [Paths] Plugins (default
/// "plugins") is taken from Prefix (default "."), which is taken from `programFolder`, and
/// "$(NAME)" stands for the variable's value. No such file, or one with arguments for the
/// platforms alone ([Platforms] and no [Paths]): Qt's built-in folder.
std::string QtPluginsFolder(const std::string& programFolder);

/// Qt's built-in folder of platform plugins ("platforms" in QLibraryInfo's PluginsPath), where
/// the distribution's packages install them, whatever a qt.conf says.
std::string QtInstalledPlatformPluginFolder();

/// The names the platform plugins in `folders` answer to, in lower case ("xcb", "wayland",
/// "offscreen"): the keys of each plugin's metadata, read from the file without loading it.
/// A file that is no platform plugin of this Qt is passed over.
std::set<std::string> QtPlatformPluginKeys(const std::vector<std::string>& folders);

/// The plugin name of one entry of QT_QPA_PLATFORM ("xcb:nograb" → "xcb"), in lower case, as Qt
/// compares it.
std::string QtPlatformPluginName(const std::string& entry);

}  // namespace platform
