/*
 * Upgrades one ready tower of the bot's side after a delay and an appearing time. The constructor
 * draws the branch and checks the partner's money against its price; if that falls short, it
 * records the sum for cBotsManager to collect, which may then call completeNow() directly.
 * Otherwise update() leads there through the shared frame step.
 */
#include "cBotTowerUpgrading.h"

#include "game/cGame.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"

#include "Platform.h"
#include "Random.h"

#include <algorithm>

namespace {

// The first living tower of the bot's side that is ready to upgrade.
cTowerBase* towerToUpgrade()
{
    cGame* game = cGame::get();
    if (!game || !game->getWorld() || !game->getTowersManager())
        return nullptr;
    for (const auto& tower : game->getTowersManager()->getTowers())
        if (bot::isBotSide(*game->getWorld(), *tower) && tower->isReadyToUpgrade())
            return tower.get();
    return nullptr;
}

} // namespace

cBotTowerUpgrading::cBotTowerUpgrading(const Engine::iXML* document)
{
    m_delay.setDuration(bot::readFloat(document, "upgrading_by_bot", "timeout"));
    m_delay.restart();
    m_appearing.setDuration(bot::readFloat(document, "upgrading_by_bot", "appearing_time"));
    m_appearing.restart();
    m_state = NO_MONEY;
    if (!cApp::m_gameState || !cApp::m_towersHierarchy)
        return;
    const cTowerBase* tower = towerToUpgrade();
    if (!tower) {
        // With no tower ready there is nothing to collect for, so the manager just drops the
        // operation.
        m_state = DONE;
        return;
    }
    const int money = bot::partnerMoney();
    // Drawn once and kept, because the price depends on the branch and completeNow() must upgrade
    // along the same one.
    m_branch = Engine::randomInt(0, 2);
    bool inStars = false;
    const int price = tower->getUpgradePrice(m_branch, inStars);
    // A simple tower at 50 and an upgrade at 80 need 130. The clamp keeps the -1 of a missing kind
    // from lowering the sum.
    const int reserve = std::max(bot::firstPrice(0), 0) + price;
    if (money < reserve) {
        m_requiredMoney = reserve;
        m_collectKind = tower->getKind();
        return;
    }
    m_state = WAITING;
}

void cBotTowerUpgrading::update(float dt)
{
    if (bot::stepAppearing(dt, m_delay, m_appearing, m_state, isFinished()))
        completeNow();
}

void cBotTowerUpgrading::completeNow()
{
    // Looked up anew, since the tower found by the constructor may be gone after the wait.
    if (cTowerBase* tower = towerToUpgrade()) {
        const Engine::cVector2 at = tower->getPosition();
        const int kind = tower->getKind();
        // Taken before the upgrade, as the log names the level it starts from.
        const int level = tower->getLevel();
        cGame::get()->getTowersManager()->upgradeTower(tower, m_branch != 0);
        Platform::log("(II) [bot] upgrade kind %d at %.1f,%.1f from level %d branch %d money %d", kind, at.x, at.y,
                      level, m_branch, bot::partnerMoney());
    }
    m_delay.restart();
    m_appearing.restart();
    m_state = DONE;
}
