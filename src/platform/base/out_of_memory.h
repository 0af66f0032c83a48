#pragma once

#include "platform/base/exceptions.h"

#include <string>

namespace platform {

/// Memory the work needs could not be had: an allocation failed, or the picture work would
/// wait on threads the process cannot start. A job ends on it with the tool's memory message,
/// as on std::bad_alloc; `what()` says what could not be had.
class OutOfMemoryException : public RuntimeException {
public:
    explicit OutOfMemoryException(const std::string& message)
        : RuntimeException(message) {}
    const char* KindName() const noexcept override { return "OutOfMemoryException"; }
};

/// True when the exception being handled (inside a catch block) is a shortage of memory:
/// std::bad_alloc (std::bad_array_new_length included) or OutOfMemoryException. False
/// outside a catch block.
bool HandlingMemoryFailure() noexcept;

}  // namespace platform
