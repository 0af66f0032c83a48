#include "platform/process/platform_start_guard.h"

#include "platform/base/out_of_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct StartGuardState {
    std::string line;
    int status = 2;
    QtMessageHandler previous = nullptr;
    // Standard error as it was: the libraries' own complaints while Qt connects (Xlib's
    // "Broken initial reply") go to /dev/null meanwhile, so that a failure says one line.
    int standardError = -1;
};

StartGuardState* g_startGuard = nullptr;
std::mutex g_startGuardMutex;

struct HeldMessage {
    QtMsgType type;
    // Null for a message of no category (Qt's errno warnings): given on as "", it would be
    // printed as an empty category, ": " before the text.
    QByteArray category;
    QString text;
};
std::vector<HeldMessage>* g_held = nullptr;

void StartGuardHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    const std::lock_guard<std::mutex> lock(g_startGuardMutex);
    if (!g_startGuard)
        return;
    if (type == QtFatalMsg) {
        // The display passed its check a moment ago: where memory is short, that is why Qt's
        // platform could not be made, not the display.
        if (MemoryIsShort())
            EndForMemory();
        // Qt would abort next: the one line the check gives for a display that cannot serve,
        // then the status it gives.
        const std::string out = g_startGuard->line + "\n";
        const int fd =
            g_startGuard->standardError >= 0 ? g_startGuard->standardError : STDERR_FILENO;
        const ssize_t written = ::write(fd, out.data(), out.size());
        (void)written;
        std::fflush(nullptr);
        ::_exit(g_startGuard->status);
    }
    g_held->push_back({type, QByteArray(context.category), text});
}

}  // namespace

PlatformStartGuard::PlatformStartGuard(std::string line, int status) {
    const std::lock_guard<std::mutex> lock(g_startGuardMutex);
    g_startGuard = new StartGuardState{std::move(line), status, nullptr, -1};
    g_held = new std::vector<HeldMessage>;
    std::fflush(stderr);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        g_startGuard->standardError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (g_startGuard->standardError >= 0)
            ::dup2(null, STDERR_FILENO);
        ::close(null);
    }
    g_startGuard->previous = qInstallMessageHandler(StartGuardHandler);
}

PlatformStartGuard::~PlatformStartGuard() {
    std::vector<HeldMessage> held;
    QtMessageHandler previous = nullptr;
    {
        const std::lock_guard<std::mutex> lock(g_startGuardMutex);
        previous = g_startGuard->previous;
        qInstallMessageHandler(previous);
        if (g_startGuard->standardError >= 0) {
            std::fflush(stderr);
            ::dup2(g_startGuard->standardError, STDERR_FILENO);
            ::close(g_startGuard->standardError);
        }
        held = std::move(*g_held);
        delete g_held;
        g_held = nullptr;
        delete g_startGuard;
        g_startGuard = nullptr;
    }
    // No platform failed: what Qt said meanwhile is said now, as it would have been.
    if (!previous)
        return;
    for (const HeldMessage& m : held) {
        const QMessageLogContext context(nullptr, 0, nullptr,
                                         m.category.isNull() ? nullptr : m.category.constData());
        previous(m.type, context, m.text);
    }
}

}  // namespace platform
