#include "store/cDailyRewardManager.h"

#include "Conversions.h"
#include "Platform.h"
#include "cApp.h"
#include "cGameState.h"
#include "iFileManager.h"
#include "iXML.h"
#include "system/cXmlHolder.h"

#include <ctime>
#include <string>

namespace {

// Today's local date as "YYYY-MM-DD".
std::string today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
}

} // namespace

cDailyRewardManager::cDailyRewardManager()
{
    // No pack list in this build: nothing to offer, nothing to log.
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!files || !files->exists(Engine::cString(kFileName)))
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    Engine::iXML* day = nullptr;
    std::vector<int> stars;
    for (size_t i = 0; document->getChild(i, day); ++i) {
        if (!day)
            continue;
        int amount = 0;
        amount << day->getAttribute("stars");
        stars.push_back(amount);
    }
    m_packCount = static_cast<int>(stars.size());
    if (m_packCount == 0 || !cApp::m_gameState)
        return;
    const std::string last = cGameState::getString("daily_last_date", "");
    if (last == today())
        return;
    const int lastDay = cGameState::getInt("daily_last_day_pack_number", -1);
    m_currentDay = lastDay >= 0 && lastDay + 1 < m_packCount ? lastDay + 1 : 0;
    m_todayStars = stars[static_cast<size_t>(m_currentDay)];
    m_coefficient = 1.0f;
    m_coefficient << document->getAttribute("permanent_bonus_coefficient");
    m_ready = true;
    updateMultiplier();
}

void cDailyRewardManager::updateMultiplier()
{
    m_multiplier = cGameState::getInt("daily_permanent_bonus_buy", 0) != 0 ? m_coefficient : 1.0f;
}

void cDailyRewardManager::collect()
{
    if (!m_ready)
        return;
    cGameState::addStars(static_cast<int>(static_cast<float>(m_todayStars) * m_multiplier));
    cGameState::setInt("daily_last_day_pack_number", m_currentDay);
    cGameState::setString("daily_last_date", today().c_str());
    if (cApp::m_gameState)
        cApp::m_gameState->save();
    m_ready = false;
}
