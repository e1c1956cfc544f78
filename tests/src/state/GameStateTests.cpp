// The player state over the profile store: save and load, hero slots,
// masked values, caps, rewards, reset and replacement.

#include "shell/AppGlue.h"
#include "src/StateFixture.h"
#include "state/cProfileProperties.h"
#include "game/cTutorialManager.h"

#include <cstring>
#include <limits>

namespace {

using namespace state_test;

// Drives the player state from both sides: tests put raw values into the profile maps through
// props() or call the setters, run load(), save(), a reset or a restart, and compare the getters,
// the maps and the log. A restarted state shows what really reached the stored profile, while
// load() on a living state reads the maps as they stand. Only one state can live at a time,
// because its bots store refuses a second, so the table tests drop the state before the next case.
class GameState : public StateFixture {};

TEST_F(GameState, SaveAndLoadKeepStarsProgressAndScoresButNotZeroScores)
{
    cGameState& state = makeState();
    state.setStars(42);
    state.m_lastWorld = 1;
    state.m_lastMission = 3;
    state.setComplexity(2);
    state.setWorldScore(100, 900);
    state.setWorldScore(200, 0);
    state.save();
    EXPECT_TRUE(log.contains(" --- Profile has been stored."));
    // A zero score is not written.
    EXPECT_EQ(props<int>().count("world_200_score"), 0u);
    EXPECT_EQ(props<int>()["world_100_score"], 900);
    // The count is the highest world number plus one, 200 + 1, not the number of scores. World 200
    // counts although its zero score is not written.
    EXPECT_EQ(props<int>()["worlds_score_count"], 201);

    // A zero score put into the profile by hand is dropped by load.
    props<int>()["world_150_score"] = 0;
    // Stored through the profile itself, not the state, so that the zero gets into the file.
    // Number 150 lies below the count of 201, so load comes across it.
    Engine::cProfile::m_this->save();

    cGameState& again = restart();
    EXPECT_TRUE(log.contains(" --- Profile has been loaded."));
    EXPECT_EQ(again.getStars(), 42);
    EXPECT_EQ(again.m_lastWorld, 1);
    EXPECT_EQ(again.m_lastMission, 3);
    EXPECT_EQ(again.m_complexity, 2);
    EXPECT_EQ(again.getWorldScore(100), 900);
    EXPECT_EQ(again.getWorldScore(200), 0);
    EXPECT_EQ(props<int>().count("world_150_score"), 0u);
    std::string version;
    getAppVersion(version, 0);
    EXPECT_EQ(std::string(props<Engine::cString>()["application_version"]), version);
}

// An id 0 anywhere in the list means that slots are counted from zero, and then each id goes up by
// one: {1, 0} becomes {2, 1}. The whole list has to be looked at first. Taken one by one, the 1
// would stay, and the 0 would then move to 1 as well and collide with it.
TEST_F(GameState, HeroSlotIdsMoveToOneBasedAsAWhole)
{
    struct sCase {
        std::vector<int> ids;
        std::vector<int> slots;   // kinds 0, 1, ... in the order of the entries
    } cases[] = {
        {{0, 1}, {1, 2}},
        {{1, 2}, {1, 2}},
        {{1, 0}, {2, 1}},   // the id 0 comes last: the shift still applies to both
    };
    for (const sCase& c : cases) {
        clearProfileMaps();
        cGameState& state = makeState();
        props<int>()["hero_towers_count"] = static_cast<int>(c.ids.size());
        for (size_t i = 0; i < c.ids.size(); ++i) {
            props<int>()[formatProfileProperty(PP_HERO_TOWER_SLOT_ID, static_cast<int>(i))] = c.ids[i];
            // The kind is the entry's own index, so the checks below can tell which entry landed
            // in which slot. The path "01" must come back as text, with its leading zero.
            props<Engine::cString>()[formatProfileProperty(PP_HERO_TOWER_SLOT, static_cast<int>(i))] =
                std::to_string(i) + " 1.5 2 1 01";
        }
        state.load();
        ASSERT_EQ(state.heroTowers().size(), c.ids.size()) << "ids " << c.ids[0] << "," << c.ids[1];
        for (size_t i = 0; i < c.slots.size(); ++i) {
            const auto it = state.heroTowers().find(c.slots[i]);
            ASSERT_NE(it, state.heroTowers().end()) << "slot " << c.slots[i];
            EXPECT_EQ(it->second.m_kind, static_cast<int>(i));
            EXPECT_EQ(it->second.m_path, "01");
        }
        dropState();
        dropProfile();
    }
}

TEST_F(GameState, DuplicateNegativeAndExcessiveHeroEntriesAreRefused)
{
    cGameState& state = makeState();
    props<int>()["hero_towers_count"] = 3;
    // No id is 0, so nothing is shifted. The first 2 is kept, the second is refused as a duplicate
    // and -4 as negative, which makes two warnings; kind 0 shows that the first entry won.
    const int ids[] = {2, 2, -4};
    for (int i = 0; i < 3; ++i) {
        props<int>()[formatProfileProperty(PP_HERO_TOWER_SLOT_ID, i)] = ids[i];
        props<Engine::cString>()[formatProfileProperty(PP_HERO_TOWER_SLOT, i)] = std::to_string(i) + " 0 0 0 ";
    }
    state.load();
    ASSERT_EQ(state.heroTowers().size(), 1u);
    EXPECT_EQ(state.heroTowers().at(2).m_kind, 0);
    EXPECT_EQ(log.count("(WW) Hero tower"), 2);

    // Counts that would drive huge loops are refused.
    props<int>()["hero_towers_count"] = 5000;
    props<int>()["worlds_score_count"] = std::numeric_limits<int>::max();
    state.load();
    // The hero from the load before is gone too: a refused count leaves an empty table, not the
    // old one.
    EXPECT_TRUE(state.heroTowers().empty());
    EXPECT_EQ(state.getWorldScore(0), 0);
    EXPECT_TRUE(log.contains("(WW) Profile value hero_towers_count 5000 is out of range"));
    EXPECT_TRUE(log.contains("(WW) Profile value worlds_score_count"));

    // Reads past the end do not grow the table; numbers past the limit are not stored.
    EXPECT_EQ(state.getWorldScore(4000000000u), 0);
    // Storing this number would need a table of more than a billion entries, so the call is
    // dropped and the score reads 0.
    state.setWorldScore(1u << 30, 5);
    EXPECT_EQ(state.getWorldScore(1u << 30), 0);
    state.save();
    // Zero shows that neither the read far past the end nor the refused write made the table grow,
    // and that save replaces the bad count.
    EXPECT_EQ(props<int>()["worlds_score_count"], 0);
}

TEST_F(GameState, SavedHeroSlotsComeBackUnderTheirIds)
{
    cGameState& state = makeState();
    cHeroTowerProperties hero(3, 12.5f, 2, 1);
    // The path becomes "/1", where the slash fills the level without a choice.
    hero.setBranch(1, 1);
    state.setHeroTowerProperties(4, hero);
    // Slots 4 and 1 leave gaps, so the ids have to be stored with the entries. Kind 0 is a real
    // hero; an empty record has kind -1.
    state.setHeroTowerProperties(1, cHeroTowerProperties(0, 0, 0, 0));
    state.save();
    cGameState& again = restart();
    ASSERT_EQ(again.heroTowers().size(), 2u);
    EXPECT_EQ(again.heroTowers().at(4), hero);
    EXPECT_EQ(again.heroTowers().at(1).m_kind, 0);
    // A missing slot reads as an empty record.
    EXPECT_EQ(again.getHeroTowerProperties(7).m_kind, -1);
}

TEST_F(GameState, CurrenciesAndLivesNeverSitPlainlyInTheObject)
{
    cGameState& state = makeState();
    // An uncommon number, so that an unrelated field is unlikely to hold it by chance.
    const int32_t value = 123457;
    state.setStars(value);
    state.setMoney(value, false);
    const bool partner = true;
    state.setMoney(value, partner);
    state.setLives(value);
    EXPECT_EQ(state.getStars(), value);
    EXPECT_EQ(state.getMoney(false), value);
    EXPECT_EQ(state.getMoney(partner), value);
    EXPECT_EQ(state.getLives(), value);
    const auto* bytes = reinterpret_cast<const unsigned char*>(&state);
    // Each byte offset is tried, not just the aligned ones, and the bound keeps the last
    // comparison inside the object. Memory that the state merely points to is not searched.
    for (size_t at = 0; at + sizeof value <= sizeof state; ++at)
        EXPECT_NE(std::memcmp(bytes + at, &value, sizeof value), 0) << "plain value at byte " << at;
}

TEST_F(GameState, NegativeValuesStoreZeroAndStarSumsStayInRange)
{
    cGameState& state = makeState();
    // A negative amount is turned into 0 and reported with false; a plain 0 is a valid amount and
    // gives true.
    EXPECT_FALSE(state.setMoney(-5, false));
    EXPECT_EQ(state.getMoney(false), 0);
    EXPECT_TRUE(state.setMoney(0, false));

    state.setStars(3);
    // 3 - 10 would be -7 and is held at 0. The call still succeeds, and the log has the amount
    // asked for, not the 3 really taken.
    EXPECT_TRUE(cGameState::addStars(-10));
    EXPECT_EQ(state.getStars(), 0);
    EXPECT_TRUE(log.contains("(II) Stars added: -10"));

    state.setStars(5);
    // 5 plus the largest int32_t would overflow, so the sum stops at the maximum. The stars are
    // kept in the profile under "shop_money".
    EXPECT_TRUE(cGameState::addStars(std::numeric_limits<int32_t>::max()));
    EXPECT_EQ(state.getStars(), std::numeric_limits<int32_t>::max());
    // Saved on every credit.
    EXPECT_EQ(props<int>()["shop_money"], std::numeric_limits<int32_t>::max());

    dropState();
    // addStars() is static and works on the living state; with none it returns false.
    EXPECT_FALSE(cGameState::addStars(5));
}

TEST_F(GameState, MissionCapsFollowTheEdition)
{
    // The two caps can differ: for type -1 with lite set, the list's 3 is written into the
    // profile, yet capMissionCount() leaves the 10 alone. For type 2 the 10 is cut to 5.
    struct sCase {
        int type;
        bool lite;
        int32_t cap100;          // "world_100_missions_count" after newProfile
        int32_t counted;         // capMissionCount(100, 10)
        bool comingSoon200;
    } cases[] = {
        {-1, false, -1, 10, false},
        {-1, true, 3, 10, false},   // -1: no caps apply, whatever the list says
        {2, false, 5, 5, true},
    };
    for (const sCase& c : cases) {
        clearProfileMaps();
        // The edition has to be set before the state is made, as the new profile takes its caps
        // from it.
        edition(c.type, c.lite);
        cGameState& state = makeState();
        EXPECT_EQ(state.m_edition, c.lite ? "free" : "full");
        EXPECT_EQ(props<int>()["world_100_missions_count"], c.cap100) << c.type << c.lite;
        int32_t count = 10;
        // The count is passed by reference and lowered in place.
        state.capMissionCount(100, count);
        EXPECT_EQ(count, c.counted) << c.type << c.lite;
        // This call takes an index, so 1 is world 200, whereas capMissionCount() takes the world's
        // number.
        EXPECT_EQ(state.isWorldComingSoon(1), c.comingSoon200) << c.type << c.lite;
        dropState();
    }

    // A cap left in the profile is lifted when the world has none any more.
    clearProfileMaps();
    edition(-1, false);
    cGameState& state = makeState();
    // Neither edition of type -1 full nor its list caps world 200, so the 2 has to turn into -1,
    // the mark for no cap.
    props<int>()["world_200_missions_count"] = 2;
    state.applyMissionCaps();
    EXPECT_EQ(props<int>()["world_200_missions_count"], -1);
}

TEST_F(GameState, TheRateMeReminderComesBackAfterAnUpdate)
{
    std::string running;
    getAppVersion(running, 0);
    struct sCase {
        const char* stored;   // null: absent
        int neverShow;
        bool byNoReset;
    } cases[] = {{nullptr, 0, true}, {"v0.9", 0, true}, {running.c_str(), 1, false}};
    for (const sCase& c : cases) {
        cGameState& state = makeState();
        // The key is erased, not emptied, so that the null case really tests an absent version.
        props<Engine::cString>().erase("application_version");
        if (c.stored)
            props<Engine::cString>()["application_version"] = c.stored;
        props<int>()["remindme_never_show_by_no"] = 7;
        state.load();
        EXPECT_EQ(props<int>()["remindme_never_show"], c.neverShow) << (c.stored ? c.stored : "absent");
        // A version that is absent or differs from the running one clears the 7 to 0; the same
        // version keeps it.
        EXPECT_EQ(props<int>()["remindme_never_show_by_no"], c.byNoReset ? 0 : 7);
        dropState();
    }
}

TEST_F(GameState, MailRewardsAreGrantedOncePerProfile)
{
    cGameState& state = makeState();
    ASSERT_EQ(getMailCallback(), &cGameState::onSocialReward);
    // The first argument is the outcome, of which 2 pays and 0 does not; the second says which
    // reward is meant. A cancelled mail must not use up the reward, since the next call still pays
    // 100.
    getMailCallback()(0, 2);   // cancelled: nothing
    EXPECT_EQ(state.getStars(), 0);
    getMailCallback()(2, 2);
    EXPECT_EQ(state.getStars(), 100);
    getMailCallback()(2, 2);
    EXPECT_EQ(state.getStars(), 100);

    // The subscription's amount is read from the profile when it is granted: 100 + 25 makes 125.
    props<int>()["subscribe_stars"] = 25;
    getMailCallback()(2, 1);
    EXPECT_EQ(state.getStars(), 125);
    getMailCallback()(2, 1);
    // Reward 9 is unknown and changes nothing.
    getMailCallback()(2, 9);
    EXPECT_EQ(state.getStars(), 125);
}

TEST_F(GameState, AutoBalanceFactorsExistForNineWorldsOnly)
{
    // The decrease is left out of the file on purpose of the check below, which expects its
    // default of 0.05.
    folders.writeDocumentsFile("game/complexity.xml", "<c><autobalance min=\"0.5\" max=\"0.9\"/></c>");
    cGameState& state = makeState();
    EXPECT_FLOAT_EQ(state.m_balanceMin, 0.5f);
    EXPECT_FLOAT_EQ(state.m_balanceMax, 0.9f);
    EXPECT_FLOAT_EQ(state.m_balanceDecrease, 0.05f);
    for (int world : {0, 8, 9, 12, -1}) {
        state.m_lastWorld = world;
        state.setSpeedFactor(0.75f);
        state.setHealthFactor(0.8f);
        // Worlds 0 to 8 have keys, numbered from one: world 8 is stored under "world9_". For other
        // worlds the setters store nothing and the getters give 0.9, equal to the maximum in the
        // file.
        const bool keyed = world >= 0 && world <= 8;
        EXPECT_FLOAT_EQ(state.getSpeedFactor(), keyed ? 0.75f : 0.9f) << world;
        EXPECT_FLOAT_EQ(state.getHealthFactor(), keyed ? 0.8f : 0.9f) << world;
    }
    EXPECT_FLOAT_EQ(props<float>()["world9_factor_speed_move"], 0.75f);
    EXPECT_FLOAT_EQ(props<float>()["world1_factor_health"], 0.8f);
    // Worlds 0 and 8 with two factors each make the four, so 9, 12 and -1 left no entries behind.
    EXPECT_EQ(props<float>().size(), 4u + 2u);   // four factors, "Sound" and "Music"
}

TEST_F(GameState, ResettingTheProfileKeepsTheVolumesOnly)
{
    folders.writeDocumentsFile("shop/freestars.xml", "<f><get_buttons><a action=\"subscribe\" stars=\"30\"/></get_buttons></f>");
    cGameState& state = makeState();
    state.setStars(77);
    props<int>()["is_tellafriend"] = 1;
    state.save();
    // The volumes are changed after save(), so the reset has to carry them over from the maps; the
    // stored file does not have them yet.
    props<float>()["Music"] = 0.25f;
    props<float>()["Sound"] = 0.75f;
    state.resetProfile();
    EXPECT_EQ(state.getStars(), 0);
    EXPECT_EQ(props<int>().count("is_tellafriend"), 0u);
    EXPECT_FLOAT_EQ(props<float>()["Music"], 0.25f);
    EXPECT_FLOAT_EQ(props<float>()["Sound"], 0.75f);
    // The new profile takes the subscription reward from the offers file written above.
    EXPECT_EQ(props<int>()["subscribe_stars"], 30);

    // The 77 stars were in the stored file, so a restart proves that the reset was written out as
    // well.
    cGameState& again = restart();
    EXPECT_EQ(again.getStars(), 0);
    EXPECT_FLOAT_EQ(props<float>()["Music"], 0.25f);
}

TEST_F(GameState, ReplacingTheStateBuildsItsSingletonsAfresh)
{
    cGameState* first = &makeState();
    EXPECT_EQ(cGameConfig::m_this->owner(), first);
    EXPECT_EQ(cBotsStore::m_this, &first->bots());
    cGameState* second = nullptr;
    // The old state has to be gone before the new one is built, or its bots store would throw.
    // From here on the pointer in first must not be followed.
    EXPECT_NO_THROW(second = cApp::replaceGameState());
    EXPECT_EQ(cApp::m_gameState, second);
    EXPECT_EQ(cGameConfig::m_this->owner(), second);
    EXPECT_EQ(cBotsStore::m_this, &second->bots());
    EXPECT_EQ(second->getWorldCount(), 2);

    // A second state beside the first is refused by its bots store.
    bool refused = false;
    try {
        // The constructor throws a plain C string, so the handler catches that type.
        cGameState extra;
    } catch (const char* error) {
        refused = std::string(error) == "Object already exist.";
    }
    EXPECT_TRUE(refused);
    // Undoing the half-built state must not clear or move the pointer that belongs to the living
    // one.
    EXPECT_EQ(cBotsStore::m_this, &second->bots());
}

TEST_F(GameState, ANewProfileStartsWithTheOpeningValuesAndTheShownMasks)
{
    cGameState& state = makeState();
    EXPECT_EQ(props<int>()["unlocked_worlds"], 1);
    EXPECT_EQ(props<int>()["hero_towers_count"], 0);
    EXPECT_EQ(state.m_speedUpFactor, 6);
    EXPECT_EQ(state.m_coopSide, 2);
    // The maps already hold the opening values, yet the profile counts as empty until the first
    // save.
    EXPECT_TRUE(cGameState::isProfileEmpty());
    state.save();
    EXPECT_FALSE(cGameState::isProfileEmpty());
    state.tutorials()->markShown(4);
    // The mask has to be saved again after the mark, or the restarted state would not know of it.
    state.save();
    cGameState& again = restart();
    EXPECT_TRUE(again.tutorials()->isShown(4));
    EXPECT_FALSE(again.tutorials()->isShown(0));
}

} // namespace
