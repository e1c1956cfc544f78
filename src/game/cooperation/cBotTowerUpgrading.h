#pragma once
// The bot upgrades the first tower of its side that is ready to upgrade.
// The upgrade charges nothing; the partner's money only has to cover it.

#include "cBotTowerOperation.h"

#include "system/cCountDown.h"

class cBotTowerUpgrading : public cBotTowerOperation {
public:
    // Reads "upgrading_by_bot" and looks for the tower and the money.
    explicit cBotTowerUpgrading(const Engine::iXML* document);

    void update(float dt) override;
    int getState() const override { return m_state; }
    void completeNow() override;
    int getRequiredMoney() const override { return m_requiredMoney; }
    int getTowerType() const override { return m_collectKind; }

    int getBranch() const { return m_branch; }

private:
    cCountDown m_delay;
    cCountDown m_appearing;
    int m_state = NO_MONEY;
    int m_requiredMoney = 0;
    int m_collectKind = -1;
    int m_branch = 0;
};
