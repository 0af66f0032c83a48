#include "platform/desktop/desktop.h"

#include "platform/desktop/qt_measured.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace platform {
namespace {

// The desktop a test's ScopedDesktop chose, while one lives. Asked from the GUI thread and from
// the workers that read the Qt half (QtSplitSizes), so under a lock.
std::mutex& ChosenLock() {
    static std::mutex lock;
    return lock;
}

std::optional<Desktop>& Chosen() {
    static std::optional<Desktop> chosen;
    return chosen;
}

bool DecorationsOff() {
    return qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION");
}

}  // namespace

Desktop DesktopOf(std::string_view name, bool decorationsOff, QtRelease qt) noexcept {
    const std::string_view plugin = name.substr(0, name.find(':'));
    Desktop desktop;
    desktop.qt = qt;
    if (plugin == "xcb") {
        desktop.kind = DesktopKind::X;
        desktop.setsWindowOpacity = true;
    } else if (plugin.substr(0, 7) == "wayland") {
        desktop.kind = DesktopKind::Wayland;
        desktop.qtDrawsTitleBars = !decorationsOff;
    } else if (plugin == "offscreen" || plugin == "minimal") {
        desktop.kind = DesktopKind::NoDisplay;
    }
    return desktop;
}

Desktop TheDesktop() {
    {
        const std::lock_guard<std::mutex> lock(ChosenLock());
        if (Chosen())
            return *Chosen();
    }
    const QtRelease qt = RunsTheMeasuredQt() ? QtRelease::Measured : QtRelease::Other;
    // Only a GUI application has a platform: before one exists (main's choice, batch tools on a
    // core application, tests) the platform goes by what Qt will be given.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        static const Desktop started =
            DesktopOf(QGuiApplication::platformName().toStdString(), DecorationsOff());
        Desktop desktop = started;
        desktop.qt = qt;
        return desktop;
    }
    const char* qpa = std::getenv("QT_QPA_PLATFORM");
    return DesktopOf(qpa ? qpa : "", DecorationsOff(), qt);
}

ScopedDesktop::ScopedDesktop(const Desktop& desktop) {
    const std::lock_guard<std::mutex> lock(ChosenLock());
    m_before = Chosen();
    Chosen() = desktop;
}

ScopedDesktop::~ScopedDesktop() {
    const std::lock_guard<std::mutex> lock(ChosenLock());
    Chosen() = m_before;
}

}  // namespace platform
