// The world over real files: mission loading, the map offset of a wide
// background, the grid and its mask, extra places, the co-op sides, the
// lookups and their edge cases.

#include "src/StateFixture.h"


#include "game/world/cMissionManager.h"
#include "game/world/cPath.h"
#include "game/world/cSeparator.h"

#include <memory>
#include <string>

namespace {

using Engine::cVector2;
using state_test::StateFixture;

// The cell size of 64 gives the tests their grid: 1024 x 768 makes 16 columns by 12 rows. World
// 200 has no title on purpose, as the lookup test expects the warning for it.
const char* const kWorldsWithCells =
    "<worlds_info game_over_color=\"808080\" cooperation_bonus=\"1.5\" our_cell_color=\"96ff96\">"
    "<cell cell_size=\"64\" rect=\"0,0,66,66\" frames=\"3\"/>"
    "<worlds>"
    "<world world_number=\"100\" path=\"game/w100.xml\" units_path=\"game/u100.xml\"><title string=\"A\"/></world>"
    "<world world_number=\"200\" path=\"game/w200.xml\" units_path=\"game/u200.xml\"/>"
    "</worlds></worlds_info>";

// One mission whose background element carries the given attributes and children.
std::string missionFile(const std::string& background, const std::string& missionAttributes = "")
{
    return "<missions missions_to_open_next_world=\"3\"><mission lives=\"20\" money_start=\"300\" "
           "money_start_2=\"120\" money_finish=\"150,100,50\" " + missionAttributes + ">" + background +
           "<mission_icon rect=\"0,0,16,16\" need_show_index=\"1\" button_anchor=\"4\" next_mission_marker=\"spark\" "
           "icons_padding=\"3,4\"/></mission></missions>";
}

// Path 7 has enough points to be sampled, path 8 with its two points has not. The ids differ from
// the positions in the list, so a lookup by index instead of by id would fail.
const char* const kPathes =
    "<pathes><path id=\"7\" base_index=\"1\"><p point=\"-50,100\"/><p point=\"200,100\"/><p point=\"400,300\"/>"
    "</path><path id=\"8\"><p point=\"0,0\"/><p point=\"10,10\"/></path></pathes>";

class WorldTest : public StateFixture {
protected:
    // Runs once per test object, not on the SetUp() calls that the loops make by hand. A test that
    // needs another world list overwrites this file before it makes the state.
    WorldTest() { folders.writeDocumentsFile("game/worlds.xml", kWorldsWithCells); }

    // Has to be called before load(), so that the width is on disk when the mission's offset is
    // worked out.
    void constantsWidth(int width)
    {
        folders.writeDocumentsFile("sys/constants.xml", "<constants><graphics width=\"" + std::to_string(width) +
                                                            "\" height=\"768\"/></constants>");
    }

    // The world of index 0 with mission 0 of that file loaded.
    cWorld& load(const std::string& missions, int coopSide = 2, int gameMode = 0)
    {
        // The path is the one the world list gives for world 100, which is index 0; a different
        // name here would leave the mission unread.
        folders.writeDocumentsFile("game/w100.xml", missions);
        cGameState& state = makeState();
        // Side and mode are set before the mission loads, because loading derives the start money
        // and the owner of the cells from them.
        state.m_coopSide = coopSide;
        state.m_gameMode = gameMode;
        // The assignment constructs the new world before it frees an older one, and a dying world
        // empties the shared icon list. That is why the loops reset m_world before they load
        // again.
        m_world = std::make_unique<cWorld>();
        // EXPECT is used because the fatal ASSERT macros need a function that returns void. The
        // returned reference is good only until m_world is reset or loaded again.
        EXPECT_TRUE(m_world->setWorld(0, false));
        EXPECT_TRUE(m_world->loadMission(0));
        return *m_world;
    }

    void TearDown() override
    {
        // The world goes first, so that it never outlives what the base fixture takes down.
        // Resetting an empty pointer does nothing, so the loops may already have released it.
        m_world.reset();
        StateFixture::TearDown();
    }

