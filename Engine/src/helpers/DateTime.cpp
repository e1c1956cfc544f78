// The packed 32-bit date of player data.

#include "DateTime.h"

#include "Platform.h"

namespace Engine {

namespace {

// Days of the months before `month` (0-11) in year `yearsSince1900`;
// February has 29 days when the year offset is a multiple of 4.
int32_t daysBeforeMonth(int month, int yearsSince1900)
{
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int32_t days = 0;
    for (int m = 0; m < month && m < 12; ++m) {
        days += kDays[m];
        if (m == 1 && yearsSince1900 % 4 == 0)
            ++days;
    }
    return days;
}

} // namespace

uint32_t packDateTime(const std::tm& time)
{
    return static_cast<uint32_t>(time.tm_min)
        | static_cast<uint32_t>(time.tm_hour) << 6
        | static_cast<uint32_t>(time.tm_mday) << 11
        | static_cast<uint32_t>(time.tm_mon) << 16
        | static_cast<uint32_t>(time.tm_year) << 20;
}

std::tm unpackDateTime(uint32_t packed)
{
    std::tm time{};
    time.tm_min = static_cast<int>(packed & 0x3F);
    time.tm_hour = static_cast<int>((packed >> 6) & 0x1F);
    time.tm_mday = static_cast<int>((packed >> 11) & 0x1F);
    time.tm_mon = static_cast<int>((packed >> 16) & 0x0F);
    time.tm_year = static_cast<int>((packed >> 20) & 0x0FFF);
    time.tm_yday = time.tm_mday - 1 + daysBeforeMonth(time.tm_mon, time.tm_year);
    return time;
}

uint32_t getPackedLocalTime()
{
    return packDateTime(Platform::getLocalWallTime());
}

int32_t countDaysOfDate(const std::tm& time)
{
    int32_t days = 0;
    for (int i = 0; i < time.tm_year; ++i)
        days += (i % 4 == 0) ? 366 : 365;
    return days + daysBeforeMonth(time.tm_mon, time.tm_year) + time.tm_mday;
}

} // namespace Engine
