// Memory of its own for a large picture: its buffer starts on a huge page's boundary and every
// byte of it can be written, however its length falls against the pages.
#include "platform/base/hugepages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using platform::kHugePageBytes;

TEST(HugePagesTest, AMappingHoldsItsBufferFromAHugePageBoundary) {
    // A whole number of huge pages, one byte more, and one byte less.
    for (const std::size_t bytes :
         {2 * kHugePageBytes, 2 * kHugePageBytes + 1, 3 * kHugePageBytes - 1}) {
        platform::HugePagedMapping* const mapping = platform::MapHugePaged(bytes);
        ASSERT_NE(mapping, nullptr) << bytes;
        const auto data = reinterpret_cast<std::uintptr_t>(mapping->data);
        const auto at = reinterpret_cast<std::uintptr_t>(mapping->at);
        EXPECT_EQ(data % kHugePageBytes, 0u) << bytes;
        // The buffer lies inside the mapping, its last huge page whole.
        EXPECT_GE(data, at);
        const std::size_t paged = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
        EXPECT_LE(data + paged, at + mapping->bytes) << bytes;
        // Fresh anonymous memory reads as zeros, and takes what is written, to its last byte.
        auto* const first = static_cast<unsigned char*>(mapping->data);
        EXPECT_EQ(first[0], 0);
        EXPECT_EQ(first[bytes - 1], 0);
        std::memset(first, 0x5A, bytes);
        EXPECT_EQ(first[bytes - 1], 0x5A);
        platform::UnmapHugePaged(mapping);
    }
}

TEST(HugePagesTest, NoMappingForNothingOrMoreThanAnAddressHolds) {
    EXPECT_EQ(platform::MapHugePaged(0), nullptr);
    EXPECT_EQ(platform::MapHugePaged(std::numeric_limits<std::size_t>::max()), nullptr);
    platform::UnmapHugePaged(nullptr);
}

}  // namespace
