#include "platform/base/out_of_memory.h"

#include <exception>
#include <new>

namespace platform {

bool HandlingMemoryFailure() noexcept {
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return false;
    try {
        std::rethrow_exception(current);
    } catch (const std::bad_alloc&) {
        return true;
    } catch (const OutOfMemoryException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace platform
