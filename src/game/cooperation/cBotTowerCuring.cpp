/*
 * Looks for a damaged tower of the bot's side when constructed and repairs one on a later update,
 * charging the partner. cBotsManager keeps making fresh checks and lets one that found a tower go
 * before its other work. No tower pointer is held between the two steps.
 */
#include "cBotTowerCuring.h"

#include "cBotTowerOperation.h"

#include "game/cGame.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

#include "Platform.h"

#include <algorithm>

namespace {

// The first living tower of the bot's side below the threshold.
cTowerBase* towerToCure(float threshold)
{
    cGame* game = cGame::get();
    if (!game || !game->getWorld() || !game->getTowersManager())
        return nullptr;
    // The comparison is strict: with a threshold of 50, a tower at 49 percent qualifies and one at
    // 50 does not.
    for (const auto& tower : game->getTowersManager()->getTowers())
        if (bot::isBotSide(*game->getWorld(), *tower) && static_cast<float>(tower->getHealthPercent()) < threshold)
            return tower.get();
    return nullptr;
}

} // namespace

cBotTowerCuring::cBotTowerCuring(const Engine::iXML* document)
{
    m_state = DONE;
    m_threshold = bot::readFloat(document, "cure_by_bot", "threshold_for_cure");
    m_timeout.setDuration(bot::readFloat(document, "cure_by_bot", "timeout"));
    m_cureTime.setDuration(bot::readFloat(document, "cure_by_bot", "cure_time"));
    if (towerToCure(m_threshold))
        m_state = NEEDS_CURE;
}

void cBotTowerCuring::update(float dt)
{
    if (!cApp::m_towersHierarchy || !cGame::get())
        return;
    // New count-downs have run out: the cure does not wait for them.
    m_timeout.tick(dt);
    m_cureTime.tick(dt);
    // While a modal is active the state stays NEEDS_CURE, so the repair is put off and not lost.
    if (m_state == DONE || cGame::get()->isModalActive())
        return;
    // Searched again, as the tower seen by the constructor may be gone or healed by now.
    if (cTowerBase* tower = towerToCure(m_threshold)) {
        // Read before the cure, so that the log and the charge describe the damaged tower.
        const Engine::cVector2 at = tower->getPosition();
        const int kind = tower->getKind();
        const int percent = tower->getHealthPercent();
        const int cost = tower->getRepairCost();
        cGame::get()->getTowersManager()->cureTower(tower);
        if (cGameState* state = cApp::m_gameState) {
            const int money = state->getMoney(true);
            // A cost of 50 with 30 in hand takes 30 and leaves 0; the tower is cured all the same.
            state->setMoney(money - std::min(money, cost), true);
        }
        Platform::log("(II) [bot] cure kind %d at %.1f,%.1f health %d%% cost %d money %d", kind, at.x, at.y, percent,
                      cost, bot::partnerMoney());
    }
    m_timeout.restart();
    m_cureTime.restart();
    m_state = DONE;
}
