// The world list and the edition's configuration come from the writable
// folder too. The first byte picks the file the rest becomes: "game/worlds.xml"
// or "game/game_configs.xml". A new game state reads them (the edition's
// worlds and the world tables), the level loads world index 0, mission 0
// over them, plays a few frames and draws one, and the menus' questions
// about every world are asked.

#include "LevelFuzz.h"

#include "game/world/cWorld.h"
#include "state/cGameConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFiles = {"game/worlds.xml", "game/game_configs.xml"};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::level().start("fuzz-worlds-file", kFiles, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::cLevelFuzz& level = fuzz::level();
    const std::string& name = kFiles[data[0] % kFiles.size()];
    level.write(name, data + 1, size - 1);
    level.dropLevel();
    delete cApp::m_gameState;
    cApp::m_gameState = nullptr;
    delete cGameConfig::m_this;
    cWorld::m_weatherNames.clear();
    cApp::replaceGameState()->m_lastWorld = 0;
    for (int i = 0; i < cWorld::m_worldCount && i < 64; ++i) {
        (void)cWorld::getWorldNumber(i);
        (void)cWorld::getHolidayWorld(i);
        (void)cWorld::getWeatherName(i);
        (void)cWorld::getMissionIconConfig(i, 0);
    }
    (void)cWorld::getTotalMissionCount();
    cWorld::clearMissionIconConfigs();
    if (level.restartLevel())
        level.stepAndDraw();
    level.dropLevel();
    level.restore(name);
    return 0;
}