    std::unique_ptr<cWorld> m_world;
};

TEST_F(WorldTest, AWideBackgroundIsCentredOnTheFrameTheMissionIsAuthoredIn)
{
    struct sCase {
        int widthConstant;
        float offset;
        int columns;
        float originX;
    };
    // The offset is half of what the background exceeds the frame by: (1136 - 1024) / 2 = 56, and
    // 0 for a frame of 1136. In the second case 1136 / 64 = 17.75 is rounded up to 18 columns,
    // which cover 1152 units, so the grid starts at (1136 - 1152) / 2 = -8.
    for (const sCase& c : {sCase{1024, 56, 16, 56}, sCase{1136, 0, 18, -8}}) {
        SCOPED_TRACE(c.widthConstant);
        constantsWidth(c.widthConstant);
        cWorld& world = load(missionFile(std::string("<background rect=\"0,0,1136,768\" box_exploding_pos=\"900,400\">"
                                                     "<extra_tower_places><a position=\"100,50\"/></extra_tower_places>") +
                                         kPathes + "</background>"));
        EXPECT_FLOAT_EQ(world.getMapOffset().x, c.offset);
        EXPECT_FLOAT_EQ(world.getMapOffset().y, 0);
        EXPECT_EQ(world.getMapWidth(), 1136);
        EXPECT_EQ(world.getMapHeight(), 768);
        EXPECT_EQ(world.getColumnCount(), c.columns);
        EXPECT_EQ(world.getRowCount(), 12);
        EXPECT_FLOAT_EQ(world.getGridOrigin().x, c.originX);
        ASSERT_EQ(world.getExtraPlaces().size(), 1u);
        EXPECT_FLOAT_EQ(world.getExtraPlaces()[0].x, 100 + c.offset);
        // The argument is the id from the file, not a position in the list.
        cPath* path = world.getPath(7);
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->m_baseIndex, 1);
        // Entry 0 is the mirrored end, so the first authored point is entry 1. With an offset of
        // 56 it lies at -50 + 56 = 6, and the samples start there too.
        EXPECT_FLOAT_EQ(path->getBasePoints()[1].x, -50 + c.offset);   // after the added end point
        EXPECT_NEAR(path->getSamples().front().x, -50 + c.offset, 1e-3);
        // The explosion point is not moved.
        EXPECT_FLOAT_EQ(world.getMissionManager()->getExplosionPoint().x, 900);
        // A path of two points is kept without samples; an unknown id is an error.
        ASSERT_NE(world.getPath(8), nullptr);
        EXPECT_EQ(world.getPath(8)->getPointCount(), 0u);
        EXPECT_EQ(world.getPath(5), nullptr);
        EXPECT_TRUE(log.contains("(EE) Path id 5 not found."));
        m_world.reset();
        // Running the fixture's steps by hand gives the next case a fresh state. The loop ends on
        // SetUp(), so the TearDown() that the framework calls after the test still has its
        // partner.
        TearDown();
        SetUp();
    }
}

