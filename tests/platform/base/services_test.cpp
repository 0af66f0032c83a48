/*
 * Checks that the version numbers and build date come from the build, and that a DateTime's short
 * date and long time follow whatever QLocale default is set when they are formed. The date cases
 * run once per table row and are named by each row's name field.
 */
#include "platform/base/clock.h"
#include "platform/base/version.h"

#include <gtest/gtest.h>

#include <QLocale>

using namespace platform;

TEST(VersionTest, ComesFromTheProjectVersion) {
    // project(malvoren VERSION 0.1.0)
    EXPECT_EQ(MajorVersion(), 0);
    EXPECT_EQ(MinorVersion(), 1);
    EXPECT_EQ(BugVersion(), 0);
    const DateTime built = BuildDate();
    EXPECT_GE(built.year, 2026);
    EXPECT_GE(built.month, 1);
    EXPECT_LE(built.month, 12);
    EXPECT_GE(built.day, 1);
    EXPECT_LE(built.day, 31);
    EXPECT_LE(built.hour, 23);
    EXPECT_LE(built.second, 60);
}

struct DateFormCase {
    const char* name;
    QLocale locale;
    DateTime when;
    const char* shortDate;
    const char* longTime;
};

class DateFormTest : public ::testing::TestWithParam<DateFormCase> {};

TEST_P(DateFormTest, FollowTheDefaultLocaleWithoutAZone) {
    // The previous default is restored at the end; EXPECT_EQ does not return on failure, so the
    // restore still runs and later tests see the old locale.
    const QLocale before;
    QLocale::setDefault(GetParam().locale);
    EXPECT_EQ(GetParam().when.ShortDate(), GetParam().shortDate);
    EXPECT_EQ(GetParam().when.LongTime(), GetParam().longTime);
    QLocale::setDefault(before);
}

// One time renders as a 24-hour "08:05:09" in the C locale, and 20:05:09 renders as "8:05:09 PM"
// in US English.
const DateFormCase kDateForms[] = {
    // clang-format off
    {"CLocale",          QLocale::c(),                                  {2026, 12, 1, 8, 5, 9},   "1 Dec 2026", "08:05:09"},
    {"AmericanEnglish",  QLocale(QLocale::English, QLocale::UnitedStates), {2026, 12, 1, 20, 5, 9}, "12/1/26",    "8:05:09 PM"},
    // clang-format on
};
// gtest takes the returned string as the test's name, so each name must be letters, digits or
// underscores only.
INSTANTIATE_TEST_SUITE_P(Clock, DateFormTest, ::testing::ValuesIn(kDateForms),
                         [](const auto& info) { return std::string(info.param.name); });
