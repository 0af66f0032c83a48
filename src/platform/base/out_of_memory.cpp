#include "platform/base/out_of_memory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <exception>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MALVOREN_OOM_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define MALVOREN_OOM_SANITIZED 1
#endif
#endif

namespace platform {
namespace {

// The line and status the end says, read by a signal handler: fixed storage, written before the
// handlers are installed and only by EndForMemoryWith.
char g_line[512] = "malvoren: not enough memory; the program ends.\n";
std::atomic<std::size_t> g_lineLength{std::strlen(g_line)};
std::atomic<int> g_status{2};
// Standard error as it was when the line was set: a library's complaints may be sent to
// /dev/null later (the platform's start), the user's line never.
std::atomic<int> g_errorFd{STDERR_FILENO};
std::terminate_handler g_previousTerminate = nullptr;

void OnTerminate() {
    if (HandlingMemoryFailure())
        EndForMemory();
    if (g_previousTerminate)
        g_previousTerminate();
    std::abort();
}

#ifndef MALVOREN_OOM_SANITIZED
// Installed with SA_RESETHAND: the signal raised again below takes its default action, a core
// where the system makes one, as a crash that has nothing to do with memory should.
void OnCrash(int signal) {
    if (MemoryIsShort())
        EndForMemory();
    ::raise(signal);
}
#endif

}  // namespace

bool HandlingMemoryFailure() noexcept {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return false;
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const OutOfMemoryException&) {
        return true;
    } catch (...) {
        return false;
    }
}

bool MemoryIsShort() noexcept {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return false;
    // Mapped without access and never touched: it costs the address space it asks for alone,
    // which is what the limit counts.
    void* probe = ::mmap(nullptr, kShortOfMemoryBytes, PROT_NONE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    ::munmap(probe, kShortOfMemoryBytes);
    return false;
}

void EndForMemoryWith(const std::string& line, int status) noexcept {
    const std::size_t length = std::min(line.size(), sizeof g_line - 2);
    // Only one length is ever read: a handler that runs meanwhile says the shorter text.
    g_lineLength.store(0);
    std::memcpy(g_line, line.data(), length);
    g_line[length] = '\n';
    g_lineLength.store(length + 1);
    g_status.store(status);
    static const bool installed = [] {
        const int fd = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (fd >= 0)
            g_errorFd.store(fd);
        g_previousTerminate = std::set_terminate(OnTerminate);
#ifndef MALVOREN_OOM_SANITIZED
        struct sigaction action {};
        action.sa_handler = OnCrash;
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGSEGV, SIGBUS, SIGABRT})
            ::sigaction(signal, &action, nullptr);
#endif
        return true;
    }();
    (void)installed;
}

void EndForMemory() noexcept {
    const std::size_t length = g_lineLength.load();
    if (length > 0) {
        const ssize_t written = ::write(g_errorFd.load(), g_line, length);
        (void)written;
    }
    ::_exit(g_status.load());
}

}  // namespace platform
