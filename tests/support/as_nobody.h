#pragma once

#include <sys/types.h>

#include <functional>

namespace testsupport {

/// The user id and group id of "nobody", a user who owns nothing and may write nothing of ours.
inline constexpr unsigned kNobody = 65534;

/// Runs `check` in a child process that has become the user nobody, and returns its result
/// (0 to 254), or -1 when the child could not become nobody (the tests do not run as the
/// administrator). For checks that ask what a user without rights is let do, which the
/// administrator always is. The child only runs `check` and ends, without the test's cleanup.
int RunAsNobody(const std::function<int()>& check);

/// As RunAsNobody, as the user and group `user`.
int RunAs(uid_t user, const std::function<int()>& check);

}  // namespace testsupport
