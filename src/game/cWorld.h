#pragma once
// The worlds of the game. For now only the holiday number of each world,
// which selects seasonal variants of effects.

#include <vector>

class cWorld {
public:
    // The "holiday_world" number of that world; an index past the last world
    // gives the last world's value; 0 without worlds.
    static int getHolidayWorld(int index);

    // One entry per configured world, in world order.
    static std::vector<int> m_holidayWorlds;
};
