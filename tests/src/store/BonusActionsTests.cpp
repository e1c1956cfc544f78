// The bonus-action base and registry over a hand-moved wall clock: start,
// stop, pause and restore with the time away, expiry while away, the gone
// time counted frame by frame and saved once a minute, the time-left text,
// and the registry's lookups.

#include "ActionsFixture.h"

#include "store/cBonusActionBase.h"
#include "store/cChristmasAction2012To2013.h"
#include "store/cFiftyPercentAction.h"
#include "store/cKeyedBonusAction.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using actions_test::ActionsFixture;

// Runs the promotions through their life over a wall clock moved by hand, with the game state as
// the store that outlasts the action objects. Time reaches an action in two ways: frames add their
// length to the gone time, and a restore adds the wall-clock time since the pause. start() builds
// the registry, so action files and stored keys that should count from the beginning have to be
// written before it. Action times are in seconds, while the clock counts microseconds, hence the
// division by kMicros.
constexpr int64_t kMicros = 1000000;

class BonusActions : public ActionsFixture {
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        writeAction("actions/christmas_action.xml", "", "percent=\"30\" time=\"3600\"");
        writeAction(cFiftyPercentAction::kFileName, "", "percent=\"50\" time=\"86400\"");
    }
    // Needs the registry to exist. It looks the action up on each call, so it stays usable after
    // the registry is rebuilt, when a reference kept from before would not.
    cBonusActionBase& christmas() { return *findBonusAction("christmas2012_to_2013"); }
    // The -1 stands for a key that is not stored, which a gone time of 0 could not be told from.
    static float storedGone(const char* key) { return cGameState::getFloat(key, -1.0f); }
};

TEST_F(BonusActions, TheRegistryHoldsTheSeventeenActionsAndLogsUnknownNames)
{
    start();
    ASSERT_NE(bonusActions, nullptr);
    EXPECT_EQ(bonusActions->size(), 17u);
    for (const char* name : {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics", "may9", "inapp",
                             "supply", "research", "experience", "award", "beginners", "commanders", "returners",
                             "first_group", "second_group", "third_group", "fifty_percent"}) {
        const cBonusActionBase* action = findBonusAction(name);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->name(), name);
    }
    EXPECT_EQ(findBonusAction("nothing"), nullptr);
    // Passed without a count, so the null pointer ends the list. The unknown name comes first, to
    // show that it is logged and the search still goes on to the next.
    const char* names[] = {"nothing", "christmas2012_to_2013", nullptr};
    EXPECT_FALSE(isAnyBonusActionActive(names));
    EXPECT_TRUE(log.contains("Invalid action name: nothing"));
    christmas().start();
    EXPECT_TRUE(isAnyBonusActionActive(names));
    const char* pair[] = {"bonus", "christmas2012_to_2013"};
    // Here a count is given instead of an end marker. "bonus" is not active and is passed over.
    const auto found = findActiveBonusActionName(2, pair);
    EXPECT_EQ(found.first, "christmas2012_to_2013");
    EXPECT_EQ(found.second, &christmas());
    stopBonusAction("christmas2012_to_2013");
    EXPECT_EQ(findActiveBonusAction(2, pair), nullptr);
}

TEST_F(BonusActions, FiftyPercentRunsFromTheFirstFrameAndStartsAgainAtItsFullDuration)
{
    makeState();
    cGameState::setTime("fifty_percent_action_start_time", 12345);
    // More than the action's 86400 seconds, so a gone time taken over from the store would end it
    // at once.
    cGameState::setFloat("fifty_percent_action_gone_time", 90000.0f);   // already over
    start();
    cBonusActionBase* fifty = findBonusAction("fifty_percent");
    ASSERT_NE(fifty, nullptr);
    frames(1);
    // Called for its effect, not its result: further down the same call starts the action again
    // after it has ended.
    fifty->isAvailable();
    EXPECT_TRUE(fifty->isActive());
    // A lower bound, because other active promotions may raise the multiplier too.
    EXPECT_GE(multiplier(), 1.5f);
    // Three steps of 30000 make 90000 seconds, past the day of 86400.
    for (int i = 0; i < 3; ++i)
        updateBonusActions(30000.0f);
    EXPECT_FALSE(fifty->isActive()) << "a day is over";
    fifty->isAvailable();
    EXPECT_TRUE(fifty->isActive());
    EXPECT_EQ(fifty->getTimeLeftText(), Engine::cWString(L"24:00:00"));
}

TEST_F(BonusActions, TheTimeLeftReadsHoursMinutesAndSeconds)
{
    start();
    cBonusActionBase& action = christmas();
    EXPECT_TRUE(action.getTimeLeftText().empty()) << "inactive";
    // 3725 = 3600 + 2 * 60 + 5, which reads 1:02:05. After 3666 seconds 59 are left.
    action.setDuration(3725);
    action.start();
    EXPECT_EQ(action.getTimeLeftText(), Engine::cWString(L"1:02:05"));
    action.update(3666.0f);
    EXPECT_EQ(action.getTimeLeftText(), Engine::cWString(L"0:00:59"));
    // The new duration keeps the 3666 seconds already gone: 96334 remain, which is 26 hours, 45
    // minutes and 34 seconds. Hours go on past 24 and do not turn into days.
    action.setDuration(100000);
    EXPECT_EQ(action.getTimeLeftText(), Engine::cWString(L"26:45:34"));
}

