/*
 * Holds one optional snapshot of the environment. UserEnvironment returns that snapshot once
 * KeepUserEnvironment has taken it, and the live environment otherwise.
 */
#include "platform/base/child_environment.h"

#include <optional>

namespace platform {
namespace {

std::optional<QProcessEnvironment>& Kept() {
    static std::optional<QProcessEnvironment> kept;
    return kept;
}

}  // namespace

void KeepUserEnvironment() {
    Kept() = QProcessEnvironment::systemEnvironment();
}

QProcessEnvironment UserEnvironment() {
    return Kept() ? *Kept() : QProcessEnvironment::systemEnvironment();
}

void ForgetUserEnvironment() {
    Kept().reset();
}

}  // namespace platform
