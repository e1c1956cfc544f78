/*
 * Runs the clock of a timed promotion and keeps the price multiplier in step with it. load reads
 * the settings and then calls restore, which rebuilds the state from stored times; start begins a
 * fresh run, update advances it and stops it once the duration is reached, and pause stamps the
 * moment the player leaves. Derived classes supply the storage through the virtual load and save
 * methods. Each change of m_active is followed by raiseForSelf.
 */
#include "cBonusActionBase.h"

#include "cBonusActions.h"
#include "cPrices.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"

#include "Conversions.h"
#include "Platform.h"
#include "cProfile.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

cBonusActionBase::cBonusActionBase(const char* name, int percent) : m_percent(percent), m_name(name ? name : "") {}

int64_t cBonusActionBase::nowSeconds()
{
    return Platform::getWallClockMicroseconds() / 1000000;
}

int64_t cBonusActionBase::loadTimeKey(const std::string& key)
{
    // The property holds 32 signed bits, so the unsigned cast brings large times back: 3000000000
    // is stored as -1294967296 and reads as 3000000000 again.
    return static_cast<uint32_t>(cGameState::getTime(key.c_str(), 0));
}

void cBonusActionBase::saveTimeKey(const std::string& key, int64_t seconds)
{
    cGameState::setTime(key.c_str(), static_cast<int32_t>(static_cast<uint32_t>(seconds)));
}

float cBonusActionBase::loadFloatKey(const std::string& key)
{
    return cGameState::getFloat(key.c_str(), 0.0f);
}

void cBonusActionBase::saveFloatKey(const std::string& key, float value)
{
    cGameState::setFloat(key.c_str(), value);
}

void cBonusActionBase::refreshMultiplier()
{
    if (!cApp::m_prices)
        return;
    float multiplier = 1.0f;
    // Percents do not add up, the largest wins: active actions of 30 and 50 give 1.5, and with
    // none active the multiplier falls back to 1.
    if (bonusActions)
        for (const auto& entry : *bonusActions)
            if (entry.second && entry.second->isActive())
                multiplier = std::max(multiplier, 1.0f + static_cast<float>(entry.second->getPercent()) / 100.0f);
    cApp::m_prices->setMultiplier(multiplier);
}

void cBonusActionBase::raiseForSelf() const
{
    refreshMultiplier();
    // An action outside the registry still counts while it runs.
    if (m_active && cApp::m_prices)
        cApp::m_prices->raiseMultiplier(static_cast<float>(m_percent) / 100.0f);
}

void cBonusActionBase::load(const Engine::iXML* root)
{
    if (!root)
        return;
    // Condition and action are read before restore, because restore compares the gone time with
    // the duration that loadAction sets.
    if (const Engine::iXML* condition = childOf(root, "condition"))
        loadCondition(condition);
    if (const Engine::iXML* action = childOf(root, "action"))
        loadAction(action);
    restore();
}

void cBonusActionBase::loadAction(const Engine::iXML* action)
{
    if (!action)
        return;
    m_percent << action->getAttribute("percent");
    // Seeded with the current duration, so a read that leaves the value alone keeps it.
    unsigned long seconds = m_duration;
    seconds << action->getAttribute("time");
    m_duration = static_cast<uint32_t>(seconds);
}

void cBonusActionBase::loadPack(const Engine::iXML* condition)
{
    if (!condition)
        return;
    m_price << condition->getAttribute("price");
    m_economy << condition->getAttribute("economy");
    m_bonusStars << condition->getAttribute("bonus_stars");
    const Engine::cWString& supplies = condition->getAttribute("supplies");
    if (!supplies.empty()) {
        Supplies counts{};
        size_t at = 0;
        for (size_t i = 0; i < counts.size() && at <= supplies.size(); ++i) {
            // Taking the smaller of npos and the length makes the last field end at the end of the
            // text. "5,2" gives {5, 2, 0, 0}: after the 2, at is 4, past the length 3, and the
            // loop ends. Fields after the fourth are ignored.
            const size_t comma = std::min(supplies.find(L',', at), supplies.size());
            counts[i] << Engine::cWString(supplies.substr(at, comma - at));
            at = comma + 1;
        }
        m_supplies = counts;
    }
    const Engine::cWString& purchase = condition->getAttribute("purchase");
    if (!purchase.empty()) {
        Engine::cString id;
        id << purchase;
        m_purchaseId = id;
    }
}

