/*
 * Keeps one quit handler in a function-local static: RequestQuit runs it only when one is set, and
 * SetQuitHandler swaps it and hands back the old one.
 */
#include "platform/widgets/quit_request.h"

#include <utility>

namespace platform {
namespace {

std::function<void()>& QuitHandler() {
    static std::function<void()> handler;
    return handler;
}

}  // namespace

void RequestQuit() {
    if (QuitHandler())
        QuitHandler()();
}

std::function<void()> SetQuitHandler(std::function<void()> handler) {
    auto previous = std::move(QuitHandler());
    QuitHandler() = std::move(handler);
    return previous;
}

}  // namespace platform
