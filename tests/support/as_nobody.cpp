/*
 * Runs a check in a forked child that has switched to another user and group, and returns the
 * child's exit status, or -1 on any failure.
 */
#include "support/as_nobody.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {
// A check that itself returns 255 is also read as -1.
constexpr int kCouldNotSwitch = 255;
}

int RunAsNobody(const std::function<int()>& check) {
    return RunAs(kNobody, check);
}

int RunAs(uid_t user, const std::function<int()>& check) {
    const pid_t child = ::fork();
    if (child < 0)
        return -1;
    if (child == 0) {
        // The group must change before the user, since once the user id is dropped the process may
        // no longer change its group.
        if (::setgroups(0, nullptr) != 0 || ::setgid(user) != 0 || ::setuid(user) != 0)
            ::_exit(kCouldNotSwitch);
        ::_exit(check() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    const int result = WEXITSTATUS(status);
    return result == kCouldNotSwitch ? -1 : result;
}

}  // namespace testsupport
