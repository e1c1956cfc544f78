#pragma once
// The packed 32-bit date of player data:
// bits 0-5 minute, 6-10 hour, 11-15 day of month, 16-19 month (0-11), 20-31 year - 1900.

#include <cstdint>
#include <ctime>

namespace Engine {

uint32_t packDateTime(const std::tm& time);
// Every field not stored (seconds, weekday, ...) is 0; the day of the year is computed.
std::tm unpackDateTime(uint32_t packed);
uint32_t getPackedLocalTime();
// Day number of the date: 1 January 1900 is day 1.
int32_t countDaysOfDate(const std::tm& time);

} // namespace Engine
