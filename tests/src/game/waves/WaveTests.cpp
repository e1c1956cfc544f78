// Waves read from a mission file: the spawn timetable against the wave
// clock with its entry markers, boss announcements, collected prize boxes,
// and the next-attack indicator's text and icons.

#include "WavesFixture.h"

#include "game/waves/cNextAttack.h"
#include "game/waves/cWaveInfo.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

#include <cmath>

namespace {

using namespace waves_test;

struct sTimetable {
    const char* name;
    const char* attributes;
    std::vector<float> spawns;   // wave-clock seconds of each unit
    float markerFrom;            // first time the marker shows
    float markerUntil;           // the marker hides at the last spawn
};

// The marker leads the first spawn by 5 s but cannot show before the wave starts: 10 - 5 = 5,
// while 4 - 5 falls to 0. A start of 2.7 is cut to 2, and the units of a group follow at start + n
// x delta: 4, 5.5, 7.
const sTimetable kTimetables[] = {
    {"start_time is truncated", "count=\"1\" start_time=\"2.7\"", {2.0f}, 0.0f, 2.0f},
    {"three units 1.5 s apart", "count=\"3\" delta_time=\"1.5\" start_time=\"4\"", {4.0f, 5.5f, 7.0f}, 0.0f, 7.0f},
    {"the marker shows 5 s ahead", "count=\"1\" start_time=\"10\"", {10.0f}, 5.0f, 10.0f},
    {"a negative start is 0", "count=\"2\" delta_time=\"1\" start_time=\"-3\"", {0.0f, 1.0f}, 0.0f, 1.0f},
};

class MissionWaves : public WavesLevel {};

// A group's numbers outside their ranges: one line naming the file, the
// element and the attribute; the group keeps the default.
TEST_F(MissionWaves, GroupNumbersOutOfRangeAreRefusedByName)
{
    struct sCase {
        const char* attributes;
        const char* refused;   // the attribute named by the one refusal line; null: none
        unsigned count;
        float startTime;
        float health;          // factor_health
    };
    // A refused number leaves its default: 0 for the count and the start, 1 for the factors. Size
    // decides for the start time: -1e30 is refused here, while the -3 of the timetables is
    // accepted and treated as 0.
    const sCase cases[] = {
        {"count=\"2\" start_time=\"3\" factor_health=\"2\"", nullptr, 2, 3.0f, 2.0f},
        {"count=\"-5\"", "count=\"-5\"", 0, 0.0f, 1.0f},
        {"count=\"abc\"", "count=\"abc\"", 0, 0.0f, 1.0f},
        {"count=\"1\" start_time=\"1e30\"", "start_time=\"1e30\"", 1, 0.0f, 1.0f},
        {"count=\"1\" start_time=\"-1e30\"", "start_time=\"-1e30\"", 1, 0.0f, 1.0f},
        {"count=\"1\" delta_time=\"1e30\"", "delta_time=\"1e30\"", 1, 0.0f, 1.0f},
        {"count=\"1\" factor_health=\"1e30\"", "factor_health=\"1e30\"", 1, 0.0f, 1.0f},
        {"count=\"1\" factor_money=\"-2\"", "factor_money=\"-2\"", 1, 0.0f, 1.0f},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.attributes);
        stopLevel();
        // The capture has to exist before the mission starts, because the refusals are logged
        // while the file is being read.
        LogCapture capture;
        // The group under test stands second, behind a plain one, to show that a bad number does
        // not cost the wave its other groups.
        startMission(mission(road(0, -80, 300), base(960, 300),
                             {wave({group("soldier", "count=\"1\""), group("soldier", c.attributes)})}));
        ASSERT_EQ(missions().getWaveCount(), 1u);
        const cWave& w = *missions().getWave(0);
        ASSERT_EQ(w.m_groups.size(), 2u);
        const cWave::sEnemy& g = w.m_groups[1];
        EXPECT_EQ(g.count, c.count);
        // The wave has not been started, so this is still the start time as read.
        EXPECT_FLOAT_EQ(g.nextTime, c.startTime);
        EXPECT_FLOAT_EQ(g.factors[3], c.health);
        // Counts every refusal in the log, so a second attribute refused by mistake fails here
        // even if the expected line is present.
        EXPECT_EQ(capture.count("refused"), c.refused ? 1 : 0) << capture.text();
        if (c.refused) {
            EXPECT_EQ(capture.count(std::string("(WW) game/missions/world_100.xml: <e> ") + c.refused + " refused"), 1)
                << capture.text();
        }
    }
}

