#pragma once

#include <ucontext.h>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>

/// A stack of its own on the calling thread, switched to and from by hand: the window's job
/// runs on one, so that it can stop at a yield while whatever loop the window's thread is in
/// (the outer loop, a pop-up's, a file dialog's) goes on, and that loop resumes it.
namespace platform {

class Fiber {
public:
    /// Room for Qt code run on the stack (a message box, a file dialog) as on a thread's own.
    static constexpr std::size_t kStackBytes = std::size_t{8} << 20;

    /// A fiber that runs `body` at its first Resume. nullptr when no stack can be had (the
    /// address space at its limit): the caller runs `body` where it is instead.
    static std::unique_ptr<Fiber> Make(std::function<void()> body,
                                       std::size_t stackBytes = kStackBytes);
    /// Only once its body has ended, or before it started: a suspended body's objects would
    /// never be destroyed.
    ~Fiber();
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;

    /// Runs the body from where it last suspended (or from its start) until it suspends again
    /// or ends. Only from outside the fiber, and not after it ended. A failure that left the
    /// body is thrown here, on the caller's stack, once the body has ended.
    void Resume();
    /// Switches from the running fiber back to the stack that resumed it. Only on a fiber.
    static void Suspend();
    /// The fiber running on this thread, or nullptr on the thread's own stack.
    static Fiber* Current() noexcept;
    /// How far the calling thread's own stack may still grow below the caller, in bytes: for
    /// the main thread, what its limit (`ulimit -s`) leaves once the environment, the arguments
    /// and the frames so far are counted. SIZE_MAX when it cannot be told. Not on a fiber.
    static std::size_t RoomOnThreadStack() noexcept;

    bool Ended() const noexcept { return m_state == State::Ended; }
    bool Suspended() const noexcept { return m_state == State::Suspended; }

private:
    enum class State { Fresh, Running, Suspended, Ended };
    struct ExceptionGlobals {
        void* caught = nullptr;
        unsigned int uncaught = 0;
    };

    Fiber(std::function<void()> body, void* mapping, std::size_t mapped, std::size_t guard);
    static void Entry();
    static void SwapExceptionGlobals(ExceptionGlobals& into, const ExceptionGlobals& from);

    std::function<void()> m_body;
    void* m_mapping;
    std::size_t m_mapped;
    std::size_t m_guard;
    ucontext_t m_own{};
    ucontext_t m_caller{};
    State m_state = State::Fresh;
    std::exception_ptr m_failure;
    Fiber* m_outer = nullptr;
    // The exceptions being handled are the thread's, kept by the C++ runtime as one list: each
    // stack keeps its own, so that a body suspended in a catch block finds its exception again.
    ExceptionGlobals m_ownExceptions;
    ExceptionGlobals m_callerExceptions;
    // For AddressSanitizer, which must be told each switch of stacks.
    void* m_fakeStack = nullptr;
    const void* m_callerBottom = nullptr;
    std::size_t m_callerSize = 0;
};

/// Runs `work` to its end on a fiber of `stackBytes`, whose stack is mapped apart from the
/// thread's own and so not bound by the thread's limit (`ulimit -s`); a failure that leaves
/// `work` is thrown here. False, with nothing run, when no such stack can be had (the address
/// space at its limit). For work that never suspends: batch mode's job.
bool RunOnStackOfItsOwn(const std::function<void()>& work, std::size_t stackBytes);

}  // namespace platform
