/*
 * Holds the stateless helpers of the bot's operations: tuning reads, lookups of the world, money
 * and prices, and the frame step that adding and upgrading share. Missing data gives a neutral
 * result such as 0, null or -1, so callers can run without a tuning document or a level.
 */
#include "cBotTowerOperation.h"

#include "game/cGame.h"
#include "system/cCountDown.h"
#include "game/towers/cNode.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"
#include "state/cGameState.h"

#include "Conversions.h"
#include "iXML.h"

namespace bot {

namespace {

const Engine::cWString* attributeOf(const Engine::iXML* document, const char* child, const char* attribute)
{
    Engine::iXML* element = nullptr;
    if (!document || !document->getChild(Engine::cString(child), element) || !element)
        return nullptr;
    return &element->getAttribute(attribute);
}

} // namespace

float readFloat(const Engine::iXML* document, const char* child, const char* attribute)
{
    float value = 0.0f;
    if (const Engine::cWString* text = attributeOf(document, child, attribute))
        value << *text;
    return value;
}

unsigned readUnsigned(const Engine::iXML* document, const char* child, const char* attribute)
{
    unsigned value = 0;
    if (const Engine::cWString* text = attributeOf(document, child, attribute))
        value << *text;
    return value;
}

cWorld* world()
{
    cGame* game = cGame::get();
    return game ? game->getWorld() : nullptr;
}

bool isBotSide(const cWorld& world, const cTowerBase& tower)
{
    return !world.isOwnSide(tower.getPosition());
}

int partnerMoney()
{
    const cGameState* state = cApp::m_gameState;
    return state ? state->getMoney(true) : 0;
}

int firstPrice(int kind)
{
    const cTowersHierarchy* tree = cApp::m_towersHierarchy;
    // The sign is checked before the cast, since -1 would turn into a huge unsigned kind.
    const cNode* node = tree && kind >= 0 ? tree->getNode(static_cast<unsigned>(kind)) : nullptr;
    return node ? node->getPrice(0) : -1;
}

bool stepAppearing(float dt, cCountDown& delay, cCountDown& appearing, int& state, bool finished)
{
    // Relies on the delay still reporting its end on later frames, because the stages below are
    // reached only through this check. Without a game the delay stands still.
    if (!cGame::get() || !delay.tick(dt))
        return false;
    // A modal holds back the stages but not the delay, which has been ticked already.
    if (finished || cGame::get()->isModalActive())
        return false;
    if (state == cBotTowerOperation::WAITING) {
        state = cBotTowerOperation::APPEARING;
        return false;
    }
    // The appearing time is ticked only in this state, so it starts on the frame after the delay
    // has ended.
    return state == cBotTowerOperation::APPEARING && appearing.tick(dt);
}

} // namespace bot
