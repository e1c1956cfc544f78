/*
 * Shows the friend's row and the player's, and turns a click into one of three outcomes. Play
 * prepares the game state for the tournament map, switches to the level mode and finishes the
 * dialog one call later. The box flips a stored setting that the notification queue checks before
 * it opens another overtake, and other clicks just close the dialog.
 */
#include "cTournamentOvertake.h"

#include "cTournamentPerson.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/buttons/guiCheckBox.h"

#include <algorithm>

cTournamentOvertake::cTournamentOvertake(const Engine::iXML* layout,
                                         const cTournamentEventManager::sNotificafionData& data)
    : cDialog(childOf(layout, "tournament_overtake"))
{
    const Engine::iXML* element = childOf(layout, "tournament_overtake");
    if (!element)
        return;
    if (!data.items.empty()) {
        const auto& item = data.items.front();
        addPersonRow(*this, kFriend, childOf(element, "first_person"), item.user, item.score, item.place, 0);
    }
    addPersonRow(*this, kPlayer, childOf(element, "second_person"), data.user, data.score, data.place, 1);
    if (childOf(element, "btnnotremind")) {
        m_box = new guiCheckBox(kNotRemind, element, "btnnotremind");
        addObject(m_box);
    }
}

bool cTournamentOvertake::processInput(float frameTime)
{
    // The click on play hides the dialog but still answers false; this ends it on the next call.
    if (m_play)
        return true;
    cDialog::processInput(frameTime);
    switch (m_result) {
    case 0:
        return false;
    case kPlay: {
        cTournamentEventManager* tournament = cApp::m_tournamentEvents;
        if (cGameState* state = cApp::m_gameState) {
            // Complexity 1 also sets the game mode to 1.
            state->setComplexity(1);
            if (tournament) {
                // A negative index, as for a world that is not in the list, falls back to the
                // first world.
                state->m_lastWorld = std::max(0, cWorld::getWorldIndex(tournament->tournamentWorldNumber()));
                state->m_lastMission = tournament->currentMapScheme();
            }
        }
        cApp::setMode(cApp::MODE_LEVEL, 1);
        m_play = true;
        show(false);
        return false;
    }
    case kNotRemind:
        // The flag starts false in each dialog, so the first click stores 1 and a second one
        // stores 0 again.
        m_notRemind = !m_notRemind;
        cGameState::setInt("ignore_overtake", m_notRemind ? 1 : 0);
        if (cApp::m_gameState)
            cApp::m_gameState->save();
        return false;
    default:
        show(false);
        return true;
    }
}
