// The map screen through the whole program: from the main menu over the
// world row and a world's missions into a level (tests/scripts/
// map_to_level.script), and the promo comics of the comics world
// (tests/scripts/map_comics.script).

#include "MapShots.h"
#include "src/ProgramRun.h"

#include "Platform.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "logic/cConstants.h"
#include "support/ProfileMaps.h"

namespace {

using namespace program_test;

using namespace map_shots;

// tools/menuart/comicsart.py: the sky in the middle of each comics page.
const int kComics[] = {0x78beeb, 0xf09646, 0x283c82};

class MapProgramTest : public ProgramTest {};

TEST_F(MapProgramTest, FromTheMainMenuOverTheMapIntoTheLevel)
{
    writeProfileAfterFirstRun({{"world_100_mission_0_state", 4},
                  {"world_100_mission_1_state", 3},
                  {"world_100_mission_2_state", 2},
                  {"world_100_mission_3_state", 1},
                  {"world_100_stars", 12}});
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("map_to_level.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {" --- Precaching resources for mode: 2", "map_to_level_worlds.png",
                              "map_to_level_missions.png", " --- Precaching resources for mode: 3",
                              "map_to_level_level.png"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_TRUE(inOrder(report, {"\"event\":\"tap_play_in_mainmenu\"", "\"event\":\"tap_world\"", "\"page\":\"0\"",
                                 "\"event\":\"tap_world\"", "\"index\":\"0\",\"mission\":\"0\""}));

    std::vector<uint8_t> worlds, missions, level;
    readShot("map_to_level_worlds.png", worlds);
    readShot("map_to_level_missions.png", missions);
    readShot("map_to_level_level.png", level);
    ASSERT_FALSE(HasFatalFailure());
    // World 100's icon (its grass at the centre) on the left of the first
    // page, its stars text "12/..." in yellow under it.
    EXPECT_TRUE(nearRgb(pixelAt(worlds, 1024, 112, 384), 0x568c3a, 6));
    EXPECT_GT(countNear(worlds, 1024, 60, 440, 165, 480, 0xffe08a, 30), 30);

    // Each button mostly in its state colour (its 80 x 80 face less the
    // number and, on the fourth, the marker's glints).
    const int colours[] = {kGold, kSilver, kBronze, kOpen, kLocked};
    for (int m = 0; m < 5; ++m) {
        const int x = missionX(m), y = missionY(m);
        EXPECT_GT(countNear(missions, 1024, x - 40, y - 40, x + 40, y + 40, colours[m], 6), 2000) << m;
    }
    // The marker's glints (orange, lighter over the blue) on the fourth
    // button's face: reddish pixels that are not the white of its number;
    // none on a locked face.
    auto glints = [&](int cx, int cy) {
        int count = 0;
        for (int y = cy - 40; y < cy + 40; ++y)
            for (int x = cx - 40; x < cx + 40; ++x) {
                const int p = pixelAt(missions, 1024, x, y);
                if ((p >> 16) >= 150 && !nearRgb(p, 0xffffff, 30))
                    ++count;
            }
        return count;
    };
    EXPECT_GT(glints(812, 214), 10);
    EXPECT_EQ(glints(212, 384), 0);
    EXPECT_EQ(glints(612, 384), 0);
    // The level shows its map, no longer the mission grid.
    EXPECT_LT(countNear(level, 1024, 164, 166, 260, 262, kGold, 6), 100);
}

TEST_F(MapProgramTest, TheComicsWorldPlaysTheComicsAndOpensThePage)
{
    dailyPackCollected();
    Program program(scriptedRunArgs("map_comics.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    EXPECT_TRUE(inOrder(log, {"map_comics_0.png", "map_comics_1.png", "map_comics_2.png",
                              "(II) openURL: https://example.com/brickguard/comics", "map_comics_closed.png"}));
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    for (int i = 0; i < 3; ++i) {
        std::vector<uint8_t> shot;
        readShot("map_comics_" + std::to_string(i) + ".png", shot);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(nearRgb(pixelAt(shot, 1024, 512, 300), kComics[i], 6)) << i;
    }
    // Closed: the map again.
    std::vector<uint8_t> closed;
    readShot("map_comics_closed.png", closed);
    EXPECT_FALSE(nearRgb(pixelAt(closed, 1024, 512, 300), kComics[2], 30));
}

} // namespace
