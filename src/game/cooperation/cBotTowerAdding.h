#pragma once
// The bot builds a tower on a free place of its side: it waits its delay,
// shows the tower appearing, then hands it to the partner placement, which
// charges the partner's money.

#include "cBotTowerOperation.h"

#include "system/cCountDown.h"

class cMissionManager;

class cBotTowerAdding : public cBotTowerOperation {
public:
    // An enemy kind and how many of it are on the map; larger counts first.
    struct sKinds {
        int kind = 0;
        unsigned count = 0;
        bool operator<(const sKinds& other) const { return count > other.count; }
    };

    // Reads "adding_by_bot" and chooses the kind; a forced choice takes a
    // random kind 0 or 1 as soon as its first level is affordable.
    cBotTowerAdding(const Engine::iXML* document, bool forced, cMissionManager* missions);

    void update(float dt) override;
    int getState() const override { return m_state; }
    void completeNow() override;
    int getRequiredMoney() const override { return m_requiredMoney; }
    int getTowerType() const override { return m_collectKind; }

    int getKind() const { return m_kind; }

private:
    // The kind to build, -1 for none.
    int chooseKind(bool forced);

    cCountDown m_delay;
    cCountDown m_appearing;
    int m_kind = -1;
    int m_state = WAITING;
    cMissionManager* m_missions = nullptr;
    unsigned m_simpleTowers = 0;
    int m_requiredMoney = 0;
    int m_collectKind = -1;
};
