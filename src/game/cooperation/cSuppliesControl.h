#pragma once
// The partner's supplies as they run on this device: a panel of four
// indicators, each shown while the partner's supply of its kind runs, the
// timed ones with a radial progress. The partner's automatic repair
// switches auto repair on for the towers on the partner's side (and for a
// partner's tower built meanwhile); the partner's security strike runs
// here too. Owned by the co-op session; the level updates and draws it
// every frame.

#include "cSingleton.h"

#include <memory>

class cPackButton;
class guiManager;

namespace Cooperation {

class cSuppliesControl : public Engine::cSingleton<cSuppliesControl> {
public:
    static constexpr const char* kLayoutFile = "game/cooperation_supplies.xml";
    enum eType { AutoRepair = 0, Resurrection = 1, SecurityStrike = 2, GodHand = 3 };

    // The indicators and durations from the layout file; none without it.
    cSuppliesControl();
    ~cSuppliesControl() override;

    static cSuppliesControl* get() { return m_this; }

    // Counts the running supplies down at the level's speed.
    void update(float dt);
    void draw();
    // Starts the partner's supply of that type here (a level must run).
    void apply(int type);
    void onSecurityStrikeDone();

    bool isAutoRepairActive() const { return m_autoRepairLeft > 0; }
    float getAutoRepairLeft() const { return m_autoRepairLeft; }
    float getAutoRepairDuration() const { return m_autoRepairDuration; }
    float getGodHandLeft() const { return m_godHandLeft; }
    float getResurrectionLeft() const { return m_resurrectionLeft; }
    // The indicator of a type, or null when the layout has none.
    cPackButton* getButton(int type) const;
    bool isShown(int type) const;
    bool isSecurityStrikeShown() const { return isShown(SecurityStrike); }

private:
    // Automatic repair on or off for the towers off the player's side.
    static void setPartnerAutoRepair(bool on);
    static void hide(cPackButton* button, bool radial);

    std::unique_ptr<guiManager> m_widgets;
    // Below 0: idle; counted down while 0 or more.
    float m_autoRepairLeft = 0;
    float m_autoRepairDuration = 0;
    float m_godHandLeft = 0;
    float m_godHandDuration = 0;
    float m_resurrectionLeft = 0;
    float m_resurrectionDuration = 0;
    // Owned by the widget list.
    cPackButton* m_repair = nullptr;
    cPackButton* m_resurrection = nullptr;
    cPackButton* m_securityStrike = nullptr;
    cPackButton* m_godHand = nullptr;
};

} // namespace Cooperation
