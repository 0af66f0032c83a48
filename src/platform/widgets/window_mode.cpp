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
#include <QFont>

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
    InstallEventYield();
    WatchFromWindowModeOn();
}

}  // namespace platform
