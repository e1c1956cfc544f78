// The six pack offers: their data, their availability rules in one table,
// the waiting period of the money groups, and which one selectPackAction
// offers with and without a running pack.

#include "ActionsFixture.h"

#include "store/cBonusActionBase.h"

#include "DateTime.h"
#include "Platform.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <string>

namespace {

using actions_test::ActionsFixture;

// Writes six pack definitions as XML, loads them with start() and asks the actions whether they
// may be offered. The answers depend on the last world and mission, on profile values such as
// purchase counts and stored times, and on a clock the tests move by hand. Definitions, and any
// stored time an action should load, must be in place before start(); rules can be prepared after
// it. Asking is not always free of effects: isAvailable() and selectPackAction() can both write to
// the profile.
constexpr int64_t kMicros = 1000000;

// Local noon of a date as wall-clock microseconds.
int64_t localNoon(int year, int month, int day)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 12;
    time.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&time)) * kMicros;
}

// Packs the calendar fields directly, with no mktime, in the form last_visit_date is stored in.
int32_t packedDate(int year, int month, int day)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 12;
    return static_cast<int32_t>(Engine::packDateTime(time));
}

class PackActions : public ActionsFixture {
protected:
    void SetUp() override
    {
        ActionsFixture::SetUp();
        // Shared by all six files. The space at the end matters, as each file appends its own
        // attributes.
        const std::string pack = "price=\"1.99\" economy=\"40\" bonus_stars=\"50\" supplies=\"1,2,3,4\" ";
        writeAction("actions/beginners_pack_action.xml", pack + "purchase=\"BeginnersPack\" after_level=\"3\"",
                    "time=\"600\"");
        // Written out by hand to put attributes on the root as well: there 5 and 70 stand against
        // the condition's 4 and 50. The purchase value has a tail after its spaces, which the
        // parsed id must drop.
        folders.writeDocumentsFile("actions/commanders_pack_action.xml",
                                   "<a after_level=\"5\" bonus_stars=\"70\"><condition " + pack +
                                       "purchase=\"CommandersPack  x\" after_level=\"4\"/><action time=\"600\"/></a>");
        writeAction("actions/returners_pack_action.xml", pack + "day_count=\"3\"", "time=\"600\"");
        writeAction("actions/first_pack_action.xml", pack + "period=\"1000\"", "time=\"600\"");
        // Periods are in seconds. With 2000.5 a wait of 2001 seconds is just enough.
        writeAction("actions/second_pack_action.xml", pack + "period=\"2000.5\"", "time=\"600\"");
        writeAction("actions/third_pack_action.xml", pack + "period=\"3000\"", "time=\"600\"");
    }
    // Purchases giving money group 0, 1 or 2.
    static void moneyGroup(int group)
    {
        // Indexed by group, so only 0 to 2 are valid. Group 1 is one purchase with a total of 3,
        // group 2 is two purchases with a total of 10.
        const int counts[] = {0, 1, 2};
        const int totals[] = {0, 3, 10};
        cGameState::setInt("purchase_count", counts[group]);
        cGameState::setInt("total_money_purchases", totals[group]);
    }
    static void installedDaysAgo(int days)
    {
        // The install date is a day number, so subtracting days moves it back. It reads the
        // current wall clock, which therefore has to be set first.
        cGameState::setInt("date_install", Engine::countDaysOfDate(Platform::getLocalWallTime()) - days);
    }
    // Valid only while a game state exists; a reference kept across dropState() would dangle.
    cGameState& state() { return *cApp::m_gameState; }
};

