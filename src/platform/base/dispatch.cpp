/*
 * Routes exceptions that no handler caught to one replaceable report, or to a line on standard
 * error when none is installed. It also keeps a per-thread handler depth that callers read and
 * set.
 */
#include "platform/base/dispatch.h"

#include <iostream>

namespace platform {
namespace {

// Each thread counts its own nesting, so one thread's depth never shows in another's.
thread_local int t_handlerDepth = 0;

ExceptionReport& Report() {
    static ExceptionReport report;
    return report;
}

void WriteToStandardError(const std::exception& failure) {
    // Only a RuntimeException carries a kind name; any other std::exception prints as "exception".
    const auto* known = dynamic_cast<const RuntimeException*>(&failure);
    std::cerr << "Unhandled " << (known ? known->KindName() : "exception") << ": " << failure.what()
              << std::endl;
}

}  // namespace

int HandlerDepth() noexcept {
    return t_handlerDepth;
}

void SetHandlerDepth(int depth) noexcept {
    t_handlerDepth = depth;
}

ExceptionReport SetExceptionReport(ExceptionReport report) {
    auto previous = std::move(Report());
    Report() = std::move(report);
    return previous;
}

void ReportUnhandled(const std::exception& failure) noexcept {
    try {
        if (Report())
            Report()(failure);
        else
            WriteToStandardError(failure);
    } catch (...) {
        // The report failing too leaves nothing to tell it to; the loop must go on.
    }
}

}  // namespace platform
