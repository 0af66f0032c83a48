#include "support/core_app.h"

#include <QCoreApplication>

namespace testsupport {

void EnsureCoreApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "malvoren_tests";
    static char* argv[] = {name, nullptr};
    // Reachable through this pointer for good, so leak checkers do not report it.
    static QCoreApplication* const app = new QCoreApplication(argc, argv);
    (void)app;
}

}  // namespace testsupport