TEST_F(PackActions, ThePackDataComesFromTheConditionAndTheRootOverridesIt)
{
    start();
    const cBonusActionBase* beginners = findBonusAction("beginners");
    EXPECT_FLOAT_EQ(beginners->getPrice(), 1.99f);
    EXPECT_FLOAT_EQ(beginners->getEconomy(), 40.0f);
    EXPECT_EQ(beginners->getBonusStars(), 50);
    EXPECT_EQ(beginners->getSupplies(), (cBonusActionBase::Supplies{1, 2, 3, 4}));
    EXPECT_EQ(beginners->getPurchaseId(), "BeginnersPack");
    EXPECT_EQ(beginners->getDuration(), 600u);
    const cBonusActionBase* commanders = findBonusAction("commanders");
    EXPECT_EQ(commanders->getBonusStars(), 70) << "the root's attribute wins";
    EXPECT_EQ(commanders->getPurchaseId(), "CommandersPack");
    state().m_lastMission = 5;
    EXPECT_TRUE(findBonusAction("commanders")->isAvailable()) << "the root's after_level";
}

TEST_F(PackActions, TheAvailabilityRules)
{
    struct Row {
        const char* label;
        const char* action;
        // Runs after start(), on the fresh state of its row.
        std::function<void(cGameState&)> prepare;
        bool available;
    };
    const Row rows[] = {
        {"beginners at its mission", "beginners", [](cGameState& s) { s.m_lastMission = 3; }, true},
        {"beginners a mission early", "beginners", [](cGameState& s) { s.m_lastMission = 2; }, false},
        {"beginners on another world", "beginners",
         [](cGameState& s) {
             // Mission 3 would fit, so the world alone refuses the offer.
             s.m_lastWorld = 1;
             s.m_lastMission = 3;
         },
         false},
        {"beginners once started and stopped", "beginners",
         [](cGameState& s) {
             s.m_lastMission = 3;
             // A stored start time rules the pack out even when it is 0: having been started once
             // is what counts.
             cGameState::setTime("beginners_action_start_time", 0);
         },
         false},
        {"commanders at its mission", "commanders", [](cGameState& s) { s.m_lastMission = 5; }, true},
        {"commanders on a used world", "commanders",
         [](cGameState& s) {
             // The mark belongs to world 1 and is set by hand here, as if the pack had already
             // been offered there.
             s.m_lastWorld = 1;
             s.m_lastMission = 5;
             cGameState::setInt("world_1_commanders_action", 1);
         },
         false},
        {"returners never visited", "returners", [](cGameState&) {}, false},
        {"returners three days away across the new year", "returners",
         [](cGameState&) { cGameState::setInt("last_visit_date", packedDate(2013, 12, 30)); }, true},
        {"returners one day away", "returners",
         [](cGameState&) { cGameState::setInt("last_visit_date", packedDate(2014, 1, 1)); }, false},
        {"first group on day 3", "first_group",
         [](cGameState&) {
             moneyGroup(0);
             installedDaysAgo(3);
         },
         true},
        {"first group on day 2", "first_group",
         [](cGameState&) {
             moneyGroup(0);
             installedDaysAgo(2);
         },
         false},
        {"first group after a purchase", "first_group",
         [](cGameState&) {
             // Five days would be enough, so the purchase alone refuses it.
             moneyGroup(1);
             installedDaysAgo(5);
         },
         false},
        {"one small purchase: second group", "second_group", [](cGameState&) { moneyGroup(1); }, true},
        {"one small purchase: not third", "third_group", [](cGameState&) { moneyGroup(1); }, false},
        {"more purchases: third group", "third_group", [](cGameState&) { moneyGroup(2); }, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Set before start() and prepare(), which may read the time. From this date, 30 December
        // 2013 is three days back and meets day_count 3, while 1 January is one day back and does
        // not.
        ManualWallClock clock(localNoon(2014, 1, 2));
        // Marks and start times of an earlier row would change the next answers, so both profile
        // and state are renewed.
        state_test::clearProfileMaps();
        dropState();
        start();
        row.prepare(state());
        cBonusActionBase* action = findBonusAction(row.action);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->isAvailable(), row.available);
    }
}

