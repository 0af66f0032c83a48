#pragma once

#include <chrono>

/// How long a test waits for a state that an idle machine reaches within moments (a window
/// shown, a picture painted, a line said, a file written), before it gives up. The bound is
/// made for a machine whose cores each have four tasks beside the test: it only counts when
/// the state never comes, so a generous one costs nothing on a quiet machine.
namespace testsupport {

inline constexpr std::chrono::seconds kBusyMachineWait{60};
inline constexpr int kBusyMachineWaitMs = 60000;

}  // namespace testsupport
