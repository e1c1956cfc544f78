// The supply counters in the profile and their unlock rules: the encoding,
// the thresholds of finished missions, unlocking with a kept count and the
// recount of finished missions.

#include "src/StateFixture.h"
#include "state/cProfileProperties.h"
#include "game/supplies/cSuppliesControl.h"

#include <cstdint>

namespace {

using namespace state_test;

// Exercises cSuppliesControl against a small settings document and the counters kept in
// cGameState. The constructor writes the settings before a test calls makeState and builds a
// control, so the thresholds, prices and starting values expected below come from that XML.
// Profile values and control affect each other only through cGameState, which makes order matter:
// finished missions must be stored before the control is built, because the recount happens at
// construction. Counters, in contrast, may change afterwards, since reading and unlocking go back
// to the stored value.
class SuppliesControl : public StateFixture {
protected:
    // A supply type is the position of its child, so a to d are types 0 to 3 with thresholds 2, 3,
    // 4 and 5. The fifth child has no type to belong to.
    SuppliesControl()
    {
        folders.writeDocumentsFile("common/suppliescontrol.xml",
                                   "<supplies><a available_after_mission=\"2\" price_unlock_now=\"20\" "
                                   "starting_value=\"3\"/><b available_after_mission=\"3\" starting_value=\"2\"/>"
                                   "<c available_after_mission=\"4\"/><d available_after_mission=\"5\" "
                                   "price_unlock_now=\"50\" starting_value=\"1\"/><e available_after_mission=\"0\"/>"
                                   "</supplies>");
    }
    // The states written cycle through 2, 3 and 4, so each value that counts as finished is
    // covered. Missions are filled from 0 upwards, so a later call with a larger count extends an
    // earlier one.
    void finishMissions(int world, int count)
    {
        for (int m = 0; m < count; ++m)
            cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, world, m), 2 + m % 3);
    }
    static int32_t finished() { return cGameState::getInt(profilePropertyName(PP_FINISH_MISSIONS_COUNT), -7); }
};

TEST_F(SuppliesControl, CountersDecodeAsNeverGrantedLockedWithCountOrUnlocked)
{
    // The top bit means locked and the other 31 bits hold the count: 0x80000005 is locked with 5
    // kept. The value -1 has every bit set but is an exception, read as locked with 0 rather than
    // 0x7fffffff.
    const struct {
        int32_t stored;
        bool unlocked;
        int32_t count;
    } cases[] = {
        {-1, false, 0},
        {static_cast<int32_t>(0x80000000u), false, 0},
        {static_cast<int32_t>(0x80000005u), false, 5},
        {0, true, 0},
        {7, true, 7},
        {0x7fffffff, true, 0x7fffffff},
    };
    makeState();
    cSuppliesControl control;
    for (const auto& c : cases) {
        cGameState::setInt("securitystrikes", c.stored);
        cSuppliesControl::sSupplyState state;
        // Both fields start out wrong, so readSupply passes only if it writes each of them.
        state.unlocked = !c.unlocked;
        state.count = 99;
        control.readSupply(state, 2);
        EXPECT_EQ(state.unlocked, c.unlocked) << c.stored;
        EXPECT_EQ(state.count, c.count) << c.stored;
        // -1 decodes to the same state as 0x80000000, so writing that state back cannot restore
        // -1.
        if (c.stored == -1)
            continue;
        control.writeSupply(2, state);
        EXPECT_EQ(cGameState::getInt("securitystrikes", 12345), c.stored);
    }
}

TEST_F(SuppliesControl, AnAbsentCounterIsLockedAndEmpty)
{
    makeState();
    cSuppliesControl control;
    cSuppliesControl::sSupplyState state;
    state.count = 4;
    control.readSupply(state, 3);
    EXPECT_FALSE(state.unlocked);
    EXPECT_EQ(state.count, 0);
    EXPECT_FALSE(control.checkUnlock(3));
}

