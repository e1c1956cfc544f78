/*
 * Keeps the lock state and count of four supplies in the game state's integer values, one value
 * per supply. encode and decode pack both facts into that value, and readSupply and writeSupply
 * are the way to it by type. The constructor loads the unlock rules and recounts the finished
 * missions, which checkUnlock later compares with those rules. unlockSupply grants the starting
 * value and saves.
 */
#include "cSuppliesControl.h"

#include "shell/cApp.h"
#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"

#include "Conversions.h"
#include "cString.h"
#include "iXML.h"
#include "Platform.h"
#include "system/cXmlHolder.h"

#include <cstring>

namespace {

constexpr int kMissionsPerWorld = 24;
// The position in this table is the supply type, shared with kNames and m_settings. These strings
// are the keys of the stored counters, so changing one would detach existing saved counts.
constexpr const char* kKeys[cSuppliesControl::kTypeCount] = {"autorepairs", "ressurections", "securitystrikes",
                                                            "godhands"};
constexpr const char* kNames[cSuppliesControl::kTypeCount] = {"auto_repair", "resurrection", "security_strike",
                                                             "god_hand"};

// A missing or empty attribute counts as 0, which for "available_after_mission" means that no
// finished mission is needed.
uint32_t readUnsigned(const Engine::iXML* element, const char* name)
{
    const Engine::cWString& text = element->getAttribute(name);
    if (text.empty())
        return 0;
    unsigned long value = 0;
    value << text;
    return static_cast<uint32_t>(value);
}

bool validType(int type) { return type >= 0 && type < cSuppliesControl::kTypeCount; }

} // namespace

cSuppliesControl::cSuppliesControl()
{
    {
        const cXmlHolder document{Engine::cString(kFileName)};
        const Engine::iXML* root = document.get();
        if (root) {
            // Children are matched to types by position, not by name. Surplus children are
            // ignored, and types without a child keep their default settings.
            for (size_t type = 0; type < m_settings.size() && type < root->getChildCount(); ++type) {
                Engine::iXML* child = nullptr;
                if (!root->getChild(type, child) || !child)
                    continue;
                m_settings[type].availableAfterMission = readUnsigned(child, "available_after_mission");
                m_settings[type].priceUnlockNow = readUnsigned(child, "price_unlock_now");
                m_settings[type].startingValue = readUnsigned(child, "starting_value");
            }
        }
    }
    recountFinishedMissions();
}

cSuppliesControl::sSettings cSuppliesControl::getSettings(int type) const
{
    if (!validType(type))
        return sSettings();
    return m_settings[static_cast<size_t>(type)];
}

// A locked supply carries kLockedBit, which makes the stored value negative; an unlocked one is
// stored as its plain count. An unlocked 5 is stored as 5, a locked 5 as the same number with the
// bit set, and decode recovers 5 from both.
int32_t cSuppliesControl::encode(const sSupplyState& state)
{
    const uint32_t count = static_cast<uint32_t>(state.count) & ~kLockedBit;
    return static_cast<int32_t>(state.unlocked ? count : (count | kLockedBit));
}

cSuppliesControl::sSupplyState cSuppliesControl::decode(int32_t value)
{
    sSupplyState state;
    // -1 is the value readSupply gets when the counter has never been stored, so it yields the
    // default state rather than a huge locked count.
    if (value == -1)
        return state;
    state.unlocked = value >= 0;
    state.count = static_cast<int32_t>(static_cast<uint32_t>(value) & ~kLockedBit);
    return state;
}

bool cSuppliesControl::checkUnlock(int type) const
{
    const char* key = counterKey(type);
    return key && cGameState::getInt(key, -1) >= 0;
}

// With onlyTest false this is more than a query: it unlocks the supply and saves once enough
// missions are finished. With a requirement of 10, a count of 9 returns false and 10 unlocks. Pass
// true to leave the state alone.
bool cSuppliesControl::checkUnlock(int type, bool onlyTest)
{
    if (checkUnlock(type))
        return true;
    if (onlyTest || !validType(type))
        return false;
    const uint32_t finished =
        static_cast<uint32_t>(cGameState::getInt(profilePropertyName(PP_FINISH_MISSIONS_COUNT), 0));
    if (finished < m_settings[static_cast<size_t>(type)].availableAfterMission)
        return false;
    unlockSupply(type);
    return true;
}

void cSuppliesControl::readSupply(sSupplyState& state, int type) const
{
    state = sSupplyState();
    if (const char* key = counterKey(type))
        state = decode(cGameState::getInt(key, -1));
}

// Only sets the value; saving is left to the caller, as in unlockSupply.
void cSuppliesControl::writeSupply(int type, const sSupplyState& state) const
{
    if (const char* key = counterKey(type))
        cGameState::setInt(key, encode(state));
}

void cSuppliesControl::unlockSupply(int type)
{
    // The null key also stops an invalid type before it is used as an index into m_settings.
    const char* key = counterKey(type);
    if (!key)
        return;
    sSupplyState state;
    readSupply(state, type);
    // The starting value is added to what was collected while locked: a count of 2 and a starting
    // value of 3 give 5. Nothing here tests whether the supply is already unlocked, so a second
    // call would add the starting value again.
    state.count = static_cast<int32_t>(m_settings[static_cast<size_t>(type)].startingValue) + state.count;
    state.unlocked = true;
    writeSupply(type, state);
    if (cGameState::getInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 0) == 0)
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), 1);
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

// Derives the count afresh from the stored state of each mission, where a state above 1 counts as
// finished, and overwrites the old number. Without a configuration the stored count stays
// untouched.
void cSuppliesControl::recountFinishedMissions()
{
    const cGameConfig* config = cGameConfig::m_this;
    if (!config)
        return;
    int32_t count = 0;
    for (uint32_t w = 0; w < config->getWorldCount(); ++w) {
        const int number = static_cast<int>(config->getWorldNumber(w));
        for (int m = 0; m < kMissionsPerWorld; ++m)
            if (cGameState::getInt(formatProfileProperty2(PP_WORLD_MISSION_STATE, number, m), 0) > 1)
                ++count;
    }
    cGameState::setInt(profilePropertyName(PP_FINISH_MISSIONS_COUNT), count);
}

const char* cSuppliesControl::counterKey(int type)
{
    if (!validType(type)) {
        Platform::log("ERROR: suppliesType2Const - no has Supplies:%d\n", type);
        return nullptr;
    }
    return kKeys[type];
}

const char* cSuppliesControl::analyticsName(int type) { return validType(type) ? kNames[type] : nullptr; }

// The inverse of counterKey: it matches the storage keys exactly, not the analytics names, and
// gives -1 for null or an unknown key.
int cSuppliesControl::typeOfKey(const char* key)
{
    if (!key)
        return -1;
    for (int type = 0; type < kTypeCount; ++type)
        if (std::strcmp(key, kKeys[type]) == 0)
            return type;
    return -1;
}
