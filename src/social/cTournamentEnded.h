#pragma once
// The end of a tournament for a player below the first three: the top
// three with their awards, then the player's own row.

#include "cTournament.h"
#include "system/dialogs/cDialog.h"

class guiList;

class cTournamentEnded : public cDialog {
public:
    static constexpr int kList = 1000;

    cTournamentEnded(const Engine::iXML* layout, const cTournamentEventManager::sNotificafionData& data);
    // Any click closes it (true).
    bool processInput(float frameTime) override;
    void show(bool visible) override { m_shown = visible; }
    guiList* list() const { return m_list; }

private:
    guiList* m_list = nullptr;
};