TEST_F(WorldTest, TheMaskFileCountsOnlyWhenItHasOneByteEveryCell)
{
    // One byte for each of the 16 * 12 = 192 cells, row by row: cell (3, 2) is byte 3 + 2 * 16 =
    // 35. The 9 in byte 0 shows that a value other than 1 also marks a place.
    std::string exact(16 * 12, '\0');
    exact[3 + 2 * 16] = 1;
    exact[0] = 9;
    struct sCase {
        std::string bytes;
        bool maskUsed;
    };
    // The second file is one byte short at 191 and the third one byte long at 193. Both are
    // ignored as a whole, and the grid's cells then count as places.
    for (const sCase& c : {sCase{exact, true}, sCase{exact.substr(1), false}, sCase{exact + '\1', false}}) {
        SCOPED_TRACE(c.bytes.size());
        folders.writeDocumentsFile("game/m.mask", c.bytes);
        cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\" mask=\"game/m.mask\">"
                                         "<extra_tower_places><a position=\"40,740\"/></extra_tower_places></background>"));
        // The mask keeps the size of the grid even when the file is refused, so a cell index stays
        // valid for it.
        ASSERT_EQ(world.getCellMask().size(), 192u);
        // Cell (3, 2) spans 192..256 x 128..192.
        EXPECT_TRUE(world.isTowerPlace(cVector2(200, 150)));
        EXPECT_TRUE(world.isTowerPlace(cVector2(10, 10)));
        // This is cell (9, 7), byte 121, which is zero in the exact file. It is a place only when
        // the file was not used, so this line tells the two outcomes apart.
        EXPECT_EQ(world.isTowerPlace(cVector2(600, 500)), !c.maskUsed);
        EXPECT_TRUE(world.isTowerPlace(cVector2(20, 730)));   // the extra place, within half a cell
        cVector2 snapped(200, 150);
        // A point on a marked cell moves to the centre of that cell: 192 + 32 = 224 and 128 + 32 =
        // 160.
        world.snapToPlace(snapped);
        EXPECT_FLOAT_EQ(snapped.x, 224);
        EXPECT_FLOAT_EQ(snapped.y, 160);
        // The extra place is 10 and 20 units away, within the half cell of 32, and wins over the
        // cell's own centre at (32, 736).
        snapped = cVector2(30, 760);
        world.snapToPlace(snapped);
        EXPECT_FLOAT_EQ(snapped.x, 40);
        EXPECT_FLOAT_EQ(snapped.y, 740);
        m_world.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(WorldTest, OffTheGridIsNoPlaceAndNotThePlayersSide)
{
    cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\"><extra_tower_places>"
                                     "<a position=\"500,500\"/></extra_tower_places></background>"),
                         0, 2);
    // The points sit just past the limits. Cutting -5 / 64 to a whole number gives column 0, and
    // column 16 of row 0 has the same index as cell (0, 1), so without a range check both would
    // pass for real cells.
    for (const cVector2& outside : {cVector2(-5, 10), cVector2(10, -1), cVector2(1024, 10), cVector2(3000, 3000)}) {
        SCOPED_TRACE(testing::Message() << outside.x << "," << outside.y);
        // Cleared for each point, so the message found at the end of the loop body comes from this
        // point's getCellIndex() call. That call must stay after the check that nothing was
        // logged.
        log.clear();
        // The place and side questions of an ordinary drag ask without the assertion.
        EXPECT_FALSE(world.isTowerPlace(outside));
        EXPECT_FALSE(world.isOwnSide(outside));
        EXPECT_FALSE(log.contains("Index not found.")) << log.text();
        EXPECT_EQ(world.getCellIndex(outside), -1);
        EXPECT_TRUE(log.contains("Index not found."));
    }
    // Cell (0, 0) itself is a place of the player's side (no separator: side index 0).
    EXPECT_EQ(world.getCellIndex(cVector2(1, 1)), 0);
    EXPECT_TRUE(world.isOwnSide(cVector2(1, 1)));
}

TEST_F(WorldTest, WithoutACellThereIsNoGridAndOnlyTheExtraPlacesArePlaces)
{
    // Replaces the list written by the constructor, and must do so before load() reads it.
    folders.writeDocumentsFile("game/worlds.xml", state_test::kWorlds);
    cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\"><extra_tower_places>"
                                     "<a position=\"500,500\"/></extra_tower_places></background>"));
    EXPECT_EQ(world.getCellSize(), 0);
    // A cell size of 0 has to give an empty grid and not a division by zero.
    EXPECT_EQ(world.getColumnCount(), 0);
    EXPECT_EQ(world.getRowCount(), 0);
    EXPECT_FALSE(world.isTowerPlace(cVector2(100, 100)));
    // Half of no cell: the extra place itself only matches nothing either way.
    cVector2 point(100, 100);
    // With no cell to centre on and no extra place near, the point stays where it is.
    world.snapToPlace(point);
    EXPECT_FLOAT_EQ(point.x, 100);
}