// A wave whose group refuses its count ends once the other groups are out.
TEST_F(MissionWaves, ANegativeCountSpawnsNothingAndTheWaveEnds)
{
    startMission(mission(road(0, -80, 300), base(960, 300), {wave({group("soldier", "count=\"-5\"")})}));
    ASSERT_EQ(missions().getWaveCount(), 1u);
    cWave& w = *missions().getWave(0);
    w.start(0);
    // update() returns true once nothing is left to spawn. A count of -5 taken as unsigned would
    // keep the wave going for billions of units.
    EXPECT_TRUE(w.update(1.0f));
    EXPECT_TRUE(enemies().getUnits().empty());
}

// Steps the wave clock by hand and notes when units appear and when the marker of path 0 turns on
// and off.
TEST_F(MissionWaves, GroupsSpawnOnTheirTimetableWithTheMarkerAheadOfThem)
{
    for (const sTimetable& t : kTimetables) {
        SCOPED_TRACE(t.name);
        stopLevel();
        startMission(mission(road(0, -80, 300), base(960, 300), {wave({group("soldier", t.attributes)})}));
        ASSERT_EQ(missions().getWaveCount(), 1u);
        cWave& w = *missions().getWave(0);
        w.start(0);
        // Clears what earlier cases left on the markers, so the first showing belongs to this
        // wave.
        markers().reset();
        std::vector<float> spawns;
        float shownFrom = -1, hiddenAt = -1;
        // 301 steps of 0.05 s reach 15 s, past the latest spawn in the table at 10 s.
        const float dt = 0.05f;
        for (int frame = 0; frame <= 300; ++frame) {
            // Computed from the frame number instead of summed up, so no rounding error builds up
            // over the frames.
            const float now = static_cast<float>(frame) * dt;
            const size_t before = enemies().getUnits().size();
            w.update(now);
            // Notes the time once for every new unit, so two units in one step would show up as a
            // wrong number of spawns.
            for (size_t n = before; n < enemies().getUnits().size(); ++n)
                spawns.push_back(now);
            if (markerShown(0) && shownFrom < 0)
                shownFrom = now;
            // Counts as hidden only after it has been shown; the time before the marker first
            // appears does not qualify.
            if (!markerShown(0) && shownFrom >= 0 && hiddenAt < 0)
                hiddenAt = now;
        }
        ASSERT_EQ(spawns.size(), t.spawns.size());
        // Half a step of tolerance admits just the frame nearest to the expected time; one frame
        // early or late is 0.05 s off and fails.
        for (size_t i = 0; i < spawns.size(); ++i)
            EXPECT_NEAR(spawns[i], t.spawns[i], dt / 2) << i;
        EXPECT_NEAR(shownFrom, t.markerFrom, dt / 2);
        EXPECT_NEAR(hiddenAt, t.markerUntil, dt / 2);
        EXPECT_TRUE(w.update(20.0f)) << "everything spawned";
    }
}

// A delta shorter than the frame spawns one unit a frame, never two.
TEST_F(MissionWaves, AtMostOneUnitOfAGroupSpawnsPerUpdate)
{
    startMission(mission(road(0, -80, 300), base(960, 300),
                         {wave({group("soldier", "count=\"4\" delta_time=\"0.01\""),
                                group("truck", "count=\"2\" delta_time=\"0\"")})}));
    cWave& w = *missions().getWave(0);
    w.start(0);
    // At 1 s all four soldiers are due, at 0, 0.01, 0.02 and 0.03 s, and so are both trucks, yet
    // one of each comes out.
    w.update(1.0f);
    EXPECT_EQ(countOf(0), 1u);
    EXPECT_EQ(countOf(1), 1u);
    // The clock stands still, so these updates only work off the units that are overdue. After
    // three the soldiers are at 3 of 4, and the trucks stop at their count of 2.
    w.update(1.0f);
    w.update(1.0f);
    EXPECT_EQ(countOf(0), 3u);
    EXPECT_EQ(countOf(1), 2u);
}

