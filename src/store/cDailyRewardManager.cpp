/*
 * Works out which daily pack is due and pays it into the player's stars and supplies. Construction
 * reads the packs, the multiplier and the reminder from a file, then compares the stored date of
 * the last collection with local time to set readiness and the current day. collect pays that
 * day's pack, stores its index and date for the next construction, saves, schedules the reminder
 * and reports the event. The stored index and date are the link between one session and the next.
 */
#include "cDailyRewardManager.h"

#include "Conversions.h"
#include "DateTime.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iReportSystem.h"
#include "iStringManager.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <string>

// Slot 0 of a pack holds stars, so slot n from 1 to 4 uses entry n - 1 here.
const char* const cDailyRewardManager::kSupplyKeys[4] = {"autorepairs", "ressurections", "securitystrikes",
                                                         "godhands"};

namespace {

uint32_t attributeUnsigned(const Engine::iXML* element, const char* name, uint32_t fallback)
{
    const Engine::cString text(element->getAttribute(name));
    // An absent or empty attribute gives the fallback.
    if (text.empty())
        return fallback;
    unsigned long value = fallback;
    value << Engine::cWString(text);
    return static_cast<uint32_t>(value);
}

} // namespace

cDailyRewardManager::cDailyRewardManager()
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document) {
        if (const Engine::iXML* bonus = childOf(document.get(), "multiplier_coefficient")) {
            const Engine::cString coefficient(bonus->getAttribute("coefficient"));
            if (!coefficient.empty())
                m_coefficient << Engine::cWString(coefficient);
            m_purchaseKey = Engine::cString(bonus->getAttribute("purchase_key"));
        }
        if (const Engine::iXML* reminder = childOf(document.get(), "reminder")) {
            m_reminderId = Engine::cString(reminder->getAttribute("id"));
            const Engine::cWString key(Engine::cString(reminder->getAttribute("string")));
            Engine::iStringManager* strings = Engine::iStringManager::m_this;
            // Without a string manager the untranslated key serves as the text.
            m_reminderText = strings ? strings->translate(key) : key;
            m_reminderInterval = attributeUnsigned(reminder, "interval", 86400);
        }
        if (const Engine::iXML* packs = childOf(document.get(), "packs")) {
            Engine::iXML::ChildList list;
            packs->getChildren(Engine::cString("pack"), list);
            m_packCount = static_cast<uint16_t>(std::min<size_t>(list.size(), UINT16_MAX));
            m_packs.assign(m_packCount, tPack{});
            for (const Engine::iXML* pack : list) {
                const uint32_t day = attributeUnsigned(pack, "day", 0);
                // Days count from 1 in the file and from 0 in m_packs. With seven packs, day 7
                // fills index 6 and day 8 is skipped; a day that no element names keeps an empty
                // pack.
                if (day < 1 || day > m_packCount)
                    continue;
                Engine::iXML::ChildList supplies;
                pack->getChildren(Engine::cString("supply"), supplies);
                for (const Engine::iXML* supply : supplies) {
                    const uint32_t type = attributeUnsigned(supply, "type", 99);
                    // A supply without a type reads as 99 and is dropped here, which also keeps
                    // the index within the five slots.
                    if (type > 4)
                        continue;
                    m_packs[day - 1][type] = static_cast<uint16_t>(attributeUnsigned(supply, "count", 0));
                }
            }
        }
    }
    if (!cApp::m_gameState)
        return;
    // Has to follow the file reading, since it copies m_coefficient.
    updateMultiplier();
    const uint32_t last = static_cast<uint32_t>(cGameState::getInt("daily_last_date", 0));
    const int64_t elapsed = elapsedMinutes(last, Engine::getPackedLocalTime());
    m_ready = elapsed >= kReadyMinutes;
    uint32_t day = static_cast<uint32_t>(cGameState::getInt("daily_last_day_pack_number", 0));
    if (m_ready && m_packCount > 0) {
        // The index advances by one and wraps: with seven packs, 6 is followed by 0. A gap above
        // kStreakMinutes restarts at 0 only when m_lite is set. When no pack is due yet, the
        // stored index stays as it is.
        if (cApp::m_gameState->m_lite && elapsed > kStreakMinutes)
            day = 0;
        else
            day = (day + 1) % m_packCount;
    }
    m_currentDay = static_cast<uint16_t>(day);
}

