// The towers files come from the writable folder too. The first byte picks
// the file the rest becomes: the tower tree ("game/towers_hierarchy.xml"),
// its improvements, the towers' looks ("game/towers.xml"), the bullets or
// the tower bar; the others keep their packed copies. The tree is built
// again, the level loads over the files, a tower of every kind is built on a
// free place, and the level plays a few frames and draws one.

#include "LevelFuzz.h"

#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFiles = {
    "game/towers_hierarchy.xml", "game/towers_improvement.xml", "game/towers.xml",
    "game/bullets.xml",          "game/towers_bar.xml",
};

// A tower of that kind on the first free place of the map.
void buildOne(cGame& game, unsigned kind)
{
    const cNode* root = cApp::m_towersHierarchy ? cApp::m_towersHierarchy->getNode(kind) : nullptr;
    if (!root)
        return;
    const cWorld& world = *game.getWorld();
    cTowersManager& towers = *game.getTowersManager();
    for (const Engine::cVector2& place : world.getExtraPlaces()) {
        Engine::cVector2 p = place;
        world.snapToPlace(p);
        if (world.isTowerPlace(p) && towers.isPlaceFree(p, nullptr)) {
            towers.addTower(towers.createTower(static_cast<int>(kind), root, &p));
            return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::level().start("fuzz-towers-files", kFiles, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    fuzz::cLevelFuzz& level = fuzz::level();
    const std::string& name = kFiles[data[0] % kFiles.size()];
    level.write(name, data + 1, size - 1);
    delete cApp::m_towersHierarchy;
    cApp::m_towersHierarchy = new cTowersHierarchy(false);
    if (level.restartLevel()) {
        for (unsigned kind = 0; kind < 4; ++kind)
            buildOne(*level.game(), kind);
        level.stepAndDraw();
    }
    level.restore(name);
    return 0;
}
