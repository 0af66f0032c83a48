#include "platform/widgets/window_mode.h"

#include "platform/job/event_yield.h"
#include "platform/process/application.h"
#include "platform/ui/beep.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/menu.h"
#include "platform/widgets/menubar_view.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/waiting/watches.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>

#include <memory>

namespace platform {

void SetUpWindowMode() {
    KeepToolkitSettingsIn(PreferencesFolder().Child("Malvoren Tool").NativePath());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    if (!PlatformIsHeadless()) {
        SetDialogs(std::make_unique<QtDialogs>());
        SetPopupPresenter(std::make_unique<QtPopupPresenter>());
    }
    SetBeepSound([] { QApplication::beep(); });
    // The loop ends by the program's quit alone (the main window's close box, Quit, a stop
    // signal), never by one of Qt's own: as the last window Qt counts goes (a box answered while
    // the main window is not yet on the screen) or a loop locker is let go of, Qt posts a quit,
    // which would end the loop with no window shown, or close every window, the main window
    // included, whose close box quits the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QCoreApplication::setQuitLockEnabled(false);
    InstallEventYield();
    WatchFromWindowModeOn();
}

}  // namespace platform
