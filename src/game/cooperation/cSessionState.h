#pragma once
// The co-op session: one at a time (may be absent). Connecting starts a
// co-op game with the side undecided; disconnecting sets the play mode
// (0 ends co-op and resets the side, 2 plays on with a bot). The room
// client comes with co-op play: until then the link is not touched and
// the last play mode is kept for whoever asks.

#include <cstdint>
#include <memory>

namespace Cooperation {

class cSuppliesControl;

class cSessionState {
public:
    cSessionState();
    ~cSessionState();

    cSessionState(const cSessionState&) = delete;
    cSessionState& operator=(const cSessionState&) = delete;

    // Game mode 2, co-op side 2 (undecided).
    void connect();
    // Game mode = playMode; 0 also resets the side to 2.
    void disconnect(int playMode);

    static cSessionState* get() { return m_this; }
    // The partner's supplies of this session.
    cSuppliesControl* getSupplies() const { return m_supplies.get(); }

    int32_t m_mission = 0;
    bool m_bot = false;
    int m_speedUp = 1;
    bool m_fightWaiting = false;
    bool m_partnerFight = false;
    bool m_connected = false;
    // The mode of the last connect or disconnect (-1 before either).
    int m_playMode = -1;

private:
    static cSessionState* m_this;
    std::unique_ptr<cSuppliesControl> m_supplies;
};

} // namespace Cooperation
