#include "cSessionState.h"

#include "cSuppliesControl.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

namespace Cooperation {

cSessionState* cSessionState::m_this = nullptr;

cSessionState::cSessionState()
{
    delete m_this;
    m_supplies = std::make_unique<cSuppliesControl>();
    m_this = this;
}

cSessionState::~cSessionState()
{
    m_supplies.reset();
    if (m_this == this)
        m_this = nullptr;
}

void cSessionState::connect()
{
    if (cGameState* state = cApp::m_gameState) {
        state->m_gameMode = 2;
        state->m_coopSide = 2;
    }
    m_connected = true;
    m_playMode = 2;
}

void cSessionState::disconnect(int playMode)
{
    if (cGameState* state = cApp::m_gameState) {
        state->m_gameMode = playMode;
        if (playMode == 0)
            state->m_coopSide = 2;
    }
    m_connected = false;
    m_playMode = playMode;
}

} // namespace Cooperation
