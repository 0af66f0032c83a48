// Qt's image routines (format conversions, smooth scaling, the painter's larger fills and
// blends) split their work over Qt's global pool and wait for every part: a part queued for a
// thread that cannot start is waited for for ever. Where the pool's start-up found that no thread
// can be started for it (a limit on the tasks of the user or of the control group, one thread
// left for the display's reader), this program's definition of the call that hands Qt its pool
// comes before Qt's own (an executable's symbols are looked up first) and answers none, as Qt's
// own does once the pool is gone: Qt then does the work where it is asked for. Elsewhere Qt's own
// pool.
#include "platform/job/qt_pool.h"

#include <dlfcn.h>

#include <QThreadPool>

QThreadPool* QThreadPool::globalInstance() {
    using GlobalInstance = QThreadPool* (*)();
    static const auto qtGlobalInstance =
        reinterpret_cast<GlobalInstance>(::dlsym(RTLD_NEXT, "_ZN11QThreadPool14globalInstanceEv"));
    if (!platform::QtPoolHasThreads() || !qtGlobalInstance)
        return nullptr;
    return qtGlobalInstance();
}