TEST_F(WorldTest, TheObsoletePlaceStandsInWhenThereAreNoExtraPlaces)
{
    struct sCase {
        const char* attributes;
        cVector2 place;
    };
    // The old attribute is moved by the map offset like an ordinary extra place: 300 + 56 = 356.
    // Without the attribute the place is (0,0) before the move, hence (56, 0), so the list still
    // gets one entry.
    for (const sCase& c : {sCase{"tower_place_on_box=\"300,200\"", {356, 200}}, sCase{"", {56, 0}}}) {
        SCOPED_TRACE(c.attributes);
        cWorld& world = load(missionFile(std::string("<background rect=\"0,0,1136,768\" ") + c.attributes + "/>"));
        EXPECT_TRUE(log.contains("(WW) Obsolete attribute, see task #10948 for details!"));
        ASSERT_EQ(world.getExtraPlaces().size(), 1u);
        EXPECT_FLOAT_EQ(world.getExtraPlaces()[0].x, c.place.x);
        EXPECT_FLOAT_EQ(world.getExtraPlaces()[0].y, c.place.y);
        m_world.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(WorldTest, TheSecondCoopSideStartsWithTheOtherMoney)
{
    struct sCase {
        int coopSide;
        int own;
        int partner;
    };
    // The file holds 300 and 120. Only side 1 swaps them; side 2 reads them as side 0 does.
    for (const sCase& c : {sCase{0, 300, 120}, sCase{1, 120, 300}, sCase{2, 300, 120}}) {
        SCOPED_TRACE(c.coopSide);
        cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\"/>"), c.coopSide);
        EXPECT_EQ(world.getStartMoney(false), c.own);
        EXPECT_EQ(world.getStartMoney(true), c.partner);
        // Loading a mission also has to carry the amounts into the game state, for the player and
        // for the partner.
        EXPECT_EQ(cApp::m_gameState->getMoney(false), c.own);
        EXPECT_EQ(cApp::m_gameState->getMoney(true), c.partner);
        EXPECT_EQ(cApp::m_gameState->getLives(), 20);
        // The starting lives are stored under a key of their own as well, apart from the current
        // count.
        EXPECT_EQ(cGameState::getInt("mission_lives_start", 0), 20);
        EXPECT_EQ(world.getFinishMoney()[1], 100);
        EXPECT_EQ(world.getMissionsToOpenNextWorld(), 3);
        m_world.reset();
        TearDown();
        SetUp();
    }
}

