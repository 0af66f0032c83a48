#include "platform/widgets/quit_request.h"

#include "platform/widgets/window.h"

#include <QCoreApplication>

#include <utility>

namespace platform {
namespace {

std::function<void()>& QuitHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void RequestQuit() {
    if (QuitHandler()) {
        QuitHandler()();
        return;
    }
    if (CloseAllWindows(Window::Main()))
        QCoreApplication::quit();
}

std::function<void()> SetQuitHandler(std::function<void()> handler) {
    auto previous = std::move(QuitHandler());
    QuitHandler() = std::move(handler);
    return previous;
}

}  // namespace platform
