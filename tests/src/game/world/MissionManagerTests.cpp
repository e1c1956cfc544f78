// The mission manager over a mission file: wave numbers in the game modes,
// the wave clock under units still on the map, the bases' blink, ratio and
// explosion on a hit, and the one-int32 resume block.

#include "src/game/waves/WavesFixture.h"

#include "game/waves/cWave.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iFile.h"

#include "support/BufferFile.h"

#include <cstring>

namespace {

using namespace waves_test;

// Wave i holds i + 1 soldiers, so a unit count tells which wave it came from.
std::vector<std::string> soldierWaves(int count)
{
    std::vector<std::string> waves;
    for (int i = 0; i < count; ++i)
        waves.push_back(wave({group("soldier", "count=\"" + std::to_string(i + 1) + "\" start_time=\"1\"")}));
    return waves;
}

// Adds nothing to WavesLevel; it only gives the suite its name.
class MissionManager : public WavesLevel {};

TEST_F(MissionManager, WaveNumbersWrapInNormalPlayAndGrowInSurvival)
{
    // start goes to startWave, current is the wave expected to run, and countAfter is the length
    // of the list afterwards. Normal play takes the remainder, 7 % 5 = 2, and leaves the list
    // alone. Survival keeps 5 and extends three waves to seven: indices up to 5, plus the one that
    // must follow.
    const struct {
        const char* name;
        int mode;
        int waves;
        int start;
        int current;
        size_t countAfter;
    } cases[] = {
        {"normal: 7 of 5 is 2", 0, 5, 7, 2, 5},
        {"normal: 4 of 5", 0, 5, 4, 4, 5},
        {"survival: one always follows", 1, 3, 5, 5, 7},
        {"survival: within the list", 1, 5, 1, 1, 5},
        {"co-op: as given", 2, 5, 3, 3, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh level for each case, so waves appended by a survival case do not reach the next.
        stopLevel();
        cMissionManager& manager =
            startMission(mission(road(0, -80, 300), base(960, 300), soldierWaves(c.waves)));
        ASSERT_EQ(manager.getWaveCount(), static_cast<size_t>(c.waves));
        // The mode is set after startMission, which makes the state, and before startWave, whose
        // result depends on it.
        cApp::m_gameState->m_gameMode = c.mode;
        manager.startWave(c.start);
        EXPECT_EQ(manager.getCurrentWave(), c.current);
        EXPECT_EQ(manager.getWaveCount(), c.countAfter);
        EXPECT_FALSE(manager.isWaveFinished());
        // Generated waves copy the last with the pack's count delta (2): wave
        // i of the file holds i + 1 units, each generated one 2 more.
        const size_t written = static_cast<size_t>(c.waves);
        for (size_t i = 0; i < manager.getWaveCount(); ++i) {
            // With three written waves of 1, 2 and 3 units, the generated waves 3 to 6 hold 5, 7,
            // 9 and 11.
            EXPECT_EQ(manager.getWave(i)->m_groups[0].count, i < written ? i + 1 : written + 2 * (i + 1 - written))
                << i;
            EXPECT_FLOAT_EQ(manager.getWave(i)->m_groups[0].deltaTime, 0.0f);
        }
        cApp::m_gameState->m_gameMode = 0;
    }
}

// No waves at all: nothing to take a modulo of or to copy from.
TEST_F(MissionManager, WithNoWavesNothingStarts)
{
    // Each mode handles a wave number past the list in its own way, so each has to cope with the
    // empty list.
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        stopLevel();
        cMissionManager& manager = startMission(mission(road(0, -80, 300), base(960, 300), {}));
        cApp::m_gameState->m_gameMode = mode;
        manager.startWave(3);
        EXPECT_EQ(manager.getWaveCount(), 0u);
        manager.update(1.0f);
        EXPECT_TRUE(enemies().getUnits().empty());
        EXPECT_FALSE(game->getWorld()->nextWaveHas(0));
        cApp::m_gameState->m_gameMode = 0;
    }
}

TEST_F(MissionManager, AWaveStartedUnderUnitsContinuesTheClock)
{
    cMissionManager& manager = startMission(mission(
        road(0, -80, 300), base(960, 300),
        {wave({group("soldier", "count=\"1\" start_time=\"1\"")}), wave({group("truck", "count=\"1\" start_time=\"3\"")})}));
    manager.startWave(0);
    // Two seconds pass, enough for the soldier due at 1 s to appear.
    for (int i = 0; i < 20; ++i)
        manager.update(0.1f);
    ASSERT_EQ(enemies().getUnits().size(), 1u) << "the soldier walks";
    // Finished means that every group has been sent, not that the units are gone: the soldier is
    // still on the map.
    EXPECT_TRUE(manager.isWaveFinished());
    const float clock = manager.getWaveClock();
    manager.startWave(1);
    EXPECT_FLOAT_EQ(manager.getWaveClock(), clock) << "not reset";
    EXPECT_TRUE(manager.isWaveFinished()) << "kept";
    // The truck comes 3 s after the old clock, not 3 s into the wave.
    float waited = 0;
    // 1 is the number fixtureUnits gives the truck. The limit of 10 s ends the loop if the truck
    // never comes, and the tolerance below allows for the 0.1 s steps.
    while (countOf(1) == 0 && waited < 10) {
        manager.update(0.1f);
        waited += 0.1f;
    }
    EXPECT_NEAR(waited, 3.0f, 0.15f);

    // Without units the clock starts again.
    enemies().clear();
    // The same call as before, but with an empty map, so only the missing units can explain the
    // reset.
    manager.startWave(0);
    EXPECT_FLOAT_EQ(manager.getWaveClock(), 0.0f);
}

// A background wider than the 1024 frame moves every point by half the
// excess; the single "base" starts from the background's explosion point.
TEST_F(MissionManager, BasesSitAtTheirPointsPlusTheMapOffsetAndOneBaseFallsBackToTheBackground)
{
    // The background is 1136 wide, 112 more than the frame, so x grows by 56: 900 becomes 956 and
    // 100 becomes 156. Its height is the usual 768, so y stays.
    const struct {
        const char* name;
        std::string bases;
        std::vector<Engine::cVector2> points;
    } cases[] = {
        {"bases", "<bases>" + base(900, 300) + base(900, 600) + "</bases>", {{956, 300}, {956, 600}}},
        {"one base of the background's point", "<base count=\"1\" timeout=\"0.1\"><box/></base>", {{956, 420}}},
        {"its own point first", "<base box_exploding_pos=\"100,200\"/>", {{156, 200}}},
        {"none", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopLevel();
        // Written out by hand because mission() fixes the background's size and always wraps the
        // bases in a bases element. It has no waves, which placing the bases does not need.
        startMission("<missions><mission lives=\"10\"><background texture=\"game/maps/world_100_3.png\" "
                     "rect=\"0,0,568,384\" sprite_size=\"1136,768\" box_exploding_pos=\"900,420\"><pathes>" +
                     road(0, -80, 300) + "</pathes>" + c.bases + "</background></mission></missions>");
        const std::vector<Engine::cVector2> points = game->getWorld()->getBasePositions();
        ASSERT_EQ(points.size(), c.points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_FLOAT_EQ(points[i].x, c.points[i].x) << i;
            EXPECT_FLOAT_EQ(points[i].y, c.points[i].y) << i;
        }
    }
}

TEST_F(MissionManager, OnlyTheBaseHitBlinksButEveryBaseTakesTheRatio)
{
    cMissionManager& manager =
        startMission(mission(road(0, -80, 300) + road(1, -80, 600, 1), base(960, 300, 3) + base(960, 600, 3),
                             soldierWaves(1)));
    ASSERT_EQ(manager.getBases().size(), 2u);
    const cBox& first = *manager.getBases()[0];
    const cBox& second = *manager.getBases()[1];

    // The first argument is the new ratio, the second the index of the base that was hit. Bases
    // start at 1, so 0.9 is a drop.
    manager.hitBase(0.9f, 1);
    EXPECT_EQ(first.getBlinkState(), cBox::kStill);
    EXPECT_EQ(second.getBlinkState(), cBox::kFadingIn);
    EXPECT_EQ(second.getBlinkCounter(), 6) << "count 3: six fade steps";
    EXPECT_FLOAT_EQ(first.getRatio(), 0.9f);
    EXPECT_FLOAT_EQ(second.getRatio(), 0.9f);

    // A second hit while it blinks does not restart it.
    manager.update(0.3f);
    // The 0.3 s passed one timeout of 0.25 s, which took one step off the six.
    const int left = second.getBlinkCounter();
    EXPECT_EQ(left, 5);
    manager.hitBase(0.8f, 1);
    EXPECT_EQ(second.getBlinkCounter(), left);

    // Six steps of the timeout, then still.
    int steps = 0;
    while (second.getBlinkState() != cBox::kStill && steps < 20) {
        manager.update(0.25f);
        ++steps;
    }
    // Five, because one of the six steps was already spent above.
    EXPECT_EQ(steps, 5);

    // The same ratio again starts no blink; a lower one does.
    manager.hitBase(0.8f, 1);
    // The hit during the blink had already stored 0.8, so this one is no drop.
    EXPECT_EQ(second.getBlinkState(), cBox::kStill);
    manager.hitBase(0.7f, 0);
    EXPECT_EQ(first.getBlinkState(), cBox::kFadingIn);
    // Indices without a base change nothing.
    manager.hitBase(0.1f, 2);
    manager.hitBase(0.1f, -1);
    // 0.7 came from the hit on the other base. Had a bad index been accepted, 0.1 would show here.
    EXPECT_FLOAT_EQ(second.getRatio(), 0.7f);
}

TEST_F(MissionManager, ABaseWithACountOfZeroBlinksOnce)
{
    cMissionManager& manager = startMission(mission(road(0, -80, 300), base(960, 300, 0), soldierWaves(1)));
    const cBox& box = *manager.getBases()[0];
    manager.startWave(0);
    manager.hitBase(0.5f, 0);
    // Ten updates of one timeout each, 2.5 s in all, are ample for the blink to end even though
    // its count gives no steps to run down.
    for (int i = 0; i < 10; ++i)
        manager.update(0.25f);
    EXPECT_EQ(box.getBlinkState(), cBox::kStill);
}

TEST_F(MissionManager, AtZeroLivesEveryHitExplodesEveryBase)
{
    cMissionManager& manager =
        startMission(mission(road(0, -80, 300) + road(1, -80, 600, 1), base(960, 300) + base(960, 600),
                             soldierWaves(1)));
    // With one life left a hit explodes nothing, which places the limit at exactly zero.
    cApp::m_gameState->setLives(1);
    game->getWorld()->hitBase(0);
    EXPECT_EQ(emitters("box_exploding"), 0);
    cApp::m_gameState->setLives(0);
    game->getWorld()->hitBase(0);
    EXPECT_EQ(emitters("box_exploding"), 2);
    game->getWorld()->hitBase(1);
    // No update runs between the hits, so the emitters add up: two bases on each of two hits.
    EXPECT_EQ(emitters("box_exploding"), 4);
    EXPECT_FLOAT_EQ(manager.getBases()[1]->getRatio(), 0.0f);
}

TEST_F(MissionManager, TheResumeBlockIsOneZeroAndRestoresNoBaseDamage)
{
    cMissionManager& manager = startMission(mission(road(0, -80, 300), base(960, 300), soldierWaves(2)));
    manager.startWave(1);
    // The wave and the damage are both moved off their starting values, so the zeros below show
    // that neither is written.
    manager.hitBase(0.5f, 0);
    BufferFile file;
    game->getWorld()->save(&file);
    ASSERT_EQ(file.bytes.size(), 4u);
    EXPECT_EQ(file.bytes, std::vector<uint8_t>(4, 0));

    ASSERT_TRUE(game->getWorld()->loadMission(0));
    // Fetched again after loadMission instead of using the earlier reference, which belongs to the
    // level before the load.
    cMissionManager& fresh = *game->getWorld()->getMissionManager();
    // Bytes other than zero would show if load used them, and the fifth shows that it stops after
    // its own block.
    file.bytes = {1, 2, 3, 4, 5};
    fresh.load(&file);
    EXPECT_EQ(file.at, 4u) << "four bytes read";
    EXPECT_FLOAT_EQ(fresh.getBases()[0]->getRatio(), 1.0f);
    EXPECT_EQ(fresh.getCurrentWave(), 0);
}

} // namespace
