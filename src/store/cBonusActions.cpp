#include "cBonusActions.h"

#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "cPrices.h"

#include <algorithm>
#include <cstdio>

BonusActionRegistry* bonusActions = nullptr;

namespace {
// Whole seconds of the wall clock.
int32_t wallClockSeconds()
{
    return static_cast<int32_t>(Platform::getWallClockMicroseconds() / 1000000);
}
} // namespace

void cBonusActionBase::start()
{
    m_active = true;
    if (cApp::m_prices) {
        const float wanted = 1.0f + static_cast<float>(m_percent) / 100.0f;
        cApp::m_prices->setMultiplier(std::max(cApp::m_prices->getMultiplier(), wanted));
    }
}

Engine::cWString cBonusActionBase::getTimeLeftText() const
{
    const int32_t left = std::max<int32_t>(0, secondsLeft());
    wchar_t text[32];
    std::swprintf(text, 32, L"%02d:%02d", left / 3600, (left / 60) % 60);
    return Engine::cWString(text);
}

void cFiftyPercentAction::start()
{
    cBonusActionBase::start();
    const int32_t now = wallClockSeconds();
    cGameState::setTime(profilePropertyNames[PP_FIFTY_PERCENT_ACTION_START_TIME], now);
    cGameState::setTime(profilePropertyNames[PP_FIFTY_PERCENT_ACTION_GONE_TIME], now + kDuration);
}

bool cFiftyPercentAction::isAvailable()
{
    if (!m_active)
        start();
    return true;
}

void cFiftyPercentAction::update(float)
{
    if (m_active && secondsLeft() <= 0)
        m_active = false;
}

void cFiftyPercentAction::pause()
{
    cGameState::setTime(profilePropertyNames[PP_FIFTY_PERCENT_ACTION_PAUSE_TIME], wallClockSeconds());
}

void cFiftyPercentAction::restore()
{
    m_active = cGameState::getTime(profilePropertyNames[PP_FIFTY_PERCENT_ACTION_START_TIME], 0) != 0 &&
               secondsLeft() > 0;
}

int32_t cFiftyPercentAction::secondsLeft() const
{
    const int32_t gone = cGameState::getTime(profilePropertyNames[PP_FIFTY_PERCENT_ACTION_GONE_TIME], 0);
    return gone - wallClockSeconds();
}

void createBonusActions()
{
    destroyBonusActions();
    bonusActions = new BonusActionRegistry();
    auto add = [](cBonusActionBase* action) { (*bonusActions)[action->name()].reset(action); };
    add(new cFiftyPercentAction());
    add(new cMay9BonusAction());
    restoreBonusActions();
}

void destroyBonusActions()
{
    delete bonusActions;
    bonusActions = nullptr;
}

void updateBonusActions(float dt)
{
    if (bonusActions)
        for (auto& entry : *bonusActions)
            entry.second->update(dt);
}

void pauseBonusActions()
{
    if (bonusActions)
        for (auto& entry : *bonusActions)
            entry.second->pause();
}

void restoreBonusActions()
{
    if (bonusActions)
        for (auto& entry : *bonusActions)
            entry.second->restore();
}

cBonusActionBase* findBonusAction(const char* name)
{
    if (!bonusActions || !name)
        return nullptr;
    const auto found = bonusActions->find(name);
    return found == bonusActions->end() ? nullptr : found->second.get();
}

bool isBonusActionActive(const char* name)
{
    const cBonusActionBase* action = findBonusAction(name);
    return action && action->isActive();
}

cBonusActionBase* findActiveBonusAction(int count, const char* const* names)
{
    for (int i = 0; names && i < count; ++i)
        if (cBonusActionBase* action = findBonusAction(names[i]))
            if (action->isActive())
                return action;
    return nullptr;
}

std::string findActiveBonusActionName(int count, const char* const* names)
{
    const cBonusActionBase* action = findActiveBonusAction(count, names);
    return action ? action->name() : std::string();
}

bool isAnyBonusActionActive(const char* const* names)
{
    for (; names && *names; ++names) {
        const cBonusActionBase* action = findBonusAction(*names);
        if (!action)
            Platform::log("Invalid action name: %s", *names);
        else if (action->isActive())
            return true;
    }
    return false;
}
