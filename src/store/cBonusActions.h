#pragma once
// The registry of named bonus actions and the free functions over it. The
// shell builds it once; callers test findBonusAction for null.

#include "cBonusActionBase.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

using BonusActionRegistry = std::map<std::string, std::unique_ptr<cBonusActionBase>>;
// Null until createBonusActions.
extern BonusActionRegistry* bonusActions;

// The pack actions in offer order.
extern const char* const kPackActionNames[6];

// The 17 actions, each reading its file.
void createBonusActions();
void destroyBonusActions();
cBonusActionBase* findBonusAction(const char* name);
void stopBonusAction(const char* name);
void updateBonusActions(float dt);
void restoreBonusActions();
void pauseBonusActions();
// Names end with null; an unknown name is logged.
bool isAnyBonusActionActive(const char* const* names);
cBonusActionBase* findActiveBonusAction(int count, const char* const* names);
std::pair<std::string, cBonusActionBase*> findActiveBonusActionName(int count, const char* const* names);
// True when the registry holds an active action of that name.
bool isBonusActionActive(const char* name);
// The first available pack action while none is active, else null; while
// one is active every available one has its waiting period restarted.
cBonusActionBase* selectPackAction();
