/*
 * Decides whether the event is on from dates in its XML file, and picks one world for the bonus.
 * The choice falls on the world with the most missing mission progress and is kept in the profile,
 * so later progress does not move it.
 */
#include "cMay9BonusAction.h"

#include "state/cGameConfig.h"
#include "state/cGameState.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

namespace {

uint16_t readU16(const Engine::iXML* element, const char* name)
{
    int value = 0;
    if (element)
        value << element->getAttribute(name);
    // Clamps instead of wrapping: -5 becomes 0 and 70000 becomes 65535.
    return static_cast<uint16_t>(value < 0 ? 0 : value > 0xffff ? 0xffff : value);
}

} // namespace

cMay9BonusAction::cMay9BonusAction() : cBonusActionBase("may9")
{
    m_bonusWorld = cGameState::getInt(kWorldKey, -1);
    const cXmlHolder document{Engine::cString(kFileName)};
    if (document)
        load(document.get());
}

void cMay9BonusAction::load(const Engine::iXML* root)
{
    if (!root)
        return;
    m_missionBonus = readU16(childOf(root, "mission_bonus"), "bonus");
    if (const Engine::iXML* period = childOf(root, "period")) {
        const Engine::iXML* start = childOf(period, "start");
        const Engine::iXML* finish = childOf(period, "finish");
        // A missing start or finish reads as zeros; a finish year of 0 keeps the event closed.
        m_start = {readU16(start, "year"), readU16(start, "month"), readU16(start, "day")};
        m_finish = {readU16(finish, "year"), readU16(finish, "month"), readU16(finish, "day")};
    }
}

bool cMay9BonusAction::isAvailable()
{
    const std::tm now = Platform::getLocalWallTime();
    const int year = now.tm_year + 1900;
    const int month = now.tm_mon + 1;
    const int day = now.tm_mday;
    if (year != m_finish.year)
        return m_start.year <= year && year < m_finish.year;
    // The finish day is included: with a finish of 12 May, 12 May is open and 13 May closed.
    return (month == m_finish.month && day <= m_finish.day) || (m_start.month <= month && month < m_finish.month);
}

// Goes from index to world number, finds that number in the worlds file and counts the children of
// the file its path names. A failed step gives 0.
int cMay9BonusAction::getMissionCount(int worldIndex)
{
    const cGameConfig* config = cGameConfig::m_this;
    if (!config || worldIndex < 0 || static_cast<size_t>(worldIndex) >= config->getWorldCount())
        return 0;
    const uint32_t number = config->getWorldNumber(static_cast<uint32_t>(worldIndex));
    const cXmlHolder worlds{Engine::cString("game/worlds.xml")};
    const Engine::iXML* list = childOf(worlds.get(), "worlds");
    if (!list)
        return 0;
    for (size_t i = 0; i < list->getChildCount(); ++i) {
        Engine::iXML* world = nullptr;
        if (!list->getChild(i, world) || !world)
            continue;
        unsigned long worldNumber = 0;
        worldNumber << world->getAttribute("world_number");
        if (worldNumber != number)
            continue;
        Engine::cString path;
        path << world->getAttribute("path");
        const cXmlHolder missions{path};
        return missions ? static_cast<int>(missions->getChildCount()) : 0;
    }
    return 0;
}

int cMay9BonusAction::getBonusWorld() const
{
    if (!m_active)
        return -1;
    if (m_bonusWorld >= 0)
        return m_bonusWorld;
    const cGameConfig* config = cGameConfig::m_this;
    const int count = config ? static_cast<int>(config->getWorldCount()) : 0;
    int best = 0;
    // Below zero, so a world with nothing missing can still be chosen. The strict comparison keeps
    // the lowest index on a tie.
    long bestMissing = -1;
    for (int index = 0; index < count; ++index) {
        if (index > 0 && config->getWorldNumber(static_cast<uint32_t>(index)) > 99)
            continue;
        const int missions = getMissionCount(index);
        // Ten missions whose states add up to 25 leave 40 - 25 = 15 missing.
        long missing = 4L * missions;
        for (int mission = 0; mission < missions; ++mission) {
            char key[64];
            std::snprintf(key, sizeof key, "world_%d_mission_%d_state", index, mission);
            missing -= cGameState::getInt(key, 0);
        }
        if (missing > bestMissing) {
            bestMissing = missing;
            best = index;
        }
    }
    // Stored in the member and the profile, so the scan, which reads files for each world, is not
    // repeated.
    m_bonusWorld = best;
    cGameState::setInt(kWorldKey, best);
    return best;
}
