#include "platform/process/qt_platform_plugins.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QLibraryInfo>
#include <QPluginLoader>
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

QString Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromLocal8Bit(value) : QString();
}

}  // namespace

std::vector<std::string> QtPlatformPluginFolders() {
    std::vector<std::string> folders;
    const auto add = [&folders](const QString& folder) {
        if (!folder.isEmpty())
            folders.push_back(QDir::cleanPath(folder).toStdString());
    };
    add(Env("QT_QPA_PLATFORM_PLUGIN_PATH"));
    for (const QString& base :
         Env("QT_PLUGIN_PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(base + QStringLiteral("/platforms"));
    add(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec)
        add(QString::fromStdString(program.parent_path().string()) + QStringLiteral("/platforms"));
    return folders;
}

std::set<std::string> QtPlatformPluginKeys(const std::vector<std::string>& folders) {
    std::set<std::string> keys;
    for (const std::string& folder : folders) {
        const QDir dir(QString::fromStdString(folder));
        for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Readable)) {
            if (!QLibrary::isLibrary(file.fileName()))
                continue;
            // Read from the file itself: nothing of the plugin is loaded or run.
            const QJsonObject meta = QPluginLoader(file.absoluteFilePath()).metaData();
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
    return QString::fromStdString(entry.substr(0, entry.find(':'))).toLower().toStdString();
}

}  // namespace platform
