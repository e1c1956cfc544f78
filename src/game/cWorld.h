#pragma once
// The worlds of the game. For now the program-wide world tables that menus,
// the game state and the effects read without a level: the world number of
// each world index, the holiday number (seasonal variants of effects) and the
// weather name of each world.

#include <cstdint>
#include <string>
#include <vector>

class cGameState;
namespace Engine {
class iXML;
}

class cWorld {
public:
    static constexpr const char* kWorldsFile = "game/worlds.xml";

    // Builds the tables from "game/worlds.xml" and the game configuration:
    // as many worlds as both name, world numbers from the configuration.
    // Does nothing without the file or its "worlds" element.
    static void loadWorldsInfo(const cGameState* state);
    // The child of "worlds" whose "world_number" is that of the index (an
    // index past the end takes the last world); null when none matches.
    static const Engine::iXML* getWorldXml(const Engine::iXML* document, const int& index);
    // The number of that index (past the end: the last one); 0 without worlds.
    static uint32_t getWorldNumber(const int& index);
    // The first index with that number; -1 when none.
    static int getWorldIndex(const uint32_t& number);
    // The "holiday_world" number of that world; an index past the last world
    // gives the last world's value; 0 without worlds.
    static int getHolidayWorld(int index);
    // Empty past the end.
    static std::string getWeatherName(int index);
    static int getWorldCount() { return m_worldCount; }

    static int m_worldCount;
    // One entry per configured world, in world order.
    static std::vector<uint32_t> m_worldNumbers;
    static std::vector<int> m_holidayWorlds;
    static std::vector<std::string> m_weatherNames;
};