TEST_F(SuppliesControl, OnlyTheFirstFourChildrenAreRead)
{
    makeState();
    cSuppliesControl control;
    EXPECT_EQ(control.getSettings(0).availableAfterMission, 2u);
    EXPECT_EQ(control.getSettings(0).priceUnlockNow, 20u);
    EXPECT_EQ(control.getSettings(3).priceUnlockNow, 50u);
    EXPECT_EQ(control.getSettings(4).availableAfterMission, 0u);
    // An index outside the table yields zeroed settings.
    EXPECT_EQ(control.getSettings(-1).startingValue, 0u);
}

TEST_F(SuppliesControl, FinishedMissionsAreRecountedAtConstruction)
{
    makeState();
    finishMissions(100, 3);
    finishMissions(200, 2);
    cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, 100, 5), 1);  // open, not finished
    cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, 100, 24), 4); // beyond 24 per world
    cGameState::setInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, 300, 0), 4);  // not a configured world
    cSuppliesControl control;
    EXPECT_EQ(finished(), 5);
}

TEST_F(SuppliesControl, TypesUnlockAtTheirThresholdOnlyWhenNotJustTesting)
{
    makeState();
    const struct {
        int finishedMissions;
        bool unlocked[4];
    } cases[] = {
        {1, {false, false, false, false}},
        {2, {true, false, false, false}},
        {3, {true, true, false, false}},
        {5, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        // The state outlives each case, so the counters go back to locked here while finished
        // missions accumulate.
        for (const char* key : {"autorepairs", "ressurections", "securitystrikes", "godhands"})
            cGameState::setInt(key, -1);
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0);
        finishMissions(100, c.finishedMissions);
        // A fresh control is needed per case, as it takes its count of finished missions when
        // built.
        cSuppliesControl control;
        for (int type = 0; type < 4; ++type) {
            EXPECT_FALSE(control.checkUnlock(type, true)) << c.finishedMissions << " " << type;
            EXPECT_EQ(control.checkUnlock(type, false), c.unlocked[type]) << c.finishedMissions << " " << type;
            // Asking again after the unlock gives the same answer and, as the final counts of 3
            // and 1 show, grants the starting value only once.
            EXPECT_EQ(control.checkUnlock(type), c.unlocked[type]);
        }
        EXPECT_EQ(cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0),
                  c.finishedMissions >= 2 ? 1 : 0);
    }
    EXPECT_EQ(cGameState::getInt("autorepairs", -1), 3);
    EXPECT_EQ(cGameState::getInt("godhands", -1), 1);
}

TEST_F(SuppliesControl, UnlockingAddsTheStartingValueToTheCountKeptWhileLocked)
{
    makeState();
    cSuppliesControl control;
    const struct {
        int32_t stored;
        int32_t after;
    } cases[] = {{-1, 3}, {static_cast<int32_t>(0x80000004u), 7}};
    // With a starting value of 3, -1 gives 0 + 3 = 3 and a locked count of 4 gives 7. No missions
    // are finished here, so unlockSupply itself does not wait for the threshold.
    for (const auto& c : cases) {
        cGameState::setInt("autorepairs", c.stored);
        control.unlockSupply(0);
        EXPECT_EQ(cGameState::getInt("autorepairs", 0), c.after);
    }
    EXPECT_EQ(cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0), 1);
}

TEST_F(SuppliesControl, KeysAndNamesOfTheFourTypes)
{
    EXPECT_EQ(cSuppliesControl::typeOfKey("ressurections"), 1);
    EXPECT_EQ(cSuppliesControl::typeOfKey("godhands"), 3);
    // The lookup takes the profile key, which is plural and has no underscore.
    EXPECT_EQ(cSuppliesControl::typeOfKey("god_hand"), -1);
    EXPECT_EQ(cSuppliesControl::typeOfKey(nullptr), -1);
    EXPECT_STREQ(cSuppliesControl::analyticsName(2), "security_strike");
    EXPECT_EQ(cSuppliesControl::analyticsName(4), nullptr);
    EXPECT_EQ(cSuppliesControl::counterKey(4), nullptr);
    EXPECT_TRUE(log.contains("ERROR: suppliesType2Const - no has Supplies:4"));
}

} // namespace
