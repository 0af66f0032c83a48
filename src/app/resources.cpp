/*
 * Gives the program's shipped pictures, its window icon, the user guide's page and the English
 * reference text, all taken from the resources folder by file name. Each picture that opens, and
 * the reference text, is kept in a process-wide cache after its first read, so later calls return
 * the same object without reading the file again. ResetResources empties both caches.
 */
#include "app/resources.h"

#include "platform/base/exceptions.h"
#include "platform/files/folderitem.h"
#include "platform/pictures/picturefile.h"
#include "platform/process/application.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

#include <map>
#include <optional>

namespace resources {
namespace {

std::map<std::string, platform::PicturePtr>& Kept() {
    static std::map<std::string, platform::PicturePtr> kept;
    return kept;
}

std::optional<std::string>& KeptEn() {
    static std::optional<std::string> text;
    return text;
}

constexpr std::uintmax_t kMaxReferenceBytes = 16ull * 1024 * 1024;

// A picture that opened is kept and handed back on later calls. A null result (no resources
// folder, or a file that gave no picture) leaves its entry empty, so the next call tries again.
platform::PicturePtr Shipped(const std::string& fileName) {
    // A reference into the map, so the assignment below fills the cache entry itself.
    platform::PicturePtr& kept = Kept()[fileName];
    if (kept)
        return kept;
    const platform::FolderItem folder = platform::ResourcesFolder();
    if (!folder.IsFolder())
        return nullptr;
    kept = platform::OpenAsPicture(folder.Child(fileName).Path(), platform::PictureAlpha::Keep);
    return kept;
}

}  // namespace

platform::PicturePtr Settings_icon() {
    return Shipped("Settings_icon.png");
}

platform::PicturePtr OpenFolder() {
    return Shipped("OpenFolder.png");
}

platform::PicturePtr reload() {
    return Shipped("reload.png");
}

platform::PicturePtr Update() {
    return Shipped("Update.png");
}

platform::PicturePtr UserGuide_icon() {
    return Shipped("UserGuide.png");
}

platform::PicturePtr UIKitBackground() {
    return Shipped("UI Kit Background.png");
}

platform::PicturePtr Menutexture() {
    return Shipped("Menu texture.png");
}

platform::PicturePtr UI_ColorPicker_backdrop() {
    return Shipped("UI_ColorPicker_backdrop.png");
}

platform::PicturePtr UI_Checkbox_backdrop() {
    return Shipped("UI_Checkbox_backdrop.png");
}

platform::FolderItem UserGuidePage() {
    return platform::ResourcesFolder().Child("UserGuide.html");
}

// Adds each size that decodes. It returns false, leaving the application's icon unchanged, only
// when neither file gave a picture.
bool InstallWindowIcon() {
    QIcon icon;
    const platform::FolderItem folder = platform::ResourcesFolder();
    for (const char* name : {"malvoren-48.png", "malvoren-256.png"}) {
        const QImage picture(QString::fromStdString(folder.Child(name).Path().string()));
        if (!picture.isNull())
            icon.addPixmap(QPixmap::fromImage(picture));
    }
    if (icon.isNull())
        return false;
    QGuiApplication::setWindowIcon(icon);
    return true;
}

std::string en() {
    // Read once per run: a failed read keeps the empty text, so later calls return it without
    // trying again.
    if (!KeptEn()) {
        KeptEn() = std::string();
        try {
            *KeptEn() = platform::ReadFileBytes(platform::ResourcesFolder().Child("en.lng").Path(),
                                                kMaxReferenceBytes);
        } catch (const platform::RuntimeException&) {
            // No reference file: the editor shows no English texts this run.
        }
    }
    return *KeptEn();
}

// The next call of each accessor reads its file again.
void ResetResources() {
    Kept().clear();
    KeptEn().reset();
}

}  // namespace resources
