#include "platform/process/std_streams.h"

#include "platform/job/signals.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <new>

namespace platform {
namespace {

extern "C" void IgnoreBrokenPipe(int) {
}

constexpr int kStopWaitMs = 100;

}  // namespace

DroppingFdBuffer::DroppingFdBuffer(int fd, std::size_t bufferSize)
    : m_fd(fd) {
    if (bufferSize > 0) {
        m_buffer = new (std::nothrow) char[bufferSize];
        m_size = m_buffer ? bufferSize : 0;
    }
    if (m_buffer)
        setp(m_buffer, m_buffer + m_size);
}

DroppingFdBuffer::~DroppingFdBuffer() {
    sync();
    delete[] m_buffer;
}

void DroppingFdBuffer::Send(const char* bytes, std::size_t n) noexcept {
    while (n > 0) {
        // On the way out after a stop signal, a message waits a moment for a reader, never
        // longer: the orderly end must not hang on a full pipe that no one reads.
        if (StopSignal() != 0) {
            struct pollfd ready {};
            ready.fd = m_fd;
            ready.events = POLLOUT;
            if (::poll(&ready, 1, kStopWaitMs) != 1 || (ready.revents & POLLOUT) == 0) {
                m_dropped += n;
                return;
            }
        }
        const ssize_t written = ::write(m_fd, bytes, n);
        if (written > 0) {
            bytes += written;
            n -= static_cast<std::size_t>(written);
            continue;
        }
        // Interrupted by something else than a stop signal: the write goes on. A stop signal
        // ends a write that waits (a full pipe no one reads), so that the way out is not held.
        if (written < 0 && errno == EINTR && StopSignal() == 0)
            continue;
        m_dropped += n;
        return;
    }
}

int DroppingFdBuffer::sync() {
    if (m_buffer && pptr() > pbase()) {
        Send(pbase(), static_cast<std::size_t>(pptr() - pbase()));
        setp(m_buffer, m_buffer + m_size);
    }
    return 0;
}

DroppingFdBuffer::int_type DroppingFdBuffer::overflow(int_type c) {
    sync();
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    if (m_buffer && pptr() < epptr()) {
        *pptr() = byte;
        pbump(1);
    } else {
        Send(&byte, 1);
    }
    return c;
}

std::streamsize DroppingFdBuffer::xsputn(const char* s, std::streamsize n) {
    if (n <= 0)
        return 0;
    const auto count = static_cast<std::size_t>(n);
    if (m_buffer && count <= static_cast<std::size_t>(epptr() - pptr())) {
        traits_type::copy(pptr(), s, count);
        pbump(static_cast<int>(count));
        return n;
    }
    sync();
    Send(s, count);
    return n;
}

void GuardStandardStreams() {
    struct sigaction inherited {};
    if (::sigaction(SIGPIPE, nullptr, &inherited) == 0 && inherited.sa_handler != SIG_IGN) {
        struct sigaction action {};
        action.sa_handler = IgnoreBrokenPipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        ::sigaction(SIGPIPE, &action, nullptr);
    }
    // For the life of the process: the streams use them until its very end.
    static DroppingFdBuffer* const out = new DroppingFdBuffer(STDOUT_FILENO, 4096);
    static DroppingFdBuffer* const err = new DroppingFdBuffer(STDERR_FILENO, 0);
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
    std::clog.rdbuf(err);
    std::cout.clear();
    std::cerr.clear();
}

void FlushStandardStreams() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
}

}  // namespace platform
