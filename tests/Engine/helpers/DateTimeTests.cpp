/*
 * Tests the 32-bit packed date helpers by packing std::tm values, unpacking them and counting
 * days. Expected values are worked out by hand, so a changed bit layout or leap year rule fails
 * here. Months count from 0 and years from 1900, as in std::tm. The last test also replaces the TZ
 * variable and the wall clock source, and must put both back for the tests after it.
 */
#include "DateTime.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <cstdint>
#include <ctime>

namespace {

// Takes the full year but a month counted from 0, so makeDate(2012, 1, 29) is 29 February 2012.
std::tm makeDate(int year, int month, int day, int hour = 0, int minute = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return t;
}

} // namespace

TEST(PackedDate, PackAndUnpack)
{
    std::tm t = makeDate(2012, 1, 29, 14, 5);
    // Seconds, weekday and daylight flag have no place in the packed word; they are nonzero here
    // so that the zeros after unpacking prove it.
    t.tm_sec = 42;
    t.tm_wday = 3;
    t.tm_isdst = 1;
    const uint32_t packed = Engine::packDateTime(t);
    EXPECT_EQ(packed & 0x3F, 5u);
    EXPECT_EQ((packed >> 6) & 0x1F, 14u);
    EXPECT_EQ((packed >> 11) & 0x1F, 29u);
    EXPECT_EQ((packed >> 16) & 0x0F, 1u);
    EXPECT_EQ(packed >> 20, 112u);

    const std::tm back = Engine::unpackDateTime(packed);
    EXPECT_EQ(back.tm_min, 5);
    EXPECT_EQ(back.tm_hour, 14);
    EXPECT_EQ(back.tm_mday, 29);
    EXPECT_EQ(back.tm_mon, 1);
    EXPECT_EQ(back.tm_year, 112);
    // The day of the year is derived on unpacking: 31 days of January plus 29, counted from 0,
    // gives 59.
    EXPECT_EQ(back.tm_yday, 59);
    EXPECT_EQ(back.tm_sec, 0);
    EXPECT_EQ(back.tm_wday, 0);
    EXPECT_EQ(back.tm_isdst, 0);
    EXPECT_EQ(Engine::packDateTime(back), packed);
}

TEST(PackedDate, DayOfYear)
{
    const struct { int year, month, day, yday; } cases[] = {
        {2012, 0, 1, 0}, {2012, 2, 1, 60}, {2013, 2, 1, 59}, {2012, 11, 31, 365}, {2013, 11, 31, 364},
        {2000, 2, 1, 60}, {1900, 2, 1, 60},   // every fourth year offset has 29 February
    };
    for (const auto& c : cases) {
        const std::tm t = Engine::unpackDateTime(Engine::packDateTime(makeDate(c.year, c.month, c.day)));
        EXPECT_EQ(t.tm_yday, c.yday) << c.year << '-' << c.month + 1 << '-' << c.day;
    }
}

TEST(PackedDate, OutOfRangeMonthFromStoredData)
{
    // The month field can hold 12 to 15 in damaged data; all twelve months count then.
    const uint32_t packed = (15u << 16) | (1u << 11) | (113u << 20);
    // Year offset 113 is no leap year, so twelve full months give 365 and day 1 adds nothing to
    // the zero-based count.
    const std::tm t = Engine::unpackDateTime(packed);
    EXPECT_EQ(t.tm_mon, 15);
    EXPECT_EQ(t.tm_yday, 365);
}

TEST(PackedDate, CountDays)
{
    EXPECT_EQ(Engine::countDaysOfDate(makeDate(1900, 0, 1)), 1);
    // 100 years of 365 days, 25 leap days from 1900 to 1996 and the day itself make 36526.
    EXPECT_EQ(Engine::countDaysOfDate(makeDate(2000, 0, 1)), 36526);
    EXPECT_EQ(Engine::countDaysOfDate(makeDate(1901, 0, 1)), 367);

    // Consecutive days are consecutive numbers across month and year ends.
    const struct { std::tm a, b; } steps[] = {
        {makeDate(2012, 1, 28), makeDate(2012, 1, 29)},
        {makeDate(2012, 1, 29), makeDate(2012, 2, 1)},
        {makeDate(2013, 1, 28), makeDate(2013, 2, 1)},
        {makeDate(2013, 11, 31), makeDate(2014, 0, 1)},
        {makeDate(2012, 3, 30), makeDate(2012, 4, 1)},
    };
    for (const auto& s : steps)
        EXPECT_EQ(Engine::countDaysOfDate(s.b) - Engine::countDaysOfDate(s.a), 1)
            << s.b.tm_year + 1900 << '-' << s.b.tm_mon + 1 << '-' << s.b.tm_mday;
}

TEST(PackedDate, LocalTimeNow)
{
    // The minute may turn during the call, so the result may match the reading before or after it.
    const std::time_t before = std::time(nullptr);
    const uint32_t packed = Engine::getPackedLocalTime();
    const std::time_t after = std::time(nullptr);

    std::tm a{}, b{};
    localtime_r(&before, &a);
    localtime_r(&after, &b);
    const uint32_t lo = Engine::packDateTime(a);
    const uint32_t hi = Engine::packDateTime(b);
    EXPECT_TRUE(packed == lo || packed == hi) << std::hex << packed;
}

TEST(PackedDate, LocalTimeOfAnInjectedWallClock)
{
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv; from here on old
    // is just tested for null.
    const std::string saved = old ? old : "";
    setenv("TZ", "UTC", 1);
    tzset();
    // 2014-03-07 09:41:30 UTC.
    Platform::setWallClockSource([] { return 1394185290LL * 1000000 + 250000; });
    const std::tm now = Platform::getLocalWallTime();
    const uint32_t packed = Engine::getPackedLocalTime();
    Platform::setWallClockSource(nullptr);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
    EXPECT_EQ(now.tm_year, 114);
    EXPECT_EQ(now.tm_mon, 2);
    EXPECT_EQ(now.tm_mday, 7);
    EXPECT_EQ(now.tm_hour, 9);
    EXPECT_EQ(now.tm_min, 41);
    EXPECT_EQ(now.tm_sec, 30);
    const std::tm unpacked = Engine::unpackDateTime(packed);
    EXPECT_EQ(unpacked.tm_year, 114);
    EXPECT_EQ(unpacked.tm_mon, 2);
    EXPECT_EQ(unpacked.tm_mday, 7);
    EXPECT_EQ(unpacked.tm_hour, 9);
    EXPECT_EQ(unpacked.tm_min, 41);
}
