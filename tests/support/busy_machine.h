#pragma once

#include <chrono>
#include <functional>

/// How long a test waits for a state that an idle machine reaches within moments (a window
/// shown, a picture painted, a line said, a file written), before it gives up. The bound is
/// made for a machine whose cores each have four tasks beside the test: it only counts when
/// the state never comes, so a generous one costs nothing on a quiet machine.
namespace testsupport {

inline constexpr std::chrono::seconds kBusyMachineWait{60};
/// The same bound for Qt's waits, which take whole milliseconds as an int.
inline constexpr int kBusyMachineWaitMs =
    static_cast<int>(std::chrono::milliseconds(kBusyMachineWait).count());

/// Waits until `reached` holds, and says whether it came within `bound`: every test that waits
/// for a state waits here, for the state and never for a moment. A state already there is taken
/// at once, before any event is served. Between looks the calling thread's Qt events are served
/// (its windows paint, its sockets and timers run, objects it deleted later go), or it sleeps
/// when it has no event loop; the pause is 10 ms, or as long as the last look took when that was
/// longer, so a costly look (a process started, the screen read) takes at most half the time.
/// A test that waits longer on purpose names its bound and says why.
bool WaitUntil(const std::function<bool()>& reached,
               std::chrono::milliseconds bound = kBusyMachineWait);

}  // namespace testsupport
