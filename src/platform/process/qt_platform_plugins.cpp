/*
 * Finds the folders where Qt would look for platform plugins, and the platform names the plugins
 * there declare, without loading or running any of them. QtPlatformPluginFolders gathers the
 * folders in this order: the two environment variables, the plugins folder from qt.conf or Qt's
 * built-in path, then the program's own "platforms" folder. QtPlatformPluginKeys reads the
 * metadata embedded in each library to collect its declared keys. QtPlatformPluginName reduces a
 * platform entry such as "xcb:arg" to a lower-case plugin name that compares with those keys.
 */
#include "platform/process/qt_platform_plugins.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {
namespace {

// What every platform plugin of Qt 6 declares it implements; the version after it may grow.
constexpr const char* kPlatformInterface =
    "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface";

// An unset variable gives a null QString; both unset and empty values read as empty to the
// callers.
QString Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

// The config file Qt reads its paths from, or "" for none, in Qt's order.
QString QtConfFile(const QString& programFolder) {
    // A qt.conf compiled into the resources is preferred over one beside the program; with no
    // program folder, only the resource is tried.
    const QString resource = QStringLiteral(":/qt/etc/qt.conf");
    if (QFile::exists(resource))
        return resource;
    if (programFolder.isEmpty())
        return {};
    const QString beside = programFolder + QStringLiteral("/qt.conf");
    return QFile::exists(beside) ? beside : QString();
}

// A value of qt.conf with each "$(NAME)" replaced by the variable's value, as Qt does.
QString Expanded(QString value) {
    // For example, "$(BASE)/lib" with BASE=/opt/q becomes "/opt/q/lib"; an unset variable becomes
    // "", and a "$(" with no ')' is left as it stands.
    qsizetype at = 0;
    for (;;) {
        at = value.indexOf(QLatin1String("$("), at);
        if (at < 0)
            return value;
        const qsizetype end = value.indexOf(QLatin1Char(')'), at + 2);
        if (end < 0)
            return value;
        const QString name = value.mid(at + 2, end - at - 2);
        const QString replacement = Env(name.toLocal8Bit().constData());
        value.replace(at, end - at + 1, replacement);
        // The search moves past the inserted text, so a value that itself contains "$(" is not
        // expanded again.
        at += replacement.size();
    }
}

}  // namespace

std::string QtPluginsFolder(const std::string& programFolder) {
    const QString folder = QString::fromStdString(programFolder);
    const QString conf = QtConfFile(folder);
    const QString builtIn = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    if (conf.isEmpty())
        return QDir::cleanPath(builtIn).toStdString();
    QSettings settings(conf, QSettings::IniFormat);
    const QStringList groups = settings.childGroups();
    // A qt.conf with a [Platforms] group but no [Paths] group leaves the built-in path in force.
    if (groups.contains(QStringLiteral("Platforms")) && !groups.contains(QStringLiteral("Paths")))
        return QDir::cleanPath(builtIn).toStdString();
    settings.beginGroup(QStringLiteral("Paths"));
    // A relative Prefix is taken from the program's folder; with no keys set, the program folder
    // /opt/app gives "/opt/app/./plugins", which cleans to "/opt/app/plugins".
    QString prefix = QDir::fromNativeSeparators(
        Expanded(settings.value(QStringLiteral("Prefix"), QStringLiteral(".")).toString()));
    if (QDir::isRelativePath(prefix))
        prefix = folder + QLatin1Char('/') + prefix;
    QString plugins = QDir::fromNativeSeparators(
        Expanded(settings.value(QStringLiteral("Plugins"), QStringLiteral("plugins")).toString()));
    if (QDir::isRelativePath(plugins))
        plugins = prefix + QLatin1Char('/') + plugins;
    return QDir::cleanPath(plugins).toStdString();
}

// This takes Qt's built-in path alone, ignoring qt.conf and the environment.
std::string QtInstalledPlatformPluginFolder() {
    return QDir::cleanPath(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms"))
        .toStdString();
}

std::vector<std::string> QtPlatformPluginFolders() {
    std::vector<std::string> folders;
    const auto add = [&folders](const QString& folder) {
        if (!folder.isEmpty())
            folders.push_back(QDir::cleanPath(folder).toStdString());
    };
    // Empty values are skipped, but duplicate folders are not removed.
    add(Env("QT_QPA_PLATFORM_PLUGIN_PATH"));
    for (const QString& base :
         Env("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(base + QStringLiteral("/platforms"));
    // Qt's folder of the program is that of its file, links followed.
    std::error_code ec;
    // Reading /proc/self/exe gives the program's real file; if it fails, the folder is empty, so
    // qt.conf beside the program and the program's own "platforms" folder are not used.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    const std::string programFolder = ec ? std::string() : program.parent_path().string();
    add(QString::fromStdString(QtPluginsFolder(programFolder)) + QStringLiteral("/platforms"));
    if (!programFolder.empty())
        add(QString::fromStdString(programFolder) + QStringLiteral("/platforms"));
    return folders;
}

std::set<std::string> QtPlatformPluginKeys(const std::vector<std::string>& folders) {
    std::set<std::string> keys;
    for (const std::string& folder : folders) {
        const QDir dir(QString::fromStdString(folder));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Readable)) {
            // The file is judged by its name's suffix only; its contents are not opened here.
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            // Read from the file itself: nothing of the plugin is loaded or run.
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
            // Only the prefix of the IID is compared, so any version that follows it is accepted.
            if (!meta.value(QStringLiteral("IID"))
                     .toString()
                     .startsWith(QLatin1String(kPlatformInterface)))
                continue;
            const QJsonArray names = meta.value(QStringLiteral("MetaData"))
                                         .toObject()
                                         .value(QStringLiteral("Keys"))
                                         .toArray();
            for (const auto& name : names)
                keys.insert(name.toString().toLower().toStdString());
        }
    }
    return keys;
}

std::string QtPlatformPluginName(const std::string& entry) {
    // For example, "wayland-egl:foo" gives "wayland-egl"; an entry with no ':' is kept whole,
    // because substr up to npos takes all of it.
    return QString::fromStdString(entry.substr(0, entry.find(':'))).toLower().toStdString();
}

}  // namespace platform