void cDailyRewardManager::updateMultiplier()
{
    // The result is cached, so this must run again after the stored purchase flag changes for
    // collect to use the new factor.
    m_multiplier = cApp::m_gameState && cGameState::getInt("daily_permanent_bonus_buy", 0) != 0 ? m_coefficient : 1.0f;
}

int64_t cDailyRewardManager::elapsedMinutes(uint32_t from, uint32_t to)
{
    // Counting days first makes midnight harmless: from 23:50 to 00:10 the next day is 1440 + 10 -
    // 1430 = 20 minutes. Seconds are dropped, and a clock set back gives a negative result, which
    // is not ready.
    auto minutes = [](uint32_t packed) {
        const std::tm time = Engine::unpackDateTime(packed);
        return static_cast<int64_t>(Engine::countDaysOfDate(time)) * 1440 + time.tm_hour * 60 + time.tm_min;
    };
    return minutes(to) - minutes(from);
}

// The top bit marks a locked supply and the low 31 bits hold its count, so adding must keep that
// bit. 3 plus 2 gives 5, while 0x80000002 plus 1 gives 0x80000003.
int32_t cDailyRewardManager::addToSupply(int32_t stored, int32_t amount)
{
    const bool unlocked = stored >= 0;
    // -1 stands for locked with none; its low bits alone would read as 0x7fffffff.
    const int64_t count = stored == -1 ? 0 : (static_cast<int64_t>(static_cast<uint32_t>(stored) & 0x7fffffffu));
    // Summed in 64 bits so that a large count is capped instead of overflowing.
    const int64_t sum = std::min<int64_t>(count + amount, 0x7fffffff);
    const uint32_t value = static_cast<uint32_t>(std::max<int64_t>(sum, 0));
    return static_cast<int32_t>(unlocked ? value : (value | 0x80000000u));
}

// Pays without testing m_ready, so the caller has to check readiness first.
void cDailyRewardManager::collect()
{
    const bool bought = cApp::m_gameState && cGameState::getInt("daily_permanent_bonus_buy", 0) != 0;
    if (cApp::m_gameState) {
        // The stored index may lie beyond the list when the file now has fewer packs; then nothing
        // is paid, but the date is still stored.
        if (m_currentDay < m_packs.size()) {
            const tPack pack = m_packs[m_currentDay];
            if (pack[0] != 0)
                cApp::m_gameState->setStars(cApp::m_gameState->getStars() +
                                            static_cast<int>(static_cast<float>(pack[0]) * m_multiplier));
            for (size_t i = 1; i < pack.size(); ++i) {
                if (pack[i] == 0)
                    continue;
                const char* key = kSupplyKeys[i - 1];
                // The fraction is cut off: 5 at a factor of 1.5 gives 7.
                const int amount = static_cast<int>(static_cast<float>(pack[i]) * m_multiplier);
                // A supply never stored reads as -1, so it gains its count and stays locked.
                cGameState::setInt(key, addToSupply(cGameState::getInt(key, -1), amount));
            }
        }
        // Index and date are set before save so that both are in place when it runs.
        cGameState::setInt("daily_last_day_pack_number", m_currentDay);
        cGameState::setInt("daily_last_date", static_cast<int32_t>(Engine::getPackedLocalTime()));
        cApp::m_gameState->save();
        if (!m_reminderId.empty())
            Platform::scheduleLocalNotification(Engine::cString(m_reminderId), m_reminderText,
                                                static_cast<int>(std::min<uint32_t>(m_reminderInterval, INT32_MAX)));
    }
    if (g_report_system) {
        // The reported day is the index counted from 0, and the event is sent even without a game
        // state.
        const std::string day = std::to_string(m_currentDay);
        g_report_system->logEventWithParameters("daily_pack_collect", "day", day.c_str(), "x3",
                                                bought ? "true" : "false", nullptr);
    }
}
