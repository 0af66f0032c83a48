#include "platform/process/display_wait.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace platform {

std::optional<std::chrono::nanoseconds> RunQueueWait(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
    std::FILE* file = std::fopen(path.c_str(), "re");
    if (!file)
        return std::nullopt;
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    const int read = std::fscanf(file, "%llu %llu", &ran, &waited);
    std::fclose(file);
    if (read != 2)
        return std::nullopt;
    return std::chrono::nanoseconds(static_cast<std::chrono::nanoseconds::rep>(waited));
}

DisplayWaitClock::DisplayWaitClock(pid_t check, pid_t waiter, std::chrono::milliseconds limit,
                                   int ceilingFactor, WaitReader reader, Now now)
    : m_reader(std::move(reader))
    , m_now(std::move(now))
    , m_start(m_now())
    , m_limit(limit)
    , m_ceiling(limit * std::max(ceilingFactor, 1)) {
    if (const std::optional<std::chrono::nanoseconds> waited = m_reader(check))
        m_check = {check, *waited, *waited};
    if (const std::optional<std::chrono::nanoseconds> waited = m_reader(waiter))
        m_waiter = {waiter, *waited, *waited};
}

void DisplayWaitClock::SetServer(pid_t server) {
    if (m_server.pid != 0)
        return;
    if (const std::optional<std::chrono::nanoseconds> waited = m_reader(server))
        m_server = {server, *waited, *waited};
}

void DisplayWaitClock::Read(Watched& watched) {
    if (watched.pid == 0)
        return;
    // A process that went (the check reported and ended) keeps what was read last.
    if (const std::optional<std::chrono::nanoseconds> waited = m_reader(watched.pid))
        watched.last = std::max(watched.last, *waited);
}

bool DisplayWaitClock::Over() {
    // The time first: a wait for a processor between the two looks (this thread's own) then
    // counts against the time passed only once it has been read, never the other way round.
    m_passed = std::chrono::duration_cast<std::chrono::milliseconds>(m_now() - m_start);
    Read(m_check);
    Read(m_waiter);
    Read(m_server);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
        (m_check.last - m_check.first) + (m_waiter.last - m_waiter.first) +
        (m_server.last - m_server.first));
    // They may wait at once, so their waits together may exceed the time passed.
    m_counted = std::max(m_passed - waited, std::chrono::milliseconds(0));
    return m_counted >= m_limit || m_passed >= m_ceiling;
}

std::chrono::milliseconds DisplayWaitClock::NextLook() const {
    const std::chrono::milliseconds left = std::min(m_limit - m_counted, m_ceiling - m_passed);
    return std::clamp(left, std::chrono::milliseconds(1), std::chrono::milliseconds(250));
}

bool DisplayWaitClock::Starved() const {
    return m_passed >= m_ceiling && m_counted < m_limit;
}

std::string DisplayWaitClock::Account() const {
    std::string account =
        "no report within " + std::to_string((Starved() ? m_ceiling : m_limit).count()) + " ms";
    if (m_passed > m_counted)
        account += " (" + std::to_string(m_passed.count()) + " ms passed, " +
                   std::to_string((m_passed - m_counted).count()) +
                   " ms of them waiting for a processor)";
    return account;
}

}  // namespace platform
