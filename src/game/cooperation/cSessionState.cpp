/*
 * Sets up the state of one co-op session from the player's profile and the tuning file, and moves
 * it in and out of co-op. Connecting and disconnecting write the mode into both the game state and
 * the session before they call the link, so code run by the link sees the new mode.
 */
#include "cSessionState.h"

#include "cSuppliesControl.h"
#include "iCloudMessaging.h"

#include "Conversions.h"
#include "FacebookComponentImpl_linux.h"
#include "shell/cApp.h"
#include "social/cTournament.h"
#include "state/cGameState.h"
#include "system/cXmlHolder.h"

#include "iFileManager.h"
#include "iXML.h"

namespace Cooperation {

namespace {

iCloudMessaging* link()
{
    CloudMessagingHolder* holder = cApp::getCloudMessaging();
    return holder ? holder->get() : nullptr;
}

} // namespace

void readOwnIdentity(std::string& name, std::string& picture)
{
    name.clear();
    picture.clear();
    if (const cTournamentEventManager* tournament = cTournamentEventManager::m_this) {
        name = tournament->user().name;
        picture = tournament->user().picture;
    }
    // One filled field is enough to keep this record, so a name and a picture never come from two
    // different sources.
    if (!name.empty() || !picture.empty())
        return;
    if (const auto* facebook = dynamic_cast<const cFacebookComponentImpl_linux*>(cFacebookComponent::implementation())) {
        name = facebook->player().name;
        picture = facebook->player().picture;
    }
}

cSessionState::cSessionState()
{
    m_supplies.reset();
    m_supplies = std::make_unique<cSuppliesControl>();
    readOwnIdentity(m_ownName, m_ownPicture);
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (files && files->exists(Engine::cString(kFileName))) {
        const cXmlHolder document{Engine::cString(kFileName)};
        if (document.get())
            m_speedUp << document->getAttribute("speedup");
    }
}

cSessionState::~cSessionState() { m_supplies.reset(); }

// Without a game state or a link nothing changes, not even the session's own play mode.
void cSessionState::connect()
{
    cGameState* state = cApp::m_gameState;
    iCloudMessaging* messaging = link();
    if (!state || !messaging)
        return;
    state->m_gameMode = 2;
    state->m_coopSide = 2;
    m_playMode = 2;
    messaging->connect();
}

void cSessionState::disconnect(int playMode)
{
    cGameState* state = cApp::m_gameState;
    iCloudMessaging* messaging = link();
    if (!state || !messaging)
        return;
    state->m_gameMode = playMode;
    // With 2 the side stays as agreed, since the level plays on.
    if (playMode == 0)
        state->m_coopSide = 2;
    m_playMode = playMode;
    messaging->disconnect();
}

} // namespace Cooperation
