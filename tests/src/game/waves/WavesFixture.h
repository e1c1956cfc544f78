#pragma once
// A level over a small mission file of the test's own (world 100, mission
// 0, in the documents folder, which the pack does not override) and a small
// units file: soldiers, trucks, fighters and the prize box.

#include "src/game/units/UnitsFixture.h"

#include "game/hud/cEntryPointMarkers.h"
#include "game/waves/cWave.h"
#include "game/world/cBox.h"
#include "game/world/cMissionManager.h"
#include "game/world/cWorld.h"

#include <string>
#include <vector>

namespace waves_test {

using units_test::unit;
using units_test::unitsFile;

inline std::string fixtureUnits()
{
    return unitsFile(unit("soldier", 0, "kind=\"0\" speed=\"10\" health=\"10\" health_delta=\"0,-20\"") +
                     unit("truck", 1, "kind=\"1\" speed=\"10\" health=\"10\"") +
                     unit("fighter", 6, "kind=\"2\" speed=\"10\" health=\"10\"") +
                     unit("prize_box", 9, "kind=\"1\" speed=\"10\" health=\"10\""));
}

// One base element at (x, y).
inline std::string base(int x, int y, int count = 3, float timeout = 0.25f)
{
    const std::string tex = "texture=\"game/maps/mission_objects.png\"";
    return "<base count=\"" + std::to_string(count) + "\" timeout=\"" + std::to_string(timeout) +
           "\" box_exploding_pos=\"" + std::to_string(x) + "," + std::to_string(y) + "\">"
           "<box " + tex + " rect=\"0,0,96,96\"/><cup " + tex + " rect=\"96,0,48,48\"/>"
           "<ruins " + tex + " rect=\"160,0,96,96\"/><overlay " + tex + " rect=\"256,0,96,96\"/>"
           "<burn_box><level threshold=\"0.5\" effect=\"burn_box_1\"/></burn_box></base>";
}

// A path of four points from start to the right edge.
inline std::string road(int id, int x, int y, int baseIndex = 0)
{
    const std::string p = [&] {
        std::string s;
        const int xs[4] = {x, x + 300, x + 600, 1000};
        for (int k = 0; k < 4; ++k)
            s += "<p point=\"" + std::to_string(xs[k]) + "," + std::to_string(y) + "\"/>";
        return s;
    }();
    return "<path id=\"" + std::to_string(id) + "\" base_index=\"" + std::to_string(baseIndex) + "\">" + p + "</path>";
}

inline std::string group(const std::string& enemy, const std::string& attributes)
{
    return "<e enemy_id=\"" + enemy + "\" " + attributes + "/>";
}

inline std::string wave(const std::vector<std::string>& groups)
{
    std::string xml = "<wave><enemies>";
    for (const std::string& g : groups)
        xml += g;
    return xml + "</enemies></wave>";
}

inline std::string mission(const std::string& paths, const std::string& bases, const std::vector<std::string>& waves,
                           int lives = 10)
{
    std::string xml = "<missions><mission lives=\"" + std::to_string(lives) +
                      "\" money_start=\"100\"><background texture=\"game/maps/world_100_0.png\" rect=\"0,0,512,384\" "
                      "sprite_size=\"1024,768\"><extra_tower_places><place position=\"960,300\"/></extra_tower_places>"
                      "<pathes>" + paths + "</pathes><bases>" + bases + "</bases></background><waves>";
    for (const std::string& w : waves)
        xml += w;
    return xml + "</waves></mission></missions>";
}

class WavesLevel : public units_test::UnitsLevel {
protected:
    // The level over that mission file; answers its mission manager.
    cMissionManager& startMission(const std::string& missionXml, const std::string& units = fixtureUnits())
    {
        folders.writeDocumentsFile("game/missions/world_100.xml", missionXml);
        makeState(units);
        startLevel();
        return *game->getWorld()->getMissionManager();
    }

    // Ends the level and its services, keeping the folders, for the next
    // case of a table.
    void stopLevel()
    {
        game.reset();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        gameSounds.reset();
        engineSounds.reset();
        level_test::releaseLevelServices(files, resources, constants, graphics);
        cEnemyManager::s_prizeFlag = false;
    }

    cMissionManager& missions() { return *game->getWorld()->getMissionManager(); }
    cEntryPointMarkers& markers() { return *game->getEntryMarkers(); }

    bool markerShown(int pathId)
    {
        const auto& all = markers().getMarkers();
        const auto found = all.find(pathId);
        return found != all.end() && found->second;
    }
};

} // namespace waves_test