TEST_F(MissionWaves, ABossIsAnnouncedOnceAtItsFirstUnit)
{
    // The sound list has to be on disk before the mission starts, since the level reads it while
    // loading.
    folders.writeDocumentsFile("game/soundmanager.xml",
                               "<soundmanager><sounds><sound name=\"wave_boss_notification\" filename=\"sounds/click.wav\""
                               " timeout=\"0.5\"/></sounds></soundmanager>");
    startMission(mission(road(0, -80, 300), base(960, 300),
                         {wave({group("truck", "count=\"3\" delta_time=\"1\" start_time=\"1\" boss=\"1\"")})}));
    cWave& w = *missions().getWave(0);
    w.start(0);
    // The units come at about 1, 2 and 3 s. Those gaps are longer than the sound's timeout of 0.5
    // s, so a second announcement would not be hidden by it.
    for (float t = 0; t <= 4.0f; t += 0.1f) {
        const size_t before = enemies().getUnits().size();
        w.update(t);
        const bool spawned = enemies().getUnits().size() > before;
        if (spawned) {
            EXPECT_EQ(played("wave_boss_notification"), enemies().getUnits().size() == 1)
                << "announced at the first unit only, unit " << enemies().getUnits().size();
        }
        gameSounds->update(0.1f);
    }
    EXPECT_EQ(enemies().getUnits().size(), 3u);
    // The flag is cleared when the first unit has been announced, which is what keeps the later
    // ones silent.
    EXPECT_EQ(w.m_groups[0].boss, 0u);
}

// Starting a wave looks one ahead: the announcement concerns the wave after the one started, so
// the player hears it a wave early.
TEST_F(MissionWaves, StartingAWaveBeforeOneWithAircraftAnnouncesThem)
{
    folders.writeDocumentsFile("game/soundmanager.xml", units_test::soundList({"wave_start_aircraft"}));
    startMission(mission(road(0, -80, 300), base(960, 300),
                         {wave({group("soldier", "count=\"1\"")}), wave({group("truck", "count=\"1\"")}),
                          wave({group("fighter", "count=\"1\"")})}));
    game->getWorld()->startWave(0);
    EXPECT_FALSE(played("wave_start_aircraft")) << "the wave after it has no aircraft";
    // The kinds are 0 for soldiers, 1 for ground vehicles and 2 for aircraft. The wave after the
    // first holds a truck.
    EXPECT_TRUE(game->getWorld()->nextWaveHas(1));
    game->getWorld()->startWave(1);
    EXPECT_TRUE(played("wave_start_aircraft"));
    EXPECT_TRUE(game->getWorld()->nextWaveHas(2));
    EXPECT_FALSE(game->getWorld()->nextWaveHas(0));
}

struct sPrizeCase {
    const char* name;
    unsigned order;
    int32_t collected;   // the game state's prize-box mask
    bool offered;
};

TEST_F(MissionWaves, ACollectedPrizeBoxIsNotOfferedAgain)
{
    // Bit n of the mask stands for box n, so box 3 is blocked by 1 << 3 = 8 and not by 1 << 2 = 4.
    // For order 40 every bit is set, and the box is still offered because the number lies outside
    // the mask.
    const sPrizeCase cases[] = {
        {"collected", 3, 1 << 3, false},
        {"another one collected", 3, 1 << 2, true},
        {"none collected", 0, 0, true},
        {"a number past the eight boxes is always offered", 40, -1, true},
    };
    for (const sPrizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        stopLevel();
        // The mission file is written by hand here, because the mask must be set between making
        // the state and starting the level, which drops collected boxes as it loads.
        folders.writeDocumentsFile(
            "game/missions/world_100.xml",
            mission(road(0, -80, 300), base(960, 300),
                    {wave({group("prize_box", "count=\"1\" order=\"" + std::to_string(c.order) + "\"")}),
                     wave({group("soldier", "count=\"1\""), group("prize_box", "count=\"1\" order=\"" +
                                                                              std::to_string(c.order) + "\"")})}));
        cGameState& state = makeState(fixtureUnits());
        state.m_prizeBoxState[0] = c.collected;
        startLevel();
        // A wave of only the collected box is empty and dropped.
        ASSERT_EQ(missions().getWaveCount(), c.offered ? 2u : 1u);
        // If the box is offered, the last wave is the second with a soldier and a box. If not, the
        // first wave is gone and the one left holds the soldier alone.
        const cWave& last = *missions().getWave(missions().getWaveCount() - 1);
        EXPECT_EQ(last.m_groups.size(), c.offered ? 2u : 1u);
    }
}

