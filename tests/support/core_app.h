#pragma once

namespace testsupport {

/// Makes sure the process has an application object, for tests that need Qt's event loop
/// (signals, processes) in a binary whose main makes none. The object is made once and lives
/// until the process ends: destroying it would also destroy Qt's global thread pool, which no
/// later test of the same process could have again.
void EnsureCoreApplication();

}  // namespace testsupport
