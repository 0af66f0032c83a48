// Qt asks for the session bus from the window's thread (its accessibility bridge as the first
// widget changes, a global menu bar) and waits until the bus's own thread has connected it: for
// ever, when a limit on threads kept that thread from starting. This program's definition of
// that call comes before Qt's own (an executable's symbols are looked up first): where the pool's
// start-up left the bus no thread, the bus is answered as absent, as on a machine without one,
// and Qt goes on without it; elsewhere Qt's own answer.
#include "platform/job/qt_pool.h"

#include <dlfcn.h>

#include <QDBusConnection>
#include <QString>

QDBusConnection QDBusConnection::sessionBus() {
    if (platform::SessionBusHasNoThread())
        return QDBusConnection(QString());  // an empty name: a connection to nothing
    using SessionBus = QDBusConnection (*)();
    static const auto qtSessionBus =
        reinterpret_cast<SessionBus>(::dlsym(RTLD_NEXT, "_ZN15QDBusConnection10sessionBusEv"));
    return qtSessionBus ? qtSessionBus() : QDBusConnection(QString());
}
