// Mission files come from the writable folder too: the bytes become world
// 100's mission file, which the running level's world reads again (the
// world, its waves and its mission manager with the bases and objects);
// the level then plays a few frames with the first wave started and draws one.

#include "LevelFuzz.h"

#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"

#include <cstdint>
#include <cstdlib>

namespace {

const char* const kMissionFile = "game/missions/world_100.xml";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::level().start("fuzz-mission", {kMissionFile}, true);
    if (!fuzz::level().game())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::cLevelFuzz& level = fuzz::level();
    cGame* game = level.game();
    level.write(kMissionFile, data, size);
    // The units hold the old mission's paths: they go first.
    game->getEnemyManager()->clear();
    cWorld* world = game->getWorld();
    if (world->setWorld(0, true) && world->loadMission(0)) {
        (void)game->startWave(0);
        level.stepAndDraw();
        (void)world->getTotalMissionCount();
        (void)world->getMissionIconConfig(0, 0);
        cWorld::clearMissionIconConfigs();
    }
    game->getEnemyManager()->clear();
    return 0;
}
