/*
 * Chooses a tower kind by what stands on the map and what the partner can pay, then builds it on a
 * random free cell of the bot's side. The choice is made in the constructor; update() only runs
 * the delay and the appearing time before completeNow() places the tower. When the money falls
 * short, the wanted kind and sum are kept, so that cBotsManager can collect for them and call
 * completeNow() on the same object later.
 */
#include "cBotTowerAdding.h"

#include "game/cGame.h"
#include "game/towers/cFloatedTower.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"

#include "Platform.h"
#include "Random.h"

#include <algorithm>
#include <array>
#include <vector>

cBotTowerAdding::cBotTowerAdding(const Engine::iXML* document, bool forced, cMissionManager* missions)
    : m_missions(missions)
{
    m_delay.setDuration(bot::readFloat(document, "adding_by_bot", "timeout"));
    m_delay.restart();
    m_appearing.setDuration(bot::readFloat(document, "adding_by_bot", "appearing_time"));
    m_appearing.restart();
    m_simpleTowers = bot::readUnsigned(document, "adding_by_bot", "simple_towers");
    m_kind = chooseKind(forced);
    if (m_kind < 0) {
        m_state = NO_MONEY;
    } else {
        m_state = WAITING;
        m_collectKind = m_kind;
    }
}

int cBotTowerAdding::chooseKind(bool forced)
{
    cGame* game = cGame::get();
    if (!cApp::m_gameState || !cApp::m_towersHierarchy || !m_missions || !game || !game->getWorld() ||
        !game->getTowersManager())
        return -1;
    const cWorld& world = *game->getWorld();

    // Enough simple towers first.
    unsigned simple = 0;
    for (const auto& tower : game->getTowersManager()->getTowers()) {
        if (simple >= m_simpleTowers)
            break;
        if (tower->getKind() == 0 && bot::isBotSide(world, *tower))
            ++simple;
    }
    // Too few simple towers fix the choice to kind 0, whatever the enemies are and even when
    // forced.
    const bool fewSimple = simple < m_simpleTowers;
    int kind = 0;
    if (!fewSimple) {
        if (!forced) {
            // Against the commoner of enemy kinds 1 and 2 (kind 1 on a tie).
            std::array<sKinds, 2> kinds{{{1, 0}, {2, 0}}};
            if (const cEnemyManager* enemies = game->getEnemyManager())
                for (const auto& unit : enemies->getUnits()) {
                    if (!unit->isAlive())
                        continue;
                    if (unit->getKind() == 1)
                        ++kinds[0].count;
                    else if (unit->getKind() == 2)
                        ++kinds[1].count;
                }
            std::stable_sort(kinds.begin(), kinds.end());
            // The larger count is now in front: 2 units of kind 1 against 5 of kind 2 build kind
            // 2, while 3 against 3 keep their order and build kind 3.
            kind = kinds[0].kind == 2 ? 2 : 3;
        } else {
            // The upper bound is exclusive.
            kind = Engine::randomInt(0, 2);
        }
    }

    // Both first levels are read for the reserve: without either node no kind.
    const int simplePrice = bot::firstPrice(0);
    const int price = bot::firstPrice(kind);
    if (simplePrice < 0 || price < 0)
        return -1;
    const int money = bot::partnerMoney();
    const int reserve = simplePrice + price;
    // The sum to collect is the reserve and not the bare price: with a simple tower at 50 and the
    // chosen one at 120, it is 170.
    if (money < reserve) {
        m_requiredMoney = reserve;
        m_collectKind = kind;
    }
    if (money < price)
        return -1;
    if (fewSimple || money >= reserve)
        return kind;
    // Here the money covers the price but not the reserve, such as 130 of 170: a forced choice
    // builds, an unforced one reports no money and leaves the collecting to the manager.
    return forced ? kind : -1;
}

void cBotTowerAdding::update(float dt)
{
    if (bot::stepAppearing(dt, m_delay, m_appearing, m_state, isFinished()))
        completeNow();
}

void cBotTowerAdding::completeNow()
{
    // After a choice that failed for money m_kind is -1 and only m_collectKind holds the wanted
    // kind. On the normal path the two are equal.
    m_kind = m_collectKind;
    cGame* game = cGame::get();
    cWorld* world = game ? game->getWorld() : nullptr;
    cTowersManager* towers = game ? game->getTowersManager() : nullptr;
    if (world && towers) {
        std::vector<Engine::cVector2> candidates;
        for (int column = 0; column < world->getColumnCount(); ++column)
            for (int row = 0; row < world->getRowCount(); ++row) {
                const Engine::cVector2 point = world->getCellPosition(column, row);
                if (!world->isOwnSide(point) && world->isTowerPlace(point) && towers->isPlaceFree(point, nullptr))
                    candidates.push_back(point);
            }
        if (candidates.empty()) {
            Platform::log("(II) [bot] build kind %d: no free place on the bot's side", m_kind);
        } else {
            const int index = Engine::randomInt(0, static_cast<int>(candidates.size()));
            // The cell's point, snapped onto its place as the placement will.
            Engine::cVector2 at = candidates[static_cast<size_t>(index)];
            world->snapToPlace(at);
            Platform::log("(II) [bot] build kind %d at %.1f,%.1f money %d", m_kind, at.x, at.y, bot::partnerMoney());
            towers->addTower(m_kind, cFloatedTower::Partner, at);
        }
    }
    m_delay.restart();
    m_appearing.restart();
    // Done even if no cell was free, so the manager drops the operation and draws a new one
    // instead of trying again.
    m_state = DONE;
}
