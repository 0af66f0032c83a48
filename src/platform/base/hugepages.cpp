/*
 * Gives large write-once buffers memory the kernel may back with huge pages: MapHugePaged maps a
 * region one huge page longer than needed, starts the buffer at its first huge-page boundary and
 * advises that span, and UnmapHugePaged frees the region and its record.
 */
#include "platform/base/hugepages.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace platform {

void AdviseHugePages(void* data, std::size_t size) noexcept {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t kHuge = kHugePageBytes;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Start rounds up and end rounds down to a boundary: 4 MB at 0x1ff000 gives first 0x200000 and
    // last 0x400000, so one huge page is advised.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + size) & ~(kHuge - 1);
    // A failure only leaves the usual small pages.
    if (last > first)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)size;
#endif
}

HugePagedMapping* MapHugePaged(std::size_t bytes) noexcept {
    constexpr std::size_t kHuge = kHugePageBytes;
    // The bound keeps the rounding and the extra huge page below from wrapping around.
    if (bytes == 0 || bytes > SIZE_MAX - 2 * kHuge)
        return nullptr;
    // One huge page more than the buffer's pages, for the slack before the first boundary,
    // which is never touched.
    const std::size_t paged = (bytes + kHuge - 1) & ~(kHuge - 1);
    void* const at =
        ::mmap(nullptr, paged + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED)
        return nullptr;
    // The first boundary lies less than one huge page past `at`, so `paged` bytes from it stay
    // inside the mapping.
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(at) + kHuge - 1) & ~(kHuge - 1);
    auto* const mapping =
        new (std::nothrow) HugePagedMapping{reinterpret_cast<void*>(first), at, paged + kHuge};
    if (mapping == nullptr) {
        ::munmap(at, paged + kHuge);
        return nullptr;
    }
    AdviseHugePages(mapping->data, paged);
    return mapping;
}

void UnmapHugePaged(void* mapping) noexcept {
    auto* const m = static_cast<HugePagedMapping*>(mapping);
    if (m == nullptr)
        return;
    ::munmap(m->at, m->bytes);
    // The record came from new (std::nothrow) in MapHugePaged, after the region it describes is
    // unmapped.
    delete m;
}

}  // namespace platform