void cBonusActionBase::start()
{
    // There is no test for a running action, so a second call restarts the run from zero.
    m_active = true;
    m_secondFlag = false;
    m_startTime = nowSeconds();
    m_goneTime = 0.0;
    m_lastSavedGoneTime = 0.0;
    m_periodTime = 0;
    saveStartTime(m_startTime);
    saveGoneTime(0.0f);
    savePeriodTime(0);
    raiseForSelf();
}

void cBonusActionBase::enable()
{
    if (m_active)
        return;
    m_active = true;
    m_secondFlag = false;
    raiseForSelf();
}

void cBonusActionBase::stop()
{
    // Returning early keeps the period time of an earlier stop; otherwise each repeated call would
    // move it to now.
    if (!m_active)
        return;
    m_secondFlag = false;
    m_active = false;
    m_startTime = 0;
    m_goneTime = 0.0;
    m_lastSavedGoneTime = 0.0;
    m_periodTime = nowSeconds();
    saveStartTime(0);
    saveGoneTime(0.0f);
    savePeriodTime(m_periodTime);
    raiseForSelf();
}

void cBonusActionBase::pause()
{
    // Only the stamp is saved and the action stays active; restore later turns the stamp into time
    // away.
    if (m_active)
        savePauseTime(nowSeconds());
}

void cBonusActionBase::restore()
{
    m_startTime = loadStartTime();
    m_goneTime = loadGoneTime();
    m_lastSavedGoneTime = m_goneTime;
    // A period stored after now (the clock set back) counts as now.
    m_periodTime = std::min(loadPeriodTime(), nowSeconds());
    if (m_startTime != 0) {
        const int64_t paused = loadPauseTime();
        if (paused >= 1) {
            // A pause stored in the future (clock set back) counts as now.
            const int64_t now = nowSeconds();
            // Time spent away counts as used: 100 seconds gone, a pause at 1000 and now 1600 give
            // 700. The min keeps the difference from going negative.
            const int64_t away = now - std::min(paused, now);
            if (away > 0) {
                m_goneTime += static_cast<double>(away);
                m_lastSavedGoneTime = m_goneTime;
                saveGoneTime(static_cast<float>(m_goneTime));
            }
        }
        if (m_goneTime >= static_cast<double>(m_duration))
            stop();
        else
            enable();
    } else if (m_active) {
        stop();
    } else {
        m_active = false;
        m_secondFlag = false;
    }
}

void cBonusActionBase::update(float dt)
{
    // The gone time grows for inactive actions too; only the stop below depends on m_active.
    m_goneTime += static_cast<double>(dt);
    // Limits profile writes: trunc must exceed 60, so a save happens once 61 seconds have passed
    // since the last one.
    if (std::fabs(std::trunc(m_goneTime - m_lastSavedGoneTime)) > 60.0) {
        m_lastSavedGoneTime = m_goneTime;
        saveGoneTime(static_cast<float>(m_goneTime));
    }
    if (m_active && m_goneTime >= static_cast<double>(static_cast<float>(m_duration)))
        stop();
}

Engine::cWString cBonusActionBase::formatTime(float seconds)
{
    const float left = std::max(0.0f, seconds);
    // Fractions are cut, not rounded: 3725.9 gives 1 hour, 2 minutes and 5 seconds, "1:02:05".
    const int hours = static_cast<int>(left) / 3600;
    const float rest = left - static_cast<float>(hours * 3600);
    const int minutes = static_cast<int>(rest) / 60;
    const int secs = static_cast<int>(rest - static_cast<float>(minutes * 60));
    wchar_t text[48];
    std::swprintf(text, 48, L"%d:%02d:%02d", hours, minutes, secs);
    return Engine::cWString(text);
}

Engine::cWString cBonusActionBase::getTimeLeftText() const
{
    if (!m_active)
        return Engine::cWString();
    return formatTime(static_cast<float>(m_duration) - static_cast<float>(m_goneTime));
}