// Lives and start money out of their ranges are refused with one line naming
// the file, the element and the attribute; the mission keeps the default.
TEST_F(WorldTest, LivesAndStartMoneyOutOfRangeAreRefusedByName)
{
    struct sCase {
        const char* attributes;
        const char* refused;   // fragment of the one refusal line; null: none
        int lives;
        int money;
    };
    // The last two rows stand on either side of the integer limit 2147483647: 2147483648 is
    // refused, 2147483600 is kept to the unit. A detour through float would round the latter up to
    // 2147483648. A refused attribute leaves the other one as written.
    const sCase cases[] = {
        {"lives=\"12\" money_start=\"300\"", nullptr, 12, 300},
        {"lives=\"abc\" money_start=\"300\"", "<mission> lives=\"abc\" refused", cWorld::kDefaultLives, 300},
        {"lives=\"0\" money_start=\"300\"", "<mission> lives=\"0\" refused", cWorld::kDefaultLives, 300},
        {"lives=\"-1\" money_start=\"300\"", "<mission> lives=\"-1\" refused", cWorld::kDefaultLives, 300},
        {"money_start=\"300\"", "<mission> lives=\"\" refused (absent)", cWorld::kDefaultLives, 300},
        {"lives=\"5\" money_start=\"-100\"", "<mission> money_start=\"-100\" refused", 5, 0},
        {"lives=\"5\" money_start=\"2147483648\"", "<mission> money_start=\"2147483648\" refused", 5, 0},
        {"lives=\"5\" money_start=\"2147483600\"", nullptr, 5, 2147483600},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        // A capture for each case starts the counts at zero, so refusals of earlier rows do not
        // add up.
        LogCapture capture;
        load(std::string("<missions><mission ") + c.attributes + "><background rect=\"0,0,1024,768\"/></mission></missions>");
        EXPECT_EQ(cApp::m_gameState->getLives(), c.lives);
        EXPECT_EQ(cGameState::getInt("mission_lives_start", 0), c.lives);
        EXPECT_EQ(cApp::m_gameState->getMoney(false), c.money);
        if (c.refused) {
            // Finds the exact line with the file, element and attribute.
            EXPECT_EQ(capture.count(std::string("(WW) game/w100.xml: ") + c.refused), 1) << capture.text();
        }
        // Counts refusals of whatever kind, so an extra line for another attribute fails too.
        // These missions have no money_start_2, and its absence must not be reported as a refusal.
        EXPECT_EQ(capture.count("refused"), c.refused ? 1 : 0) << capture.text();
        m_world.reset();
        TearDown();
        SetUp();
    }
}

TEST_F(WorldTest, APlaceWhoseCornerLiesOnTheSeparatorEdgeBelongsToSideIndexOne)
{
    // Polygon after build: (512,-584) (512,-100) (512,384) (1200,384) (1888,384).
    cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\"><separator><a point=\"512,-100\"/>"
                                     "<a point=\"512,384\"/><a point=\"1200,384\"/></separator></background>"),
                         1, 2);
    ASSERT_NE(world.getSeparator(), nullptr);
    // Cells are stored row by row. In this test the value 1 marks the cells of this player and 2
    // those of the partner.
    const auto side = [&world](int column, int row) {
        return world.getCellSides()[static_cast<size_t>(column + row * world.getColumnCount())];
    };
    EXPECT_EQ(side(10, 6), 1);   // corner (640,384) on the edge: outside, index 1 = this player's
    EXPECT_EQ(side(10, 5), 2);   // corner (640,320) inside: index 0, the partner's
    EXPECT_EQ(side(2, 2), 1);
    // The top left corner decides for the whole cell. (650,390) falls in cell (10, 6) and
    // (650,330) in cell (10, 5), so the answers match the two sides checked above.
    EXPECT_TRUE(world.isOwnSide(cVector2(650, 390)));
    EXPECT_FALSE(world.isOwnSide(cVector2(650, 330)));
}

TEST_F(WorldTest, LookupsOfTheWorldListClampTheirIndex)
{
    cWorld& world = load(missionFile("<background rect=\"0,0,1024,768\"/>"));
    // The list has two worlds: index 9 is held at the last and -4 at the first.
    EXPECT_EQ(world.getUnitsPath(0), "game/u100.xml");
    EXPECT_EQ(world.getUnitsPath(9), "game/u200.xml");
    EXPECT_EQ(world.getUnitsPath(-4), "game/u100.xml");
    EXPECT_EQ(world.getNextWorldNumber(), 200);
    EXPECT_EQ(world.getMissionCountUncapped(), 1);
    // Mission indices are not clamped: with one mission, 1 and -1 both fail.
    EXPECT_FALSE(world.loadMission(1));
    EXPECT_FALSE(world.loadMission(-1));

    log.clear();
    // The call reports failure and still moves the selection to the last world, so a caller cannot
    // count on the former world remaining selected.
    EXPECT_FALSE(world.setWorld(7, false));
    EXPECT_TRUE(log.contains("World index 7 not found."));
    EXPECT_EQ(world.getWorldNumberSelected(), 200);   // clamped to the last world
    EXPECT_FALSE(world.loadMission(0));               // no mission file any more
    EXPECT_FALSE(world.setWorld(-1, false));

    EXPECT_TRUE(world.setWorld(1, false));
    EXPECT_TRUE(log.contains("(WW) World title not set."));
    // World 200 is the last in the list, and -1 stands for no next world.
    EXPECT_EQ(world.getNextWorldNumber(), -1);

    const auto icon = cWorld::getMissionIconConfig(0, 0);
    ASSERT_NE(icon->icon, nullptr);
    EXPECT_TRUE(icon->need_show_index);
    EXPECT_EQ(icon->button_anchor, 4u);
    EXPECT_EQ(icon->next_mission_marker, "spark");
    EXPECT_FLOAT_EQ(icon->icons_padding.y, 4);
    // A mission that does not exist still yields an object that can be read, with a null icon in
    // it.
    EXPECT_EQ(cWorld::getMissionIconConfig(0, 3)->icon, nullptr);
    EXPECT_EQ(cWorld::m_missionIcons.size(), 2u);
    m_world.reset();
    // The icon list belongs to the class and not to one world, so destroying the world has to
    // empty it or the next one would find old entries.
    EXPECT_TRUE(cWorld::m_missionIcons.empty());
}

