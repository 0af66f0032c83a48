#include "platform/job/fiber.h"

#include <cxxabi.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cassert>
#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
#define MALVOREN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MALVOREN_ASAN 1
#endif
#endif

#if defined(MALVOREN_ASAN)
#include <sanitizer/common_interface_defs.h>
#endif

namespace platform {
namespace {

thread_local Fiber* t_current = nullptr;
thread_local Fiber* t_starting = nullptr;

// AddressSanitizer keeps a shadow of the stack in use: without word of a switch, it reads the
// other stack's frames as overflows.
void StartSwitch([[maybe_unused]] void** fakeStackSave, [[maybe_unused]] const void* bottom,
                 [[maybe_unused]] std::size_t size) {
#if defined(MALVOREN_ASAN)
    __sanitizer_start_switch_fiber(fakeStackSave, bottom, size);
#endif
}

void FinishSwitch([[maybe_unused]] void* fakeStackSave, [[maybe_unused]] const void** oldBottom,
                  [[maybe_unused]] std::size_t* oldSize) {
#if defined(MALVOREN_ASAN)
    __sanitizer_finish_switch_fiber(fakeStackSave, oldBottom, oldSize);
#endif
}

}  // namespace

std::unique_ptr<Fiber> Fiber::Make(std::function<void()> body, std::size_t stackBytes) {
    const long page = ::sysconf(_SC_PAGESIZE);
    const std::size_t guard = page > 0 ? static_cast<std::size_t>(page) : 4096;
    const std::size_t usable = (stackBytes + guard - 1) / guard * guard;
    const std::size_t mapped = usable + guard;
    // Reserved, not committed: the pages a body never reaches cost nothing.
    void* mapping = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // The lowest page stays unreadable: a body that outgrows its stack stops there instead of
    // writing over whatever lies below.
    if (::mprotect(mapping, guard, PROT_NONE) != 0) {
        ::munmap(mapping, mapped);
        return nullptr;
    }
    return std::unique_ptr<Fiber>(new Fiber(std::move(body), mapping, mapped, guard));
}

Fiber::Fiber(std::function<void()> body, void* mapping, std::size_t mapped, std::size_t guard)
    : m_body(std::move(body))
    , m_mapping(mapping)
    , m_mapped(mapped)
    , m_guard(guard) {
}

Fiber::~Fiber() {
    assert(m_state == State::Fresh || m_state == State::Ended);
    ::munmap(m_mapping, m_mapped);
}

Fiber* Fiber::Current() noexcept {
    return t_current;
}

std::size_t Fiber::RoomOnThreadStack() noexcept {
    // For the main thread glibc works its stack out from the process's memory map and the
    // limit, which is what the kernel lets it grow to.
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return SIZE_MAX;
    void* low = nullptr;
    std::size_t size = 0;
    const int got = pthread_attr_getstack(&attributes, &low, &size);
    pthread_attr_destroy(&attributes);
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    const auto bottom = reinterpret_cast<std::uintptr_t>(low);
    if (got != 0 || here < bottom)
        return SIZE_MAX;
    return here - bottom;
}

bool RunOnStackOfItsOwn(const std::function<void()>& work, std::size_t stackBytes) {
    const std::unique_ptr<Fiber> fiber = Fiber::Make(work, stackBytes);
    if (!fiber)
        return false;
    while (!fiber->Ended())
        fiber->Resume();
    return true;
}

void Fiber::SwapExceptionGlobals(ExceptionGlobals& into, const ExceptionGlobals& from) {
    // The runtime's record starts with these two fields in both C++ runtimes of this platform.
    void* globals = abi::__cxa_get_globals();
    std::memcpy(&into, globals, sizeof into);
    std::memcpy(globals, &from, sizeof from);
}

void Fiber::Resume() {
    assert(t_current != this && (m_state == State::Fresh || m_state == State::Suspended));
    if (m_state == State::Fresh) {
        ::getcontext(&m_own);
        m_own.uc_stack.ss_sp = static_cast<char*>(m_mapping) + m_guard;
        m_own.uc_stack.ss_size = m_mapped - m_guard;
        m_own.uc_link = nullptr;  // the body never returns from Entry: it switches back itself
        ::makecontext(&m_own, &Fiber::Entry, 0);
        t_starting = this;
    }
    m_outer = t_current;
    t_current = this;
    m_state = State::Running;
    SwapExceptionGlobals(m_callerExceptions, m_ownExceptions);
    void* callerFakeStack = nullptr;
    StartSwitch(&callerFakeStack, static_cast<char*>(m_mapping) + m_guard, m_mapped - m_guard);
    ::swapcontext(&m_caller, &m_own);
    FinishSwitch(callerFakeStack, nullptr, nullptr);
    SwapExceptionGlobals(m_ownExceptions, m_callerExceptions);
    t_current = m_outer;
    if (m_state == State::Ended && m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

void Fiber::Suspend() {
    Fiber* self = t_current;
    assert(self && self->m_state == State::Running);
    self->m_state = State::Suspended;
    StartSwitch(&self->m_fakeStack, self->m_callerBottom, self->m_callerSize);
    ::swapcontext(&self->m_own, &self->m_caller);
    // Resumed, perhaps from another frame of the thread's stack than the last time.
    FinishSwitch(self->m_fakeStack, &self->m_callerBottom, &self->m_callerSize);
}

void Fiber::Entry() {
    Fiber* self = t_starting;
    t_starting = nullptr;
    FinishSwitch(nullptr, &self->m_callerBottom, &self->m_callerSize);
    // Nothing may unwind past this frame: there is no caller below it on this stack.
    try {
        self->m_body();
    } catch (...) {
        self->m_failure = std::current_exception();
    }
    self->m_body = nullptr;
    self->m_state = State::Ended;
    // This stack is left for good: AddressSanitizer may drop what it kept for it.
    StartSwitch(nullptr, self->m_callerBottom, self->m_callerSize);
    ::setcontext(&self->m_caller);
}

}  // namespace platform
