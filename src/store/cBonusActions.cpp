/*
 * Owns the named bonus actions in one global map and offers lookups and bulk calls over it.
 * createBonusActions fills the map and then sets the price multiplier; the update, restore and
 * pause functions pass their call on to each entry. Pointers handed out stay owned by the registry
 * and die in destroyBonusActions. Except for createBonusActions, the functions accept a registry
 * that does not exist yet.
 */
#include "cBonusActions.h"

#include "cBeginnersPackAction.h"
#include "cBonusAction.h"
#include "cChristmasAction2012To2013.h"
#include "cChristmasAction2013To2014.h"
#include "cCommandersPackAction.h"
#include "cConfigureAction.h"
#include "cFiftyPercentAction.h"
#include "cFirstMoneyGroupAction.h"
#include "cMay9BonusAction.h"
#include "cOlympicsBonusAction.h"
#include "cReturnersPackAction.h"
#include "cSecondMoneyGroupAction.h"
#include "cThirdMoneyGroupAction.h"

#include "Platform.h"

BonusActionRegistry* bonusActions = nullptr;

const char* const kPackActionNames[6] = {"beginners",   "commanders",   "returners",
                                         "first_group", "second_group", "third_group"};

void createBonusActions()
{
    // Drops any earlier registry first, so a second call rebuilds the set instead of leaking it.
    destroyBonusActions();
    bonusActions = new BonusActionRegistry();
    auto add = [](std::unique_ptr<cBonusActionBase> action) {
        // The name is copied before the action is moved into the map. Two actions with the same
        // name would leave only the later one.
        const std::string name = action->name();
        (*bonusActions)[name] = std::move(action);
    };
    add(std::make_unique<cBonusAction>());
    add(std::make_unique<cChristmasAction2012To2013>());
    add(std::make_unique<cChristmasAction2013To2014>());
    add(std::make_unique<cOlympicsBonusAction>());
    add(std::make_unique<cMay9BonusAction>());
    for (int kind = 0; kind < 5; ++kind)
        add(std::make_unique<cConfigureAction>(kind));
    add(std::make_unique<cBeginnersPackAction>());
    add(std::make_unique<cCommandersPackAction>());
    add(std::make_unique<cReturnersPackAction>());
    add(std::make_unique<cFirstMoneyGroupAction>());
    add(std::make_unique<cSecondMoneyGroupAction>());
    add(std::make_unique<cThirdMoneyGroupAction>());
    add(std::make_unique<cFiftyPercentAction>());
    // Actions restored while the registry filled: the multiplier over all.
    cBonusActionBase::refreshMultiplier();
}

void destroyBonusActions()
{
    if (!bonusActions)
        return;
    BonusActionRegistry* registry = bonusActions;
    // The global is cleared before the actions are destroyed, so code run by their destructors,
    // such as the pause in cBonusAction, finds no registry rather than a half-emptied one.
    bonusActions = nullptr;
    for (auto& entry : *registry)
        entry.second.reset();
    delete registry;
}

cBonusActionBase* findBonusAction(const char* name)
{
    // The null test must come first, since find builds a std::string from the name.
    if (!bonusActions || !name)
        return nullptr;
    const auto found = bonusActions->find(name);
    return found == bonusActions->end() ? nullptr : found->second.get();
}

void stopBonusAction(const char* name)
{
    if (cBonusActionBase* action = findBonusAction(name))
        action->stop();
}

void updateBonusActions(float dt)
{
    // An update may stop its action, which walks this same map to refresh the multiplier. That
    // works because neither walk adds or removes entries.
    if (bonusActions)
        for (auto& entry : *bonusActions)
            if (entry.second)
                entry.second->update(dt);
}

void restoreBonusActions()
{
    if (bonusActions)
        for (auto& entry : *bonusActions)
            if (entry.second)
                entry.second->restore();
}

void pauseBonusActions()
{
    if (bonusActions)
        for (auto& entry : *bonusActions)
            if (entry.second)
                entry.second->pause();
}

bool isBonusActionActive(const char* name)
{
    const cBonusActionBase* action = findBonusAction(name);
    return action && action->isActive();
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

cBonusActionBase* findActiveBonusAction(int count, const char* const* names)
{
    return findActiveBonusActionName(count, names).second;
}

std::pair<std::string, cBonusActionBase*> findActiveBonusActionName(int count, const char* const* names)
{
    // The first active name in the array wins, so callers order names by priority. Unknown names
    // are skipped without a log line.
    for (int i = 0; names && i < count; ++i)
        if (cBonusActionBase* action = findBonusAction(names[i]))
            if (action->isActive())
                return {names[i], action};
    return {std::string(), nullptr};
}

cBonusActionBase* selectPackAction()
{
    // Seven slots for six names: the zero-filled last one is the null that ends the list.
    const char* names[7] = {};
    for (int i = 0; i < 6; ++i)
        names[i] = kPackActionNames[i];
    // Taken once before the loop and used for every pack. With none active, the first available
    // pack is returned but not started; with one active, the loop goes through all packs and the
    // result is null.
    const bool anyActive = isAnyBonusActionActive(names);
    for (const char* name : kPackActionNames) {
        cBonusActionBase* action = findBonusAction(name);
        if (!action || !action->isAvailable())
            continue;
        if (!anyActive)
            return action;
        action->savePeriodTime(cBonusActionBase::nowSeconds());
    }
    return nullptr;
}