struct sWaveText {
    unsigned current, total;
    int mode;
    const wchar_t* text;
    bool last;
};

TEST_F(MissionWaves, TheCounterReadsTheWaveOfTheCountAndTheBareNumberInATournament)
{
    // Mode 1 shows the bare number and does not report a last wave even at 5 of 5. Modes 0 and 2
    // show "current/total" and report it when the two are equal.
    const sWaveText cases[] = {
        {3, 10, 0, L"3/10", false}, {10, 10, 0, L"10/10", true}, {1, 1, 2, L"1/1", true}, {5, 5, 1, L"5", false}};
    startMission(mission(road(0, -80, 300), base(960, 300), {wave({group("soldier", "count=\"1\"")})}));
    for (const sWaveText& c : cases) {
        SCOPED_TRACE(c.text);
        // Set before the indicator is built, so that it sees the mode from its construction on.
        cApp::m_gameState->m_gameMode = c.mode;
        cNextAttack indicator(game->getWorld());
        cWaveInfo* info = indicator.getWaveInfo();
        ASSERT_NE(info, nullptr);
        indicator.setWave(c.current, c.total);
        EXPECT_EQ(std::wstring(info->getText().c_str()), std::wstring(c.text));
        EXPECT_EQ(info->isLastWave(), c.last);
    }
    cApp::m_gameState->m_gameMode = 0;
}

TEST_F(MissionWaves, TheIconsOfTheNextWaveAreCentredOnThePosition)
{
    // The kinds come back in ascending order, whatever the order of the groups in the file: a
    // fighter before a soldier still gives 0, 2.
    const struct {
        const char* name;
        std::vector<std::string> groups;
        std::vector<int> kinds;
    } cases[] = {
        {"soldiers", {group("soldier", "count=\"1\"")}, {0}},
        {"aircraft and soldiers", {group("fighter", "count=\"1\""), group("soldier", "count=\"1\"")}, {0, 2}},
        {"all three", {group("fighter", "count=\"1\""), group("truck", "count=\"1\""), group("soldier", "count=\"1\"")},
         {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        stopLevel();
        // The groups under test form the second wave. The truck in the first must not add a
        // vehicle icon of its own.
        startMission(mission(road(0, -80, 300), base(960, 300),
                             {wave({group("truck", "count=\"1\"")}), wave(c.groups)}));
        cNextAttack indicator(game->getWorld());
        // Three places are enough, one for each kind; several groups of a kind would share an
        // icon.
        Engine::cVector2 points[3];
        int kinds[3] = {-1, -1, -1};
        const int n = indicator.iconPositions(points, kinds);
        ASSERT_EQ(n, static_cast<int>(c.kinds.size()));
        const float delta = indicator.getIconDelta();
        // With a spacing of 0 all icons would fall on one point and the comparison below would
        // prove nothing.
        ASSERT_GT(delta, 0.0f);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(kinds[i], c.kinds[static_cast<size_t>(i)]);
            // The row is shifted left by half its width: two icons lie at -delta/2 and +delta/2,
            // three at -delta, 0 and +delta, and a single one on the position itself.
            EXPECT_FLOAT_EQ(points[i].x, indicator.getPosition().x - delta * static_cast<float>(n - 1) / 2 +
                                             delta * static_cast<float>(i));
            EXPECT_FLOAT_EQ(points[i].y, indicator.getPosition().y);
        }
    }
}

} // namespace
