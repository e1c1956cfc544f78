#include "cSuppliesControl.h"

#include "game/cGame.h"
#include "game/towers/cTowersManager.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iFileManager.h"

namespace Cooperation {

cSuppliesControl::cSuppliesControl()
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(kLayoutFile)))
        return;
    const cXmlHolder layout{Engine::cString(kLayoutFile)};
    if (const Engine::iXML* repair = childOf(layout.get(), "btnrepair")) {
        m_hasAutoRepair = true;
        m_autoRepairDuration << repair->getAttribute("time");
    }
}

cSuppliesControl::~cSuppliesControl() = default;

void cSuppliesControl::setPartnerAutoRepair(bool on)
{
    cGame* game = cGame::get();
    cTowersManager* towers = game ? game->getTowersManager() : nullptr;
    if (!towers)
        return;
    const bool ownSide = false;
    towers->setAutoRepair(on, ownSide);
}

void cSuppliesControl::apply(int type)
{
    const cGame* game = cGame::get();
    if (!game || !game->getTowersManager())
        return;
    switch (type) {
    case AutoRepair:
        if (!m_hasAutoRepair)
            return;
        m_autoRepairLeft = m_autoRepairDuration;
        setPartnerAutoRepair(true);
        break;
    case SecurityStrike:
        m_securityStrikeShown = true;
        break;
    case Resurrection:
    case GodHand:
        // Nothing of these runs on this device.
        break;
    default:
        Platform::log("Assert Message('%s') at %s:%d", "Supply type is invalid.",
                      "src/game/cooperation/supplies_control", 289);
        break;
    }
}

void cSuppliesControl::update(float dt)
{
    const cGameState* state = cApp::m_gameState;
    const cGame* game = cGame::get();
    if (!state || !game || !game->getTowersManager() || !m_hasAutoRepair || m_autoRepairLeft < 0)
        return;
    const float k = state->isSpeedUp() ? static_cast<float>(state->getSpeedUpFactor()) : 1.0f;
    m_autoRepairLeft -= k * dt;
    if (m_autoRepairLeft <= 0) {
        m_autoRepairLeft = -1;
        setPartnerAutoRepair(false);
    }
}

} // namespace Cooperation
