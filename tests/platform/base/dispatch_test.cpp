/*
 * Dispatch runs a callable and returns its result. It catches any exception, passes it to the
 * report set by SetExceptionReport, and returns the result type's default instead.
 * ThreadEndException is not reported. SetExceptionReport returns the previous report, which each
 * test puts back at its end.
 */
#include "platform/base/dispatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace platform;

TEST(DispatchTest, FailuresReachTheReportAndTheDefaultResultIsReturned) {
    std::vector<std::string> kinds;
    auto old = SetExceptionReport([&](const std::exception& e) {
        const auto* known = dynamic_cast<const RuntimeException*>(&e);
        // Known exceptions are recorded by KindName(); others are recorded as "std:" followed by
        // what().
        kinds.push_back(known ? known->KindName() : std::string("std:") + e.what());
    });
    // The default results are false for bool and 0 for int.
    EXPECT_FALSE(Dispatch([]() -> bool { throw NilObjectException(); }));
    EXPECT_EQ(Dispatch([]() -> int { throw std::logic_error("bad"); }), 0);
    EXPECT_EQ(Dispatch([] { return 7; }), 7);
    // A killed job's end is no failure of the handler that yielded.
    Dispatch([] { throw ThreadEndException(); });
    // Only two entries appear: the returned 7 reports nothing, and neither does
    // ThreadEndException.
    EXPECT_EQ(kinds, (std::vector<std::string>{"NilObjectException", "std:bad"}));
    SetExceptionReport(std::move(old));
}

TEST(DispatchTest, AReportThatThrowsIsContained) {
    auto old = SetExceptionReport([](const std::exception&) { throw std::runtime_error("again"); });
    // The report's own exception is contained, so Dispatch still returns normally.
    EXPECT_NO_THROW(Dispatch([] { throw IOException(5, "disk"); }));
    SetExceptionReport(std::move(old));
}
