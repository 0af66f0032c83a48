#pragma once

#include <cstddef>

namespace platform {

/// The huge pages the kernel backs memory with, where it does.
inline constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

/// Asks the kernel to back the whole 2 MB pages inside [data, data + size) with huge pages, for
/// a buffer of a whole picture or file that is about to be written for the first time: one page
/// fault in place of 512, which on a virtual machine is a good part of a job's time. Does
/// nothing for small buffers or where the kernel declines. Never throws.
void AdviseHugePages(void* data, std::size_t size) noexcept;

/// Memory of its own for a large buffer that is written once, from `data` on.
struct HugePagedMapping {
    void* data;         ///< the buffer's first byte, on a huge page's boundary
    void* at;           ///< where the mapping starts
    std::size_t bytes;  ///< the mapping's length
};

/// Maps memory for a buffer of `bytes` bytes that begins on a huge page's boundary and lies in
/// whole huge pages (the last one taken whole), with the kernel asked to back them so: memory
/// the allocator gives begins and ends in the middle of such pages, where every small page
/// takes a fault of its own. Null when the memory cannot be had. Never throws.
HugePagedMapping* MapHugePaged(std::size_t bytes) noexcept;

/// Unmaps a mapping `MapHugePaged` gave, and lets it go. Takes it untyped, as a cleanup
/// function of a picture over the memory is called. Never throws.
void UnmapHugePaged(void* mapping) noexcept;

}  // namespace platform
