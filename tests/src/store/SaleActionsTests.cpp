// The sale and seasonal actions: the level bonus's rule, the Olympic and
// Christmas data, the May 9 period and bonus world, and the configurable
// actions' server configuration.

#include "ActionsFixture.h"

#include "store/cBonusAction.h"
#include "store/cChristmasAction2013To2014.h"
#include "store/cConfigureAction.h"
#include "store/cMay9BonusAction.h"
#include "store/cOlympicsBonusAction.h"
#include "shop/cPageSuppliesSub.h"

#include <rapidjson/document.h>

#include "iHttpTransport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace {

using actions_test::ActionsFixture;

// Gives noon, local time, on the given date as microseconds since the epoch. std::tm counts years
// from 1900 and months from zero, so 2014-5-9 is stored as tm_year 114 and tm_mon 4. Noon keeps
// the moment well inside the local day, whichever time zone the tests run in.
int64_t localNoon(int year, int month, int day)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = 12;
    // A negative flag lets mktime work out whether daylight saving applies on that date; a fixed 0
    // or 1 would move the hour in part of the year.
    time.tm_isdst = -1;
    // The cast comes before the multiplication so that the microseconds are computed in 64 bits
    // even where time_t is narrower.
    return static_cast<int64_t>(std::mktime(&time)) * 1000000;
}

class SaleActions : public ActionsFixture {
protected:
    // Writes the action files but does not call start(): each test does that itself, so it can
    // still add or replace documents that have to be there when the actions load.
    void SetUp() override
    {
        ActionsFixture::SetUp();
        // The level bonus rows below are measured against these limits: with after_mission 3 and
        // after_wave 4, the counters 2 and 3 already pass, while wave counter 2 does not.
        writeAction(cBonusAction::kFileName, "after_mission=\"3\" after_wave=\"4\"", "percent=\"20\" time=\"600\"");
        folders.writeDocumentsFile(cOlympicsBonusAction::kFileName,
                                   "<a><action percent=\"25\" time=\"900\" bonus_stars=\"35\"/></a>");
        // 7384 seconds is 2 * 3600 + 3 * 60 + 4, which the duration check expects to read as
        // 2:03:04.
        folders.writeDocumentsFile(cChristmasAction2013To2014::kFileName,
                                   "<a><action percent=\"40\" time=\"7384\" bonus_stars=\"20\"/></a>");
        folders.writeDocumentsFile(cMay9BonusAction::kFileName,
                                   "<a><mission_bonus bonus=\"100\"/><period><start day=\"7\" month=\"5\" year=\"2014\"/>"
                                   "<finish day=\"11\" month=\"5\" year=\"2014\"/></period>"
                                   "<action percent=\"90\" time=\"100\"/></a>");
    }
};

// Each row starts from an empty profile and a new game state, so nothing one row stores can decide
// the next one.
TEST_F(SaleActions, TheLevelBonusIsForPlayersInALevelWhoNeverBoughtStars)
{
    struct Row {
        const char* label;
        std::function<void(cGameState&)> prepare;
        bool available;
    };
    // The state in which the bonus is available. The other rows call it first and then change one
    // condition, so a wrong answer points to that condition; called last, it would overwrite the
    // mode or the wave they set.
    auto ready = [](cGameState& s) {
        cApp::m_mode = cApp::MODE_LEVEL;
        cGameState::setInt("finish_missions_count", 2);
        s.m_waves = 3;
    };
    const Row rows[] = {
        {"first time in a level", ready, true},
        {"bought stars once",
         [&](cGameState& s) {
             ready(s);
             cGameState::setInt("buy_stars_count", 1);
         },
         false},
        {"on the map", [&](cGameState& s) {
             ready(s);
             cApp::m_mode = cApp::MODE_SELECTION;
         },
         false},
        {"a co-op game", [&](cGameState& s) {
             ready(s);
             s.m_gameMode = 2;
         },
         false},
        {"an early wave", [&](cGameState& s) {
             ready(s);
             s.m_waves = 2;
         },
         false},
        {"run before, cool-down not over",
         [&](cGameState& s) {
             ready(s);
             // A stored start time marks the action as run before, which brings the cool-down into
             // play. The first row has no such key and is available without waiting.
             cGameState::setTime("bonus_action_start_time", 5);
             cGameState::setFloat("bonus_action_gone_time", 10800.0f);
         },
         false},
        {"run before, cool-down over", [&](cGameState& s) {
             ready(s);
             cGameState::setTime("bonus_action_start_time", 5);
             // The elapsed time has to exceed the cool-down: 10800 seconds gone is still too
             // early, 10801 is enough.
             cGameState::setFloat("bonus_action_gone_time", 10801.0f);
         },
         true},
    };
    // The mode is static and outlives the game state, so the value found here is put back after
    // the rows.
    const int savedMode = cApp::m_mode;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // The maps are emptied before start() so that the new state and actions find no old keys;
        // the row's own values are set afterwards, on the state that start() made.
        state_test::clearProfileMaps();
        dropState();
        start();
        row.prepare(*cApp::m_gameState);
        // Looked up again in each row, because start() has run since the last one.
        cBonusActionBase* bonus = findBonusAction("bonus");
        ASSERT_NE(bonus, nullptr);
        EXPECT_EQ(bonus->isAvailable(), row.available);
        EXPECT_EQ(static_cast<cBonusAction*>(bonus)->getCoolDown(), 10800);
    }
    cApp::m_mode = savedMode;
}

