#pragma once
// The four supplies (0 auto repair, 1 resurrection, 2 security strike, 3
// god hand): their unlock settings from "common/suppliescontrol.xml" and
// the encoding of their counters in the profile. A counter that is absent
// or -1 was never granted; one with bit 31 set is locked and keeps its
// count in the low 31 bits; any other value is an unlocked count.

#include <array>
#include <cstdint>

class cSuppliesControl {
public:
    static constexpr const char* kFileName = "common/suppliescontrol.xml";
    static constexpr int kTypeCount = 4;
    static constexpr uint32_t kLockedBit = 0x80000000u;

    struct sSettings {
        uint32_t availableAfterMission = 0;
        uint32_t priceUnlockNow = 0;
        uint32_t startingValue = 0;
    };

    struct sSupplyState {
        bool unlocked = false;
        int32_t count = 0;
    };

    // Reads the first four children of the file's root, in type order, then
    // recounts the finished missions.
    cSuppliesControl();
    virtual ~cSuppliesControl() = default;
    // Zero settings for a type outside 0 to 3.
    sSettings getSettings(int type) const;
    // Whether the supply of that type is unlocked, without unlocking it.
    virtual bool checkUnlock(int type) const;
    // As above; unless onlyTest, a locked type whose threshold the finished
    // missions reach is unlocked now (true).
    bool checkUnlock(int type, bool onlyTest);
    void readSupply(sSupplyState& state, int type) const;
    // Stores the state; the profile is not saved.
    void writeSupply(int type, const sSupplyState& state) const;
    // Starting value plus the count kept while locked, unlocked; the
    // new-packs notice counts as shown; the game state is saved.
    void unlockSupply(int type);
    // "finish_missions_count" := the missions of every world (up to 24
    // each) with a state above 1.
    static void recountFinishedMissions();

    // The counter key ("autorepairs", ...) and the analytics name
    // ("auto_repair", ...); null for a type outside 0 to 3.
    static const char* counterKey(int type);
    static const char* analyticsName(int type);
    // The type of a counter key; -1 for an unknown text.
    static int typeOfKey(const char* key);
    // The encoded counter value of a state.
    static int32_t encode(const sSupplyState& state);
    static sSupplyState decode(int32_t value);

private:
    std::array<sSettings, kTypeCount> m_settings{};
};
