// Loaded into the real program under a headless Weston (LD_PRELOAD), where no seat can press
// anything: drives the main window to a box of the job, then plays the compositor's close of the
// main window while that box waits.
//
// The presses go in through Qt's own input path for a window (QTest's mouse events on the
// QWindow), as a seat's would after the compositor. The close is the compositor's
// xdg_toplevel.close, given to the handler of it in the table each xdg_toplevel is given: the
// program's own wl_proxy_add_listener (its configure filter) comes first for Qt's plugin and
// hands each listener on to the next definition, this library's, with a table whose close is
// Qt's own. The main window is the first one Qt makes when no start-up notice shows.
//
//   MALVOREN_TEST_MOVE_AWAY=path   renamed to path.away once the window is up, before the press
//                                  (the skin's bitmap: the job then asks for one with its open
//                                  dialog)
#include "platform/desktop/xdg_shell.h"

#include <dlfcn.h>
#include <wayland-client-core.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

using Event = void (*)();

struct Toplevel {
    wl_proxy* proxy = nullptr;
    Event* qt = nullptr;
    void* data = nullptr;
};

std::vector<Toplevel>& Toplevels() {
    static std::vector<Toplevel> toplevels;
    return toplevels;
}

// The main window's content, once it is on the screen.
QWidget* MainContent() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible() || !top->windowHandle() || !top->windowHandle()->isExposed())
            continue;
        for (QWidget* child : top->findChildren<QWidget*>()) {
            if (child->property("malvorenContentRoot").toBool())
                return child;
        }
    }
    return nullptr;
}

QDialog* ShownBox() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QDialog*>(top);
        if (box && box->isVisible() && box->windowHandle() && box->windowHandle()->isExposed())
            return box;
    }
    return nullptr;
}

// A press and release at a point of the main window's content, in its pixels.
void Click(QWidget& content, int x, int y) {
    QWidget* window = content.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      content.mapTo(window, QPoint(x, y)));
}

void Say(const char* line) {
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

void Drive() {
    enum class Step { WaitForWindow, WaitForBox, Closing, Done };
    static Step step = Step::WaitForWindow;
    static int ticks = 0;
    auto* timer = new QTimer(QCoreApplication::instance());
    QObject::connect(timer, &QTimer::timeout, [timer] {
        ++ticks;
        switch (step) {
            case Step::WaitForWindow: {
                // The window takes the job's input as it opens: the bitmap goes once that is
                // done, a second later with no box up.
                QWidget* content = MainContent();
                if (!content || ShownBox()) {
                    ticks = 0;
                    return;
                }
                if (ticks < 10)
                    return;
                const QByteArray away = qgetenv("MALVOREN_TEST_MOVE_AWAY");
                if (!away.isEmpty())
                    QFile::rename(QString::fromLocal8Bit(away),
                                  QString::fromLocal8Bit(away + ".away"));
                // Apart from this timer's run: the job runs within the press, and waits for its
                // box in a loop where this timer must go on.
                QTimer::singleShot(0, content, [content] {
                    Say("driver: pressing Do the Job");
                    Click(*content, 475, 32);   // "Generating"
                    Click(*content, 436, 333);  // "Do the Job"
                });
                step = Step::WaitForBox;
                ticks = 0;
                return;
            }
            case Step::WaitForBox: {
                QDialog* box = ShownBox();
                if (!box)
                    return;
                std::fprintf(
                    stderr, "driver: the job's box \"%s\" is up, %s\n",
                    qPrintable(box->windowTitle()),
                    QGuiApplication::modalWindow() ? "modal in Qt's sense" : "blocking on its own");
                step = Step::Closing;
                ticks = 0;
                return;
            }
            case Step::Closing: {
                // A moment on the screen first, as a user's close would come.
                if (ticks < 5 || Toplevels().empty())
                    return;
                if (qEnvironmentVariableIsSet("MALVOREN_TEST_CLOSE_FROM_OUTSIDE")) {
                    Say("driver: waiting for the close");
                    step = Step::Done;
                    timer->stop();
                    return;
                }
                const Toplevel& main = Toplevels().front();
                Say("compositor: closing the main window");
                using Close = void (*)(void*, wl_proxy*);
                reinterpret_cast<Close>(main.qt[platform::xdg::kClose])(main.data, main.proxy);
                step = Step::Done;
                timer->stop();
                return;
            }
            case Step::Done:
                return;
        }
    });
    timer->start(100);
}

}  // namespace

extern "C" int wl_proxy_add_listener(wl_proxy* proxy, void (**implementation)(void), void* data) {
    using Real = int (*)(wl_proxy*, void (**)(void), void*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_proxy_add_listener"));
    if (std::strcmp(wl_proxy_get_class(proxy), "xdg_toplevel") == 0) {
        if (Toplevels().empty())
            QTimer::singleShot(0, &Drive);
        Toplevels().push_back({proxy, implementation, data});
    }
    return real(proxy, implementation, data);
}