// The Olympic action waits for its "shown" flag: unavailable without it, available once it is 1,
// and unavailable again after start().
TEST_F(SaleActions, TheOlympicAndNewYearActionsReadTheirStars)
{
    start();
    cBonusActionBase* olympics = findBonusAction("olympics");
    EXPECT_EQ(olympics->getBonusStars(), 35);
    EXPECT_EQ(olympics->getPercent(), 25);
    EXPECT_FALSE(olympics->isAvailable());
    cGameState::setInt("is_olympic_bonus_shown", 1);
    EXPECT_TRUE(olympics->isAvailable());
    olympics->start();
    EXPECT_FALSE(olympics->isAvailable()) << "started once";
    auto* newYear = static_cast<cChristmasAction2013To2014*>(findBonusAction("christmas2013_to_2014"));
    EXPECT_EQ(newYear->getBonusStars(), 20);
    EXPECT_EQ(newYear->getDurationText(), Engine::cWString(L"2:03:04")) << "inactive too";
    EXPECT_FALSE(newYear->isAvailable()) << "no achievements";
}

// The date alone decides here: the action object stays the same while the clock changes, so
// isAvailable() has to look at the clock on each call.
TEST_F(SaleActions, May9RunsByTheLocalDateAndKeepsNothingInTheActionKeys)
{
    struct Row {
        int year, month, day;
        bool available;
    };
    // Against a file period of 7 to 11 May 2014 the rows expect the 6th and the whole finish day
    // to count and the 12th not to. The 2013 and 2015 rows show that the year is compared too.
    const Row rows[] = {{2014, 4, 30, false}, {2014, 5, 6, true}, {2014, 5, 9, true}, {2014, 5, 11, true},
                        {2014, 5, 12, false}, {2013, 5, 9, false}, {2015, 5, 9, false}};
    start();
    auto* may9 = static_cast<cMay9BonusAction*>(findBonusAction("may9"));
    EXPECT_EQ(may9->getMissionBonus(), 100);
    EXPECT_EQ(may9->getPercent(), 0) << "its file's action is not read";
    for (const Row& row : rows) {
        ManualWallClock clock(localNoon(row.year, row.month, row.day));
        EXPECT_EQ(may9->isAvailable(), row.available) << row.year << "-" << row.month << "-" << row.day;
    }
    EXPECT_EQ(may9->getBonusWorld(), -1) << "inactive";
    // The default -5 differs from the -1 of "no world", so a missing key can be told from a stored
    // -1.
    EXPECT_EQ(cGameState::getInt(cMay9BonusAction::kWorldKey, -5), -5) << "nothing chosen";
    may9->start();
    // Getting the default back after start() proves that no start time was written under the usual
    // action key.
    EXPECT_EQ(cGameState::getTime("may9_action_start_time", -5), -5);
}

TEST_F(SaleActions, TheConfigurableActionsTakeTheirItemsFromAServerArray)
{
    start();
    // The array is read as name and value pairs. "type" feeds the supply action like "supply"
    // does, "page" feeds research, the number 7 is no item for "inapp", and the last "percent" has
    // no value and leaves 35 standing.
    const char* config = R"(["percent", 35, "inapp", "Package3", "supply", "auto_repair", "type", "god_hand",
                             "page", "2", "inapp", 7, "percent"])";
    // Through the engine's reader, which gives the parser a stack of its own.
    rapidjson::Document json;
    ASSERT_FALSE(Engine::parseJsonText(config, std::strlen(config), json).IsError());
    struct Row {
        const char* name;
        std::vector<std::string> items;
    };
    // The same array goes to all five actions: each picks out its own items, and those with none
    // still take the percent.
    const Row rows[] = {{"inapp", {"Package3"}},
                        {"supply", {"auto_repair", "god_hand"}},
                        {"research", {"2"}},
                        {"experience", {}},
                        {"award", {}}};
    for (const Row& row : rows) {
        // The cast gives null both for an unknown name and for an action of another class, so one
        // check covers the two cases.
        auto* action = dynamic_cast<cConfigureAction*>(findBonusAction(row.name));
        ASSERT_NE(action, nullptr) << row.name;
        EXPECT_TRUE(action->isAvailable());
        EXPECT_FALSE(action->contains("Package3")) << "nothing before a configuration";
        action->applyServerConfig(json);
        EXPECT_EQ(action->items(), row.items) << row.name;
        EXPECT_EQ(action->getPercent(), 35) << row.name;
        for (const std::string& item : row.items)
            EXPECT_TRUE(action->contains(item));
    }
    rapidjson::Document notAnArray;
    const char* object = R"({"percent": 80})";
    ASSERT_FALSE(Engine::parseJsonText(object, std::strlen(object), notAnArray).IsError());
    // An object instead of an array is ignored: the award action keeps the 35 it got in the loop
    // above and does not take 80.
    findBonusAction("award")->applyServerConfig(notAnArray);
    EXPECT_EQ(findBonusAction("award")->getPercent(), 35);
}