TEST_F(WorldTest, AMissingWorldElementLeavesItsOwnEntryEmpty)
{
    // World 200 comes first in this file and yet fills entry 1, so elements are matched by number
    // and not by position. Entry 0 finds no element and keeps empty strings.
    folders.writeDocumentsFile("game/worlds.xml",
                               "<w><worlds><world world_number=\"200\" path=\"game/w200.xml\" units_path=\"u2\" "
                               "weather_name=\"snow\"/><x world_number=\"999\"/></worlds></w>");
    makeState();
    cWorld world;
    ASSERT_EQ(cWorld::getWorldCount(), 2);
    EXPECT_EQ(world.getUnitsPath(0), "");
    EXPECT_EQ(world.getUnitsPath(1), "u2");
    EXPECT_EQ(cWorld::getWeatherName(0), "");
    EXPECT_EQ(cWorld::getWeatherName(1), "snow");
}

TEST_F(WorldTest, TheNextWorldSkipsEveryThreeHundredAndFourHundredThatFollow)
{
    // The list in order is 100, 300, 400, 200, 300. From index 0 the next world is 200, past two
    // skipped entries; from index 3 only a 300 follows, so the search runs off the end and gives
    // -1.
    folders.writeDocumentsFile(
        "game/game_configs.xml",
        "<c><ios><Type-1><Full><w world_number=\"100\" mission_count=\"-1\"/><w world_number=\"300\" mission_count=\"-1\"/>"
        "<w world_number=\"400\" mission_count=\"-1\"/><w world_number=\"200\" mission_count=\"-1\"/>"
        "<w world_number=\"300\" mission_count=\"-1\"/></Full></Type-1></ios></c>");
    folders.writeDocumentsFile("game/worlds.xml",
                               "<w><worlds><a world_number=\"100\" path=\"game/w100.xml\"/><b world_number=\"300\"/>"
                               "<c world_number=\"400\"/><d world_number=\"200\" path=\"game/w100.xml\"/>"
                               "<e world_number=\"300\"/></worlds></w>");
    folders.writeDocumentsFile("game/w100.xml", missionFile("<background rect=\"0,0,1024,768\"/>"));
    // The files must be complete before the state and the world are made from them.
    makeState();
    cWorld world;
    ASSERT_EQ(cWorld::getWorldCount(), 5);
    world.setWorld(0, false);
    EXPECT_EQ(world.getNextWorldNumber(), 200);
    world.setWorld(3, false);
    EXPECT_EQ(world.getNextWorldNumber(), -1);
    // Worlds 100 and 200 share one file with a single mission, which counts once for each; the
    // three entries without a path add nothing.
    EXPECT_EQ(cWorld::getTotalMissionCount(), 2);
}

} // namespace
