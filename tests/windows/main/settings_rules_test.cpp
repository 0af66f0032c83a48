#include "windows/main/settings_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using mainwindow::Placement;

TEST(SettingsRules, PlacementOnTheMainScreen) {
    // Window 560 × 376 on a 1280 × 800 screen whose available area is 1280 × 775:
    // centred across (1280 − 560) / 2 = 360, down (775 − 376) / 2 = 199.
    struct Case {
        const char* rule;
        int left, top;
        Placement expected;
    };
    const Case cases[] = {
        {"KeptWhereSaved", 100, 60, {100, 60}},
        {"LeftUnder20CentresAcross", 10, 60, {360, 60}},
        {"TopUnder50CentresDown", 100, 30, {100, 199}},
        {"RightOfTheScreenCentresAcross", 2000, 60, {360, 60}},  // 1280 − 560 = 720 < 2000
        {"BelowTheScreenCentresDown", 100, 425, {100, 199}},     // 800 − 376 = 424 < 425
        {"AtTheRightEdgeKept", 720, 424, {720, 424}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(mainwindow::PlaceOnScreen(c.left, c.top, 560, 376, 1280, 800, 1280, 775),
                  c.expected);
    }
}

TEST(SettingsRules, PlacementOnSeveralMonitors) {
    using platform::Monitor;
    // The primary, 1920 × 1080 with a 40-row panel at its foot, right of a 1280 × 1024
    // monitor at the origin. A 560 × 376 window centred on the primary: across
    // 1280 + (1920 − 560) / 2 = 1960, down 0 + (1040 − 376) / 2 = 332.
    const std::vector<Monitor> primaryRight = {
        {{1280, 0, 1920, 1080}, {1280, 0, 1920, 1040}},
        {{0, 0, 1280, 1024}, {0, 0, 1280, 1024}},
    };
    // The primary at the origin, another left of it; a panel of 32 rows atop the primary:
    // centred (1280 − 560) / 2 = 360 across, 32 + (768 − 376) / 2 = 228 down.
    const std::vector<Monitor> otherLeft = {
        {{0, 0, 1280, 800}, {0, 32, 1280, 768}},
        {{-1600, 0, 1600, 900}, {-1600, 0, 1600, 900}},
    };
    // One monitor at the origin: the rule of one screen.
    const std::vector<Monitor> one = {{{0, 0, 1280, 800}, {0, 0, 1280, 775}}};
    // 1366 × 768 at 200 %: 683 × 384 of Qt's pixels, a 24-row panel at the top.
    const std::vector<Monitor> small = {{{0, 0, 683, 384}, {0, 24, 683, 360}}};
    struct Case {
        const char* rule;
        const std::vector<Monitor>* monitors;
        int left, top, bar;
        Placement expected;
    };
    // clang-format off
    const Case cases[] = {
        {"FreshStartCentresOnThePrimary",       &primaryRight, 0, 0, 0, {1960, 332}},
        {"SavedOnThePrimaryKept",               &primaryRight, 1500, 200, 0, {1500, 200}},
        {"SavedOnTheOtherKept",                 &primaryRight, 100, 60, 0, {100, 60}},
        {"SavedAtTheOthersFarCornerKept",       &primaryRight, 720, 648, 0, {720, 648}},
        // 1280 − 1280 = 0 < 20 on the primary; 1280 > 1280 − 560 on the other.
        {"AcrossTheSeamCentredOnThePrimary",    &primaryRight, 1000, 100, 0, {1960, 100}},
        {"OffEveryMonitorCentredOnThePrimary",  &primaryRight, 5000, 2000, 0, {1960, 332}},
        {"AboveThePrimaryCentredDown",          &primaryRight, 1500, -300, 0, {1500, 332}},
        // 3500 − 1280 = 2220 > 1920 − 560 = 1360: only the left fails.
        {"RightOfEverythingCentredAcross",      &primaryRight, 3500, 100, 0, {1960, 100}},
        {"LeftOfTheOriginOnTheOtherKept",       &otherLeft,    -1000, 100, 0, {-1000, 100}},
        // Off the other by its foot, off the primary by its left: both axes by the primary.
        {"BelowTheOtherCentredOnThePrimary",    &otherLeft,    -1000, 900, 0, {360, 228}},
        {"FreshStartBelowThePanel",             &otherLeft,    0, 0, 0, {360, 228}},
        {"OneMonitorKeptWhereSaved",            &one,          100, 60, 0, {100, 60}},
        {"OneMonitorLeftUnder20CentresAcross",  &one,          10, 60, 0, {360, 60}},
        {"OneMonitorBelowItCentresDown",        &one,          100, 425, 0, {100, 199}},
        {"OneMonitorAtTheRightEdgeKept",        &one,          720, 424, 0, {720, 424}},
        // A 19-row menu bar above the content: centred with it, 32 + (768 − 376 − 19) / 2 = 218
        // for the bar, the content 19 lower at 237.
        {"FreshStartCentredWithTheMenuBar",     &otherLeft,    0, 0, 19,     {360, 237}},
        // 376 + 19 > 360: the bar starts at the area's top (24), the content at 24 + 19 = 43;
        // across (683 − 560) / 2 = 61.
        {"SmallScreenShowsTheMenuBar",          &small,        0, 0, 19,     {61, 43}},
        // A position saved on a monitor is kept as it was, bar or no bar.
        {"SavedPositionKeptWithABar",           &primaryRight, 1500, 200, 19, {1500, 200}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(mainwindow::PlaceOnMonitors(c.left, c.top, 560, 376, c.bar, *c.monitors),
                  c.expected);
    }
}

platform::DateTime Day(int y, int m, int d) {
    return platform::DateTime{y, m, d, 12, 0, 0};
}

TEST(SettingsRules, LastCheckDate) {
    struct Case {
        const char* rule;
        const char* text;
        platform::DateTime today;
        platform::DateTime expected;
    };
    const Case cases[] = {
        {"DotsAreAMonthBack", "12.05.2013", Day(2026, 12, 11), Day(2026, 11, 11)},
        {"JanuaryGoesToDecember", "1.1", Day(2026, 1, 5), Day(2025, 12, 5)},
        // 31 March back a month: February 2026 has 28 days, no 31 February.
        {"DayTheMonthBeforeLacksIsItsLast", "3.3", Day(2026, 3, 31), Day(2026, 2, 28)},
        {"SqlDate", "2026-03-04", Day(2026, 12, 11), Day(2026, 3, 4)},
        {"NoRealDateIsToday", "2026-02-30", Day(2026, 12, 11), Day(2026, 12, 11)},
        {"GarbageIsToday", "garbage", Day(2026, 12, 11), Day(2026, 12, 11)},
        {"EmptyIsToday", "", Day(2026, 12, 11), Day(2026, 12, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        const platform::DateTime d = INI_Read_Write::LastCheckDate(c.text, c.today);
        EXPECT_EQ(d.SQLDate(), c.expected.SQLDate());
    }
}

TEST(SettingsRules, UpdateSchedule) {
    struct Case {
        const char* rule;
        platform::DateTime last, today;
        bool later, due;
    };
    const Case cases[] = {
        {"LaterNotOnThe2nd", Day(2026, 5, 1), Day(2026, 5, 2), true, false},
        {"LaterNotOnThe4th", Day(2026, 5, 1), Day(2026, 5, 4), true, false},  // 1 + 3 = 4
        {"LaterFromThe5th", Day(2026, 5, 1), Day(2026, 5, 5), true, true},
        {"LaterAnyDayOfALaterMonth", Day(2026, 5, 30), Day(2026, 6, 1), true, true},
        {"OncePerDay", Day(2026, 5, 1), Day(2026, 5, 1), false, false},
        {"NextDay", Day(2026, 5, 1), Day(2026, 5, 2), false, true},
        {"EarlierDateToo", Day(2026, 5, 9), Day(2026, 5, 2), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(mainwindow::UpdateCheckDue(c.last, c.today, c.later), c.due);
    }
}

}  // namespace
