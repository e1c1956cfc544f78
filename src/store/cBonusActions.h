#pragma once
// The registry of named bonus actions. Registered now: "fifty_percent",
// which starts itself whenever it is not active and keeps its start, end
// and pause times in the profile, and "may9", inactive. Unknown names are
// simply absent: callers test findBonusAction for null.

#include "cString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class cBonusActionBase {
public:
    explicit cBonusActionBase(const char* name, int percent) : m_name(name), m_percent(percent) {}
    virtual ~cBonusActionBase() = default;

    const std::string& name() const { return m_name; }
    bool isActive() const { return m_active; }
    int getPercent() const { return m_percent; }
    // Active from now; the price multiplier becomes at least 1 + percent / 100.
    virtual void start();
    virtual void stop() { m_active = false; }
    virtual bool isAvailable() { return m_active; }
    virtual void update(float dt) { (void)dt; }
    virtual void pause() {}
    // Reads the saved times back and re-enables or stops the action.
    virtual void restore() {}
    // Hours and minutes left, "HH:MM".
    virtual Engine::cWString getTimeLeftText() const;
    virtual int getBonusStars() const { return 0; }
    // Seconds left (0 when inactive).
    virtual int32_t secondsLeft() const { return 0; }

protected:
    std::string m_name;
    int m_percent = 0;
    bool m_active = false;
};

// Half-price action: runs for kDuration seconds of wall clock, then starts
// again at the next availability check.
class cFiftyPercentAction : public cBonusActionBase {
public:
    static constexpr int32_t kDuration = 24 * 60 * 60;
    cFiftyPercentAction() : cBonusActionBase("fifty_percent", 50) {}
    void start() override;
    bool isAvailable() override;
    void update(float dt) override;
    void pause() override;
    void restore() override;
    int32_t secondsLeft() const override;
};

class cMay9BonusAction : public cBonusActionBase {
public:
    cMay9BonusAction() : cBonusActionBase("may9", 0) {}
    // -1 while inactive.
    int getBonusWorld() const { return m_active ? m_bonusWorld : -1; }

private:
    int m_bonusWorld = 0;
};

using BonusActionRegistry = std::map<std::string, std::unique_ptr<cBonusActionBase>>;
// Null until createBonusActions.
extern BonusActionRegistry* bonusActions;

void createBonusActions();
void destroyBonusActions();
void updateBonusActions(float dt);
void pauseBonusActions();
void restoreBonusActions();
cBonusActionBase* findBonusAction(const char* name);
cBonusActionBase* findActiveBonusAction(int count, const char* const* names);
std::string findActiveBonusActionName(int count, const char* const* names);
// Names end with null; an unknown name is logged.
bool isAnyBonusActionActive(const char* const* names);
// True when the registry holds an active action of that name.
bool isBonusActionActive(const char* name);
