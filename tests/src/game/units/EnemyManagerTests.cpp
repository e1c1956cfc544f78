// The enemy manager of a running level: the unit-type map, target choice,
// the deaths it handles (soldiers, prize boxes, the escort), arrivals at a
// base, the god hand, the engine sounds and the career count.

#include "UnitsFixture.h"

#include "game/towers/cNode.h"
#include "game/world/cBox.h"
#include "game/world/cMissionManager.h"
#include "game/world/cPanZoom.h"
#include "src/system/TouchScript.h"

#include "notifications/cNotification.h"

#include <algorithm>
#include <random>
#include <string>

namespace {

using namespace units_test;

// Speed 0 keeps the units where a test puts them, and health 10 is well below the 100 the tests
// pass to explode. The radius of 8 takes part in the reach cases below.
const std::string kTruck = unit("truck", 1, "kind=\"1\" speed=\"0\" self_radius=\"8\" health=\"10\"");
const std::string kSoldier = unit("soldier", 0, "kind=\"0\" speed=\"0\" health=\"10\"");

class EnemyManager : public UnitsLevel {};

TEST_F(EnemyManager, OnlyInternalIdsZeroToElevenEnterTheTypeMap)
{
    // Five bad ids stand beside two good ones: below the range, above it, not a number, and
    // missing altogether. A word must not be read as 0, or it would enter the map as a third type.
    start(unitsFile(kTruck + "<minus internal_id=\"-1\"/><twelve internal_id=\"12\"/><word internal_id=\"abc\"/>"
                             "<none/>" + unit("leader", 11, "kind=\"1\"")));
    const auto& types = cEnemyManager::unitTypes();
    EXPECT_EQ(types.size(), 2u);
    EXPECT_EQ(types.count(Engine::cString("truck")), 1u);
    EXPECT_EQ(types.count(Engine::cString("leader")), 1u);
    EXPECT_EQ(cEnemyManager::getUnitName(11), Engine::cString("leader"));
    EXPECT_EQ(cEnemyManager::getUnitName(-1), Engine::cString());
    EXPECT_EQ(enemies().getKind(1), 1u);
    // Ids outside the range get a null unit back, so a caller has to check what spawn returns.
    EXPECT_EQ(enemies().spawn(-1, 0, 0, 0), nullptr);
    EXPECT_EQ(enemies().spawn(12, 0, 0, 0), nullptr);
}

TEST_F(EnemyManager, AUnitsFileWithoutUnitsSectionIsLoggedAndHasNoTypes)
{
    cEnemyManager& manager = start("<units_file><troops/></units_file>");
    EXPECT_TRUE(log.contains("(EE) Units section not defined!")) << log.text();
    EXPECT_FALSE(manager.hasUnitsSection());
    // Without the section every id in the range is still a valid question: spawn answers null and
    // the kind reads 0.
    for (int type = 0; type < cEnemyBase::kTypeCount; ++type) {
        EXPECT_EQ(manager.spawn(type, 0, 0, 0), nullptr) << type;
        EXPECT_EQ(manager.getKind(type), 0u) << type;
    }
}

TEST_F(EnemyManager, TowerGunsTakeTheUnitNearestTheEndInReachTheEarlierOnATie)
{
    cEnemyManager& manager = start(unitsFile(kTruck + kSoldier));
    // Far apart on the path: no gun reaches two of them but the wide ones.
    cEnemyBase* behind = manager.spawn(1, 0, 0, 0);
    // The last argument of spawn is a place along the path counted in its points, so a larger
    // number is nearer the end. Both of these stand on one point and tie exactly.
    cEnemyBase* aheadA = manager.spawn(1, 0, 0, 200);
    cEnemyBase* aheadB = manager.spawn(1, 0, 0, 200);
    cEnemyBase* soldier = manager.spawn(0, 0, 0, 100);
    // No path has this id, so the remaining way is the largest unsigned value. A plain comparison
    // would rank the unit last but could still choose it when it is alone in reach, which the last
    // case rules out.
    cEnemyBase* pathless = manager.spawn(1, 0, 12345, 0);
    cEnemyBase* dead = manager.spawn(1, 0, 0, 300);
    ASSERT_TRUE(behind && aheadA && aheadB && soldier && pathless && dead);
    EXPECT_EQ(pathless->getRemainingWay(), 0xFFFFFFFFu);
    // At 300 this unit is the furthest along, so the wide queries would return it if dead units
    // were not passed over.
    dead->explode(100, 0, 0);

    cNode all;
    cNode noTrucks;
    // Trucks have 1 both as type and as kind, and soldiers have 0 as both, so this entry shuts out
    // the trucks alone.
    noTrucks.m_hitCoefficient[1] = 0;
    struct sCase {
        const char* name;
        Engine::cVector2 point;
        float range;
        const cNode* node;
        std::vector<cEnemyBase*> excluded;
        cEnemyBase* expected;
    };
    const Engine::cVector2 a = aheadA->getPosition();
    const Engine::cVector2 b = behind->getPosition();
    // Reach is the range plus the unit's radius, and the border itself is outside: 12 + 8 = 20
    // misses a truck 20 away, while 12.5 + 8 = 20.5 takes it. In the wide cases the soldier at 100
    // beats the truck at 0 because it has less way left, not because it is closer to the gun.
    const sCase cases[] = {
        {"tie: the one spawned first", a, 1, &all, {}, aheadA},
        {"the tie's first taken by another gun", a, 1, &all, {aheadA}, aheadB},
        {"both taken: the next in way", a, 10000, &all, {aheadA, aheadB}, soldier},
        {"coefficient 0 for trucks", a, 10000, &noTrucks, {}, soldier},
        {"exactly at range + radius", {b.x + 20, b.y}, 12, &all, {}, nullptr},
        {"just inside", {b.x + 20, b.y}, 12.5f, &all, {}, behind},
        {"a unit without a path is never chosen", pathless->getPosition(), 0.5f, &all, {}, nullptr},
    };
    // The same answers through the grid the towers' loop opens.
    for (const bool indexed : {false, true}) {
        SCOPED_TRACE(indexed ? "indexed" : "plain");
        // The scope lasts for one pass of this loop. With null it opens nothing, and the queries
        // take the plain walk.
        const cEnemyManager::cTargetScope scope(indexed ? &manager : nullptr);
        for (const sCase& c : cases) {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(manager.findTarget(c.point, c.range, c.node, c.excluded), c.expected);
        }
    }
}

// Many units over the map, some on one point, some dead: every query through
// the grid answers what the plain walk answers, across cell borders too.
TEST_F(EnemyManager, TheGridOfTheTowersLoopAnswersAsThePlainWalk)
{
    cEnemyManager& manager = start(unitsFile(kTruck + kSoldier));
    // The fixed seed repeats the same units and queries from run to run. All draws come from this
    // one generator, so adding or moving a draw changes everything after it.
    std::mt19937 random(7);
    // Spots start at -50, so negative coordinates reach the grid as well.
    std::uniform_real_distribution<float> along(0.0f, 400.0f), spot(-50.0f, 1100.0f), reach(0.0f, 300.0f);
    std::vector<cEnemyBase*> units;
    for (int i = 0; i < 200; ++i) {
        cEnemyBase* unit = manager.spawn(i % 2, 0, 0, along(random));
        ASSERT_NE(unit, nullptr);
        // Sixty-seven of the 200 units leave the path for a random spot, and twelve are killed
        // below. Unit 0 and every 51st after it are both.
        if (i % 3 == 0)
            unit->setPosition(Engine::cVector2(spot(random), spot(random)));
        if (i % 17 == 0)
            unit->explode(100, 0, 0);
        units.push_back(unit);
    }
    cNode all;
    cNode noTrucks;
    noTrucks.m_hitCoefficient[1] = 0;
    struct sQuery {
        Engine::cVector2 point;
        float range;
        const cNode* node;
        std::vector<cEnemyBase*> excluded;
    };
    // A quarter of the queries refuse trucks and a fifth exclude one unit. Every twentieth does
    // both, so the filters are also tried together.
    std::vector<sQuery> queries;
    for (int i = 0; i < 400; ++i)
        queries.push_back({Engine::cVector2(spot(random), spot(random)), reach(random), i % 4 ? &all : &noTrucks,
                           i % 5 ? std::vector<cEnemyBase*>{} : std::vector<cEnemyBase*>{units[static_cast<size_t>(i) % units.size()]}});
    std::vector<cEnemyBase*> plain;
    // The plain answers must be collected before the scope opens, because the same findTarget
    // serves both ways.
    for (const sQuery& q : queries)
        plain.push_back(manager.findTarget(q.point, q.range, q.node, q.excluded));
    // Two null answers always agree, so the comparison means little unless many queries find a
    // unit.
    ASSERT_GT(std::count_if(plain.begin(), plain.end(), [](cEnemyBase* u) { return u != nullptr; }), 100);
    // The scope opens after the last move and death, and nothing changes the units while it is
    // open.
    const cEnemyManager::cTargetScope scope(&manager);
    for (size_t i = 0; i < queries.size(); ++i) {
        const sQuery& q = queries[i];
        EXPECT_EQ(manager.findTarget(q.point, q.range, q.node, q.excluded), plain[i]) << i;
    }
}

TEST_F(EnemyManager, TheThousandthSoldierOfTheCareerRaisesNotificationTwelveOnce)
{
    makeState(unitsFile(kSoldier));
    // The count has to be stored before the level starts, because the manager takes it over at
    // that point.
    cGameState::setInt("enemy_soldiers_died", 998);
    cEnemyManager& manager = startLevel();
    EXPECT_EQ(manager.getSoldiersDied(), 998);
    // The three deaths take the count through 999, 1000 and 1001. The last one goes past the mark
    // and shows that the notification is not raised again.
    for (int i = 0; i < 3; ++i) {
        cEnemyBase* s = manager.spawn(0, 0, 0, 0);
        s->explode(100, 0, 0);
        // A killed soldier stays listed for a while, so each one is run until it has left before
        // the next is spawned.
        ASSERT_TRUE(runUntil([&] { return !listed(s); }, 30));
    }
    EXPECT_EQ(manager.getSoldiersDied(), 1001);
    const auto& queue = cApp::m_gameState->notifications()->queue();
    EXPECT_EQ(std::count(queue.begin(), queue.end(), 12), 1);
    // The stored number is read only after the level is destroyed, so it must survive the manager.
    game.reset();
    EXPECT_EQ(cGameState::getInt("enemy_soldiers_died", 0), 1001);
}

TEST_F(EnemyManager, TheCareerCountIsLeftAloneWhenTheWorldNamesNoUnitsFile)
{
    worlds(0, false);
    makeState(unitsFile(kSoldier));
    cGameState::setInt("enemy_soldiers_died", 5);
    startLevel();
    // The manager holds 0 here, so writing its count back at the end would wipe out the stored 5.
    EXPECT_EQ(enemies().getSoldiersDied(), 0);
    game.reset();
    EXPECT_EQ(cGameState::getInt("enemy_soldiers_died", 0), 5);
    EXPECT_FALSE(log.contains("(EE) Units section not defined!"));
}

TEST_F(EnemyManager, KillingTheLeaderEndsEveryEscortInTheNextFrame)
{
    cEnemyManager& manager = start(unitsFile(unit("escort", 10, "kind=\"1\" speed=\"0\" health=\"10\"") +
                                             unit("leader", 11, "kind=\"1\" speed=\"0\" health=\"10\"")));
    // The order of spawning matters: one escort stands before the leader in the list and one after
    // it, so the leader's death meets units on both sides of its own turn.
    cEnemyBase* before = manager.spawn(10, 0, 0, 0);
    cEnemyBase* leader = manager.spawn(11, 0, 0, 10);
    manager.spawn(10, 0, 0, 20);
    ASSERT_NE(before, nullptr);
    leader->explode(100, 0, 0);
    ASSERT_TRUE(runUntil([&] { return !listed(leader); }, 30));
    EXPECT_TRUE(listed(before)) << "updated before the leader's death in that frame";
    // The first escort has already had its turn in this frame. It has lost its health but leaves
    // the list only with the next update.
    EXPECT_FLOAT_EQ(before->getHealth(), 0);
    manager.update(0.01f);
    EXPECT_EQ(countOf(10), 0u);
    EXPECT_EQ(game->rescueViews, 2);
}

TEST_F(EnemyManager, APrizeBoxSetsTheBitOfItsOrderOnlyForTheEightBoxes)
{
    struct sCase {
        int order;
        int32_t mask;
    };
    cEnemyManager& manager = start(unitsFile(unit("prize_box", 9, "kind=\"1\" speed=\"0\" health=\"1\"")));
    // Order 0 gives 1 << 0 = 1 and order 7 gives 1 << 7 = 0x80. The others must be turned away
    // before the shift: 8 and 31 would set bits that belong to no box, and shifting a 32-bit
    // number by 32 or -1 is undefined.
    for (const sCase& c : {sCase{0, 1}, sCase{7, 0x80}, sCase{8, 0}, sCase{31, 0}, sCase{32, 0}, sCase{-1, 0}}) {
        SCOPED_TRACE(c.order);
        // Each case compares the whole mask, so a bit left by the case before would spoil it:
        // order 7 after order 0 could read 0x81.
        std::fill(std::begin(cApp::m_gameState->m_prizeBoxState), std::end(cApp::m_gameState->m_prizeBoxState), 0);
        cEnemyManager::s_prizeFlag = false;
        const int boxes = game->prizeBoxes;
        cEnemyBase* box = manager.spawn(9, 0, 0, 0);
        box->setPrizeIndex(c.order);
        box->explode(100, 0, 0);
        ASSERT_TRUE(runUntil([&] { return !listed(box); }, 30));
        EXPECT_TRUE(cEnemyManager::s_prizeFlag);
        // The flag and the box count change for every order, even one that sets no bit.
        EXPECT_EQ(game->prizeBoxes, boxes + 1);
        EXPECT_EQ(cApp::m_gameState->m_prizeBoxState[0], c.mask);
        // The default of -1 tells a stored mask of 0 from a key that was never written.
        EXPECT_EQ(cGameState::getInt("prize_box_completed_in_world_100_state", -1), c.mask);
    }
}

TEST_F(EnemyManager, AUnitGettingThroughHitsTheBaseOfItsPath)
{
    cEnemyManager& manager = start(unitsFile(unit("truck", 1, "kind=\"1\" speed=\"100\"")));
    const cMissionManager* mission = game->getWorld()->getMissionManager();
    ASSERT_NE(mission, nullptr);
    const int base = path->m_baseIndex;
    ASSERT_GT(mission->getBases().size(), static_cast<size_t>(base));
    const cBox& box = *mission->getBases()[static_cast<size_t>(base)];
    const int lives = cApp::m_gameState->getLives();
    // More than one life is needed so that one remains after the hit.
    ASSERT_GT(lives, 1);
    EXPECT_EQ(box.getBlinkState(), cBox::kStill);
    // The truck starts on the last point of its path, so a single update of 0.1 s at speed 100
    // takes it through.
    manager.spawn(1, 0, 0, static_cast<float>(path->getPointCount()) - 1);
    manager.update(0.1f);
    EXPECT_TRUE(manager.getUnits().empty());
    EXPECT_EQ(cApp::m_gameState->getLives(), lives - 1);
    EXPECT_EQ(box.getBlinkState(), cBox::kFadingIn) << "the base of the path blinks";
    EXPECT_FLOAT_EQ(box.getRatio(), static_cast<float>(lives - 1) / static_cast<float>(game->getWorld()->getLives()));

    // Indices no base has change nothing.
    for (int index : {-1, 1, 256}) {
        // Index 1 is just past the only base, and 256 would turn into 0 if it were cut down to a
        // byte.
        game->getWorld()->hitBase(index);
        EXPECT_FLOAT_EQ(box.getRatio(), static_cast<float>(lives - 1) / static_cast<float>(game->getWorld()->getLives()));
    }
}

TEST_F(EnemyManager, TheGodHandDestroysTheUnitWithinThirtyUnitsOfTheTapElseItMisses)
{
    // Both files have to be written before the level starts, since the sounds and particles
    // checked below are looked up by these names.
    folders.writeDocumentsFile("game/soundmanager.xml", soundList({"ras_god_technika", "ras_god_loose"}));
    folders.writeDocumentsFile("particles/particles.xml", particleTable({"exploding_soldier"}));
    cEnemyManager& manager = start(unitsFile(kTruck));
    TouchScript touch;
    // The hand is switched on once for both taps, so a miss must leave it ready for the next.
    manager.m_godHandActive = true;
    cEnemyBase* truck = manager.spawn(1, 0, 0, 30);
    const Engine::cVector2 p = truck->getPosition();
    // The distance is added in world units and then mapped to the screen, so 31 and 29 keep their
    // meaning at any camera zoom. The release and its frame come first so that the second press
    // counts as a new touch.
    auto tap = [&](float dx) {
        Engine::cVector2 screen(p.x + dx, p.y);
        game->m_camera->mapToScreen(screen);
        touch.release();
        touch.frame();
        cApp::isTouchChanged(0);
        touch.press(screen);
        touch.frame();
        manager.update(0.01f);
    };
    // The two taps sit one unit either side of the limit of 30. The miss still has its own sound
    // and one burst, and leaves the truck alive.
    tap(31);
    EXPECT_TRUE(truck->isAlive());
    EXPECT_TRUE(played("ras_god_loose"));
    EXPECT_EQ(emitters("exploding_soldier"), 1);
    EXPECT_FALSE(played("ras_god_technika"));
    tap(29);
    EXPECT_FALSE(truck->isAlive());
    EXPECT_TRUE(played("ras_god_technika"));
}

TEST_F(EnemyManager, EngineSoundsLoopWhileAUnitOfTheClassLivesAndStopTheFrameAfterTheLast)
{
    folders.writeDocumentsFile("game/soundmanager.xml",
                               soundList({"unit_soldier_step", "unit_machine_engine_2", "unit_aircraft_engine"}));
    // The airship is type 7, but its engine is looked up in slot 6.
    cEnemyManager& manager = start(unitsFile(kTruck + kSoldier + unit("airship", 7, "kind=\"2\" speed=\"0\"")));
    cEnemyBase* truck = manager.spawn(1, 0, 0, 0);
    manager.spawn(0, 0, 0, 0);
    manager.spawn(7, 0, 0, 0);
    manager.update(0.01f);
    EXPECT_TRUE(manager.isLoopPlaying(0));
    EXPECT_TRUE(manager.isLoopPlaying(1));
    EXPECT_TRUE(manager.isLoopPlaying(6)) << "airships share the aircraft slot";
    EXPECT_FALSE(manager.isLoopPlaying(7));
    truck->explode(100, 0, 0);
    // A death alone does not stop the loop. The next update finds no living truck and stops it,
    // while the soldier's loop goes on.
    EXPECT_TRUE(manager.isLoopPlaying(1));
    manager.update(0.01f);
    EXPECT_FALSE(manager.isLoopPlaying(1));
    EXPECT_TRUE(manager.isLoopPlaying(0));
    // Clearing stops the loops at once, with no further update needed.
    manager.clear();
    EXPECT_FALSE(manager.isLoopPlaying(0));
}

} // namespace
