#pragma once

#include <pthread.h>

#include <cstddef>

namespace testsupport {

/// The stack of the thread that runs this, as the system gave it, in bytes; 0 when it cannot
/// be read.
inline std::size_t StackOfThisThread() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return 0;
    std::size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    pthread_attr_destroy(&attributes);
    return size;
}

}  // namespace testsupport
