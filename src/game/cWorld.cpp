/*
 * Keeps the tables of the worlds, indexed by world index, and answers lookups in them.
 * loadWorldsInfo has to run first: it gives the three tables one size, fills the world numbers
 * from the configuration, and then finds each world's XML element by that number to read the other
 * two values. Before that the lookups answer 0, -1, null or an empty string.
 */
#include "game/cWorld.h"

#include "Conversions.h"
#include "cGameConfig.h"
#include "cGameState.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <algorithm>

int cWorld::m_worldCount = 0;
std::vector<uint32_t> cWorld::m_worldNumbers;
std::vector<int> cWorld::m_holidayWorlds;
std::vector<std::string> cWorld::m_weatherNames;

void cWorld::loadWorldsInfo(const cGameState* state)
{
    const cXmlHolder document{Engine::cString(kWorldsFile)};
    const Engine::iXML* worlds = childOf(document.get(), "worlds");
    if (!worlds)
        return;
    const int configured = state ? state->getWorldCount() : 0;
    // The smaller count wins: 6 elements and 4 configured worlds give 4. Without a state the count
    // is 0 and the tables end up empty.
    m_worldCount = std::min(static_cast<int>(worlds->getChildCount()), configured);
    const size_t count = static_cast<size_t>(m_worldCount);
    m_holidayWorlds.assign(count, 0);
    m_worldNumbers.assign(count, 0);
    // The weather names are one per world index of this load.
    m_weatherNames.assign(count, std::string());
    const cGameConfig* config = cGameConfig::m_this;
    // This must come before the loop below, since getWorldXml matches elements by these numbers.
    for (size_t i = 0; i < count; ++i)
        m_worldNumbers[i] = config ? config->getWorldNumber(static_cast<uint32_t>(i)) : 0;
    for (int j = 0; j < m_worldCount; ++j) {
        const Engine::iXML* element = getWorldXml(document.get(), j);
        // A world without an element keeps the 0 and the empty name assigned above.
        if (!element)
            continue;
        unsigned int holiday = 0;
        holiday << element->getAttribute("holiday_world");
        m_holidayWorlds[static_cast<size_t>(j)] = static_cast<int>(holiday);
        Engine::cString weather;
        weather << element->getAttribute("weather_name");
        m_weatherNames[static_cast<size_t>(j)] = weather;
    }
}

const Engine::iXML* cWorld::getWorldXml(const Engine::iXML* document, const int& index)
{
    const Engine::iXML* worlds = childOf(document, "worlds");
    if (!worlds || m_worldNumbers.empty())
        return nullptr;
    const uint32_t number = getWorldNumber(index);
    // The loop has no bound of its own; getChild ends it by answering false after the last child.
    for (size_t i = 0;; ++i) {
        Engine::iXML* element = nullptr;
        if (!worlds->getChild(i, element))
            return nullptr;
        unsigned int value = 0;
        value << element->getAttribute("world_number");
        if (value == number)
            return element;
    }
}

uint32_t cWorld::getWorldNumber(const int& index)
{
    if (m_worldNumbers.empty())
        return 0;
    const int last = static_cast<int>(m_worldNumbers.size()) - 1;
    // With 4 worlds, index 7 reads entry 3 and index -2 reads entry 0.
    return m_worldNumbers[static_cast<size_t>(std::clamp(index, 0, last))];
}

int cWorld::getWorldIndex(const uint32_t& number)
{
    const auto it = std::find(m_worldNumbers.begin(), m_worldNumbers.end(), number);
    return it == m_worldNumbers.end() ? -1 : static_cast<int>(it - m_worldNumbers.begin());
}

int cWorld::getHolidayWorld(int index)
{
    if (m_holidayWorlds.empty())
        return 0;
    const int last = static_cast<int>(m_holidayWorlds.size()) - 1;
    return m_holidayWorlds[static_cast<size_t>(std::clamp(index, 0, last))];
}

std::string cWorld::getWeatherName(int index)
{
    // There is no clamping here, unlike the two lookups above.
    if (index < 0 || static_cast<size_t>(index) >= m_weatherNames.size())
        return std::string();
    return m_weatherNames[static_cast<size_t>(index)];
}
