// Units files come from the writable folder too: the bytes become world
// 100's units file ("game/units_100.xml"), the level loads over it, one unit
// of every type enters the first path, and the level plays a few frames
// (units move, fire and die) and draws one.

#include "LevelFuzz.h"

#include "game/towers/cTowersHierarchy.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"

#include <cstdint>

namespace {

const char* const kUnitsFile = "game/units_100.xml";

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::level().start("fuzz-units-file", {kUnitsFile}, false);
    cApp::m_towersHierarchy = new cTowersHierarchy(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::cLevelFuzz& level = fuzz::level();
    level.write(kUnitsFile, data, size);
    if (level.restartLevel()) {
        cGame& game = *level.game();
        const cPath* path = game.getWorld()->getPaths().empty() ? nullptr : game.getWorld()->getPaths()[0].get();
        const int pathId = path ? path->m_id : 0;
        for (int type = 0; type < 12; ++type)
            if (cEnemyBase* unit = game.getEnemyManager()->spawn(type, 0xFFFFFFFFu, pathId, 0))
                unit->explode(type % 2 ? 1.0f : 1e9f, type % 3, 0);
        level.stepAndDraw();
    }
    return 0;
}
