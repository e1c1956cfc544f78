#pragma once
// The co-op session, one at a time: from the start of a partner search to
// the end of the co-op mission. It holds the mission agreed on, both
// players' names and pictures, the wave handshake flags, the co-op speed-up
// factor, whether a bot plays the partner, and the partner's supplies.
// Connecting starts a co-op search with the side undecided; disconnecting
// sets the play mode (0 ends co-op and resets the side, 2 plays on with a
// bot) and lets the link go.

#include "cSingleton.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Cooperation {

class cSuppliesControl;

// The player's own name and picture address: the tournament manager's
// record of the player's Facebook profile, or, where that record is empty,
// the Facebook component's player; both empty before either knows them.
void readOwnIdentity(std::string& name, std::string& picture);

class cSessionState : public Engine::cSingleton<cSessionState> {
public:
    static constexpr const char* kFileName = "game/cooperation.xml";

    // Own name and picture from readOwnIdentity; the speed-up from the file.
    cSessionState();
    ~cSessionState() override;

    // Play mode 2, co-op side 2 (undecided), then the link connects.
    void connect();
    // Play mode = playMode (0 also resets the side to 2), then the link
    // disconnects.
    void disconnect(int playMode);

    static cSessionState* get() { return m_this; }
    // The partner's supplies of this session.
    cSuppliesControl* getSupplies() const { return m_supplies.get(); }
    // The level's speed-up factor in a co-op game: at least 1.
    uint32_t getSpeedUpFactor() const { return m_speedUp < 1 ? 1 : m_speedUp; }
    int getBotMode() const { return m_bot; }
    void setBotMode(int mode) { m_bot = mode; }

    int32_t m_mission = 0;
    // Set while the local level waits for the partner's "fight".
    bool m_fightWaiting = false;
    // Set once this client answered a "fight" in the current wave.
    bool m_fightAnswered = false;
    std::string m_ownPicture;
    std::string m_partnerPicture;
    std::string m_ownName;
    std::string m_partnerName;
    // "speedup" of the co-op file, as read (0 when missing).
    uint32_t m_speedUp = 0;
    // Set while the joiner waits for the answer to its side proposal.
    bool m_awaitingSides = false;
    // The mode of the last connect or disconnect (-1 before either).
    int m_playMode = -1;

private:
    // 1 when a bot plays the partner.
    int m_bot = 0;
    std::unique_ptr<cSuppliesControl> m_supplies;
};

} // namespace Cooperation
