/*
 * Counts every Beep in a plain int, then plays the installed sound only when one is set, so a
 * silent run still counts beeps.
 */
#include "platform/ui/beep.h"

#include <utility>

namespace platform {
namespace {

int g_beeps = 0;

std::function<void()>& Sound() {
    static std::function<void()> sound;
    return sound;
}

}  // namespace

void Beep() {
    ++g_beeps;
    if (Sound())
        Sound()();
}

int BeepCount() noexcept {
    return g_beeps;
}

void ResetBeepCount() noexcept {
    g_beeps = 0;
}

void SetBeepSound(std::function<void()> sound) {
    Sound() = std::move(sound);
}

}  // namespace platform
