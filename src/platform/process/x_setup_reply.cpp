/*
 * Checks an X server's set-up reply before a client relies on it. XSetupFault returns an empty
 * string when the reply is whole and the asked screen is sound, and otherwise a phrase naming the
 * first fault found. Every read goes through a SetupReader bounded to the reply's own stated
 * length. The walk steps through the vendor string, the pixmap formats and each screen with its
 * depths and visuals, because their sizes vary and a screen's place depends on all those before
 * it. Screens after the asked one are still walked, so a reply that runs short anywhere is
 * reported.
 */
#include "platform/process/x_setup_reply.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform {
namespace {

// A reader of the set-up reply that never reads past its end.
class SetupReader {
public:
    explicit SetupReader(std::string_view bytes)
        : m_bytes(bytes) {}
    bool Has(std::size_t at, std::size_t count) const {
        // The subtraction after the first test keeps at + count from overflowing: on 20 bytes,
        // Has(10, SIZE_MAX) is false rather than wrapping round to true.
        return at <= m_bytes.size() && count <= m_bytes.size() - at;
    }
    template <typename T>
    T At(std::size_t at) const {
        // No bounds check here: every caller tests Has for the span first.
        T value{};
        std::memcpy(&value, m_bytes.data() + at, sizeof value);  // in the client's byte order
        return value;
    }

private:
    std::string_view m_bytes;
};

constexpr std::size_t kSetupHead = 40;  // the fixed part of a set-up reply
constexpr std::size_t kPixmapFormatSize = 8;
constexpr std::size_t kScreenSize = 40;
constexpr std::size_t kDepthSize = 8;
constexpr std::size_t kVisualSize = 24;

// Rounds up to a multiple of 4, as X pads its strings: 5 gives 8, 8 stays 8.
std::size_t Padded(std::size_t n) {
    return (n + 3) / 4 * 4;
}

// An X resource id as the X tools print it.
std::string Hex(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", static_cast<unsigned>(id));
    return text;
}

}  // namespace

std::string XSetupFault(std::string_view setup, int screen) {
    const SetupReader reply(setup);
    if (screen < 0)
        return "screen " + std::to_string(screen) + " was asked for";
    if (!reply.Has(0, kSetupHead))
        return "the reply is " + std::to_string(setup.size()) + " bytes, shorter than its fixed " +
               std::to_string(kSetupHead);
    if (reply.At<std::uint8_t>(0) != 1)
        return "its status is " + std::to_string(reply.At<std::uint8_t>(0)) + ", not success";
    // The reply's own length, in 4-byte units after its first 8 bytes, bounds the walk.
    const std::size_t length = 8 + std::size_t{reply.At<std::uint16_t>(6)} * 4;
    // A length field of 100 gives 8 + 400 = 408 bytes. A length beyond what came, or shorter than
    // the fixed head, would let the reads below fall outside the reply.
    if (length > setup.size() || length < kSetupHead)
        return "its length field says " + std::to_string(length) + " bytes, and " +
               std::to_string(setup.size()) + " came";
    // From here on, reads are bounded by the stated length, not by what arrived: bytes past it
    // belong to no screen.
    const SetupReader within(setup.substr(0, length));
    const std::size_t vendorLength = within.At<std::uint16_t>(24);
    const std::size_t maxRequest = within.At<std::uint16_t>(26);
    const std::size_t screens = within.At<std::uint8_t>(28);
    const std::size_t formats = within.At<std::uint8_t>(29);
    if (maxRequest == 0)
        return "its maximum request length is 0";
    // The cast is exact because a negative screen returned above.
    if (static_cast<std::size_t>(screen) >= screens)
        return "screen " + std::to_string(screen) + " was asked for, and it lists " +
               std::to_string(screens);
    // With a vendor string of 11 bytes and 2 formats, screen 0 starts at 40 + 12 + 16 = 68.
    std::size_t at = kSetupHead + Padded(vendorLength) + formats * kPixmapFormatSize;
    for (std::size_t s = 0; s < screens; ++s) {
        const std::string which = "screen " + std::to_string(s) + " of " + std::to_string(screens);
        if (!within.Has(at, kScreenSize))
            return which + " runs past the reply's " + std::to_string(length) + " bytes";
        const auto root = within.At<std::uint32_t>(at);
        const auto width = within.At<std::uint16_t>(at + 20);
        const auto height = within.At<std::uint16_t>(at + 22);
        const auto rootVisual = within.At<std::uint32_t>(at + 32);
        const auto rootDepth = within.At<std::uint8_t>(at + 38);
        const std::size_t depths = within.At<std::uint8_t>(at + 39);
        at += kScreenSize;
        bool rootVisualListed = false;
        for (std::size_t d = 0; d < depths; ++d) {
            if (!within.Has(at, kDepthSize))
                return which + ": its depth " + std::to_string(d) + " runs past the reply";
            const auto depth = within.At<std::uint8_t>(at);
            const std::size_t visuals = within.At<std::uint16_t>(at + 2);
            at += kDepthSize;
            // At most 65535 visuals of 24 bytes each, so the product cannot overflow.
            if (!within.Has(at, visuals * kVisualSize))
                return which + ": the " + std::to_string(visuals) + " visuals of depth " +
                       std::to_string(depth) + " run past the reply";
            for (std::size_t v = 0; v < visuals; ++v) {
                // The root visual counts only when it is listed under the root depth; the same id
                // under another depth does not.
                if (depth == rootDepth && within.At<std::uint32_t>(at) == rootVisual)
                    rootVisualListed = true;
                at += kVisualSize;
            }
        }
        // Each screen is walked to find where the next one begins, but only the asked screen is
        // judged.
        if (s != static_cast<std::size_t>(screen))
            continue;
        if (root == 0)
            return which + " has no root window";
        if (width == 0 || height == 0)
            return which + " is " + std::to_string(width) + " by " + std::to_string(height) +
                   " pixels";
        if (rootDepth == 0)
            return which + " has a root depth of 0";
        if (!rootVisualListed)
            return which + ": its root visual " + Hex(rootVisual) +
                   " is not among the visuals of its root depth " + std::to_string(rootDepth);
    }
    return "";
}

}  // namespace platform