TEST_F(SaleActions, ThePagesSupplyTestIsTheSupplyActionsItemList)
{
    start();
    auto* supply = dynamic_cast<cConfigureAction*>(findBonusAction("supply"));
    ASSERT_NE(supply, nullptr);
    // Sets the items directly, without a server array, so the page's test must consult the
    // action's present list.
    supply->setItems({"-", "auto_repair"});
    ASSERT_TRUE(cPageSuppliesSub::s_supplyActionContains);
    EXPECT_TRUE(cPageSuppliesSub::s_supplyActionContains("auto_repair"));
    EXPECT_FALSE(cPageSuppliesSub::s_supplyActionContains("god_hand"));
}

} // namespace

namespace {

// The argument of getMissionCount() is a world index, not a world number: index 1 is world 2 with
// two missions, index 2 is world 300 with four, and index 7 does not exist and gives 0.
TEST_F(SaleActions, TheMay9BonusWorldMissesTheMostMedalPointsAndTheLowerIndexWinsATie)
{
    folders.writeDocumentsFile("game/game_configs.xml",
                               "<game_configs><ios><Type-1><Full>"
                               "<w world_number=\"1\" mission_count=\"-1\" is_coming_soon=\"0\"/>"
                               "<w world_number=\"2\" mission_count=\"-1\" is_coming_soon=\"0\"/>"
                               "<w world_number=\"300\" mission_count=\"-1\" is_coming_soon=\"0\"/>"
                               "</Full></Type-1></ios></game_configs>");
    folders.writeDocumentsFile("game/worlds.xml", "<worlds_info><worlds>"
                                                  "<world world_number=\"1\" path=\"game/m1.xml\"/>"
                                                  "<world world_number=\"2\" path=\"game/m2.xml\"/>"
                                                  "<world world_number=\"300\" path=\"game/m3.xml\"/>"
                                                  "</worlds></worlds_info>");
    folders.writeDocumentsFile("game/m1.xml", "<missions><mission/><mission/></missions>");
    folders.writeDocumentsFile("game/m2.xml", "<missions><mission/><mission/></missions>");
    folders.writeDocumentsFile("game/m3.xml", "<missions><mission/><mission/><mission/><mission/></missions>");
    start();
    ASSERT_NE(cGameConfig::m_this, nullptr);
    EXPECT_EQ(cMay9BonusAction::getMissionCount(1), 2);
    EXPECT_EQ(cMay9BonusAction::getMissionCount(2), 4);
    EXPECT_EQ(cMay9BonusAction::getMissionCount(7), 0);
    struct Row {
        const char* label;
        int world0Stars;
        int world1Stars;
        int chosen;
    };
    // World index 2 (number 300) is never a candidate however much it misses.
    for (const Row& row : {Row{"a tie", 0, 0, 0}, Row{"the second misses more", 5, 2, 1},
                           Row{"the first misses more", 1, 6, 0}}) {
        SCOPED_TRACE(row.label);
        // The keys use the world index too. With 5 points in world 0 and 2 in world 1, equal
        // mission counts leave world 1 missing more, so 1 is chosen.
        cGameState::setInt("world_0_mission_0_state", row.world0Stars);
        cGameState::setInt("world_1_mission_0_state", row.world1Stars);
        // Removes the world kept by the previous row, so that start() has to choose afresh.
        state_test::props<int>().erase(Engine::cString(cMay9BonusAction::kWorldKey));
        cMay9BonusAction may9;
        may9.start();
        EXPECT_EQ(may9.getBonusWorld(), row.chosen);
        EXPECT_EQ(cGameState::getInt(cMay9BonusAction::kWorldKey, -1), row.chosen) << "kept";
    }
}

} // namespace