TEST_F(BonusActions, TimeAwayCountsAtRestoreWhateverTheMillisecondsWouldHaveBeen)
{
    struct Row {
        const char* label;
        int64_t startSeconds;
        int64_t awaySeconds;
    };
    // 1394182800: the low 32 bits of its milliseconds are negative;
    // 1395864271: 100 s before those bits wrap (every 49.7 days).
    const Row rows[] = {
        {"90 s", 1394000000, 90},
        {"negative low bits", 1394182800, 120},
        {"across the wrap", 1395864271, 600},
    };
    start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        ManualWallClock clock(row.startSeconds * kMicros);
        cBonusActionBase& action = christmas();
        // The row before leaves the action running, so it is stopped to let start() set the gone
        // time to 0 again.
        action.stop();
        action.start();
        // Ten seconds in memory, too few for the save that comes once a minute. The restore builds
        // on the stored 0, so they do not appear in the result.
        action.update(10.0f);
        pauseBonusActions();
        clock.advanceSeconds(static_cast<double>(row.awaySeconds));
        restoreBonusActions();
        EXPECT_TRUE(action.isActive());
        EXPECT_NEAR(action.getGoneTime(), static_cast<double>(row.awaySeconds), 0.01)
            << "the stored gone time (0 at start) plus the time away";
        EXPECT_NEAR(storedGone("christmas_action_gone_time"), static_cast<float>(row.awaySeconds), 0.01f);
    }
}

TEST_F(BonusActions, APauseStoredAfterNowCountsAsNow)
{
    start();
    cBonusActionBase& action = christmas();
    action.start();
    pauseBonusActions();
    wall.advanceSeconds(-7200.0);   // the clock set back
    // Taken as it is, the difference would be -7200 seconds and would lengthen the action; it
    // counts as 0.
    restoreBonusActions();
    EXPECT_TRUE(action.isActive());
    EXPECT_NEAR(action.getGoneTime(), 0.0, 0.01);
}

TEST_F(BonusActions, ExpiryWhileAwayKeepsTheStartAfterARestartAndStopsOnReturn)
{
    start();
    christmas().start();
    // Copied out, because the action object is destroyed before the comparison.
    const int64_t started = christmas().getStartTime();
    // The program ends (pausing its actions) and starts again later: the
    // action stays inactive, its start kept.
    destroyBonusActions();
    // 4000 seconds away exceed the 3600 that the action file sets.
    wall.advanceSeconds(4000.0);
    createBonusActions();
    EXPECT_FALSE(christmas().isActive());
    EXPECT_EQ(christmas().getStartTime(), started);
    EXPECT_EQ(cGameState::getTime("christmas_action_start_time", 0), static_cast<int32_t>(started));

    // Back from the background instead: the running action stops.
    cGameState::setTime("christmas_action_start_time", 0);
    createBonusActions();
    christmas().start();
    pauseBonusActions();
    wall.advanceSeconds(4000.0);
    restoreBonusActions();
    EXPECT_FALSE(christmas().isActive());
    // The default of -1 shows that a 0 was really stored, and not that the key is missing.
    EXPECT_EQ(cGameState::getTime("christmas_action_start_time", -1), 0);
    EXPECT_EQ(christmas().getPeriodTime(), wall.now() / kMicros);
}

TEST_F(BonusActions, TheGoneTimeIsSavedOnceAMinuteForActiveAndInactiveActions)
{
    start();
    // Gives the key a value, so that the check at 30 seconds does not read the default of -1.
    cGameState::setFloat("christmas_action_gone_time", 0.0f);
    frames(30 * 60);
    EXPECT_FLOAT_EQ(storedGone("christmas_action_gone_time"), 0.0f) << "30 s: not yet";
    frames(32 * 60);
    // 62 seconds have run by now, but the store holds the count from the last save, at about 61.
    EXPECT_NEAR(storedGone("christmas_action_gone_time"), 61.0f, 0.1f) << "inactive, still counted";
}

TEST_F(BonusActions, SixDaysOfFramesAtSixtyPerSecondCountSixDays)
{
    start();
    cBonusActionBase& action = christmas();
    // One day longer than the run, so that the action is still active at the end.
    action.setDuration(7 * 86400);
    action.start();
    const int count = 6 * 86400 * 60;
    for (int i = 0; i < count; ++i)
        action.update(1.0f / 60.0f);
    EXPECT_TRUE(action.isActive());
    // Near 518400 a float moves in steps of 1/32 second, so a float total fed with 1/60 at a time
    // would drift far beyond this one second.
    EXPECT_NEAR(action.getGoneTime(), 6.0 * 86400.0, 1.0);
    // The stored value may be as old as the last save, so it is allowed to lag by about a minute.
    EXPECT_NEAR(storedGone("christmas_action_gone_time"), 6.0f * 86400.0f, 62.0f);
    const Engine::cWString left = action.getTimeLeftText();
    EXPECT_TRUE(left == L"24:00:00" || left == L"23:59:59") << Engine::cString(left);
}

TEST_F(BonusActions, AnOldEndTimeUnderTheGoneKeyIsDropped)
{
    makeState();
    cGameState::setTime("fifty_percent_action_start_time", static_cast<int32_t>(wall.now() / kMicros - 600));
    // A point in time where a number of gone seconds belongs. Read as gone seconds it would exceed
    // any duration and end an action that began only 600 seconds ago.
    cGameState::setTime("fifty_percent_action_gone_time", static_cast<int32_t>(wall.now() / kMicros + 80000));
    start();
    EXPECT_EQ(cGameState::getTime("fifty_percent_action_gone_time", -1), -1);
    EXPECT_TRUE(findBonusAction("fifty_percent")->isActive());
}

} // namespace