TEST_F(PackActions, CommandersIsOfferedOncePerWorldAndAskingMarksIt)
{
    start();
    state().m_lastMission = 5;
    cBonusActionBase* commanders = findBonusAction("commanders");
    EXPECT_TRUE(commanders->isAvailable());
    // The question itself wrote this mark, so a second call in the same world gets false. Code
    // that only wants to look uses up the offer.
    EXPECT_EQ(cGameState::getInt("world_0_commanders_action", 0), 1);
    EXPECT_FALSE(commanders->isAvailable());
    state().m_lastWorld = 1;
    EXPECT_TRUE(commanders->isAvailable());
}

TEST_F(PackActions, SelectPackActionOffersTheFirstAvailableOnlyWhileNoneRuns)
{
    start();
    // Makes the second group available beside the beginners' pack, so the next check also shows
    // which comes first.
    moneyGroup(1);
    state().m_lastMission = 3;
    EXPECT_EQ(selectPackAction(), findBonusAction("beginners"));
    findBonusAction("beginners")->start();
    const int64_t now = wall.now() / kMicros;
    // The call does more than return null: it stamps the current time on the waiting period of
    // money groups that are available.
    EXPECT_EQ(selectPackAction(), nullptr) << "a pack runs";
    EXPECT_EQ(cGameState::getTime("second_money_group_action_period_time", -1), static_cast<int32_t>(now))
        << "the available second group waits again";
    EXPECT_EQ(cGameState::getTime("third_money_group_action_period_time", -1), -1) << "not available: untouched";
    findBonusAction("beginners")->stop();
    // The beginners' pack is out, having been started once. The second group still holds its old
    // period in the object, although the profile already has the new stamp.
    EXPECT_EQ(selectPackAction(), findBonusAction("second_group")) << "its period in memory until a restore";
    // Reads the stamp back from the profile, so the wait of 2000.5 seconds now applies.
    restoreBonusActions();
    EXPECT_EQ(selectPackAction(), nullptr) << "restored, it waits its period";
    wall.advanceSeconds(2001.0);
    EXPECT_EQ(selectPackAction(), findBonusAction("second_group"));
}

TEST_F(PackActions, APeriodStoredAfterNowCountsAsNow)
{
    const int64_t now = wall.now() / kMicros;
    makeState();
    // Ten days ahead is 864000 seconds. It is stored before start(), which loads it and cuts it
    // down to now.
    cGameState::setTime("second_money_group_action_period_time", static_cast<int32_t>(now + 10 * 86400));
    start();
    moneyGroup(1);
    cBonusActionBase* second = findBonusAction("second_group");
    EXPECT_EQ(second->getPeriodTime(), now);
    EXPECT_FALSE(second->isAvailable());
    wall.advanceSeconds(2001.0);
    EXPECT_TRUE(second->isAvailable()) << "the period ran from now, not from ten days ahead";
}

TEST_F(PackActions, StartAndStopKeepTheWaitingPeriodOfAMoneyGroup)
{
    start();
    cBonusActionBase* first = findBonusAction("first_group");
    first->start();
    // Starting stores 0 and stopping stores the time of the stop, so the wait is counted from the
    // end of the offer.
    EXPECT_EQ(cGameState::getTime("first_money_group_action_period_time", -1), 0);
    // Moves the clock so that the stop time differs from the start time.
    wall.advanceSeconds(100.0);
    first->stop();
    EXPECT_EQ(cGameState::getTime("first_money_group_action_period_time", -1),
              static_cast<int32_t>(wall.now() / kMicros));
    // The default of -1 shows that the key is absent until a pause writes it.
    EXPECT_EQ(cGameState::getTime("beginners_action_pause_time", -1), -1);
    findBonusAction("beginners")->start();
    pauseBonusActions();
    EXPECT_EQ(cGameState::getTime("beginners_action_pause_time", -1), static_cast<int32_t>(wall.now() / kMicros))
        << "a time key of its name";
}

} // namespace
