#pragma once
// The partner's supplies as they run on this device. While the partner's
// automatic repair runs, the towers on the partner's side repair
// themselves, and so does a partner's tower built meanwhile. Owned by the
// co-op session; the level updates and draws it every frame.

#include "cSingleton.h"

namespace Cooperation {

class cSuppliesControl : public Engine::cSingleton<cSuppliesControl> {
public:
    static constexpr const char* kLayoutFile = "game/cooperation_supplies.xml";
    enum eType { AutoRepair = 0, Resurrection = 1, SecurityStrike = 2, GodHand = 3 };

    // The supplies' durations from the layout file; none without it.
    cSuppliesControl();
    ~cSuppliesControl() override;

    static cSuppliesControl* get() { return m_this; }

    // Counts the running supplies down by the level's speed.
    void update(float dt);
    // The partner's supply buttons are not shown yet: nothing to draw.
    void draw() {}
    // Starts the partner's supply of that type here.
    void apply(int type);
    void onSecurityStrikeDone() { m_securityStrikeShown = false; }

    bool isAutoRepairActive() const { return m_autoRepairLeft > 0; }
    float getAutoRepairLeft() const { return m_autoRepairLeft; }
    float getAutoRepairDuration() const { return m_autoRepairDuration; }
    bool isSecurityStrikeShown() const { return m_securityStrikeShown; }

private:
    // Automatic repair on or off for the towers off the player's side.
    static void setPartnerAutoRepair(bool on);

    bool m_hasAutoRepair = false;
    // Below 0: idle; counted down while 0 or more.
    float m_autoRepairLeft = 0;
    float m_autoRepairDuration = 0;
    bool m_securityStrikeShown = false;
};

} // namespace Cooperation
