#pragma once
// A friend overtook the player: both rows with their places, a play button
// that starts this week's survival map, and a box that stops these notices.

#include "cTournament.h"
#include "system/dialogs/cDialog.h"

class guiCheckBox;

class cTournamentOvertake : public cDialog {
public:
    enum : int { kPlay = 1, kNotRemind = 1000, kFriend = 1002, kPlayer = 1003 };

    cTournamentOvertake(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data);
    // Once play was chosen it answers true at once.
    bool processInput(float frameTime) override;
    void show(bool visible) override { m_shown = visible; }
    bool notRemind() const { return m_notRemind; }
    bool playChosen() const { return m_play; }

private:
    guiCheckBox* m_box = nullptr;
    bool m_notRemind = false;
    bool m_play = false;
};
