#include "game/cWorld.h"

#include <algorithm>

std::vector<int> cWorld::m_holidayWorlds;

int cWorld::getHolidayWorld(int index)
{
    if (m_holidayWorlds.empty())
        return 0;
    const int last = static_cast<int>(m_holidayWorlds.size()) - 1;
    return m_holidayWorlds[static_cast<size_t>(std::clamp(index, 0, last))];
}
