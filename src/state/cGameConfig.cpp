/*
 * Reads the world list of one edition in the constructor and answers later questions from memory.
 * Which list is read depends on the owner's edition type and lite flag, so both must be set before
 * this object is made. The three per-world getters go through at, which gives null only for an
 * empty list, and turn that null into false or 0.
 */
#include "cGameConfig.h"

#include "Conversions.h"
#include "Platform.h"
#include "cGameState.h"
#include "iResourceManager.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <string>


cGameConfig::cGameConfig(const cGameState* owner) : m_owner(owner)
{
    if (!Engine::iResourceManager::m_this)
        return;
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document || !m_owner)
        return;
    const Engine::iXML* ios = childOf(document.get(), "ios");
    if (!ios) {
        Platform::log("(EE) Config section is invalid. See game/game_configs.xml");
        return;
    }
    // Edition type 2 of a lite build leads to "ios", "Type2", "Lite".
    const std::string section = "Type" + std::to_string(m_owner->m_editionType);
    const Engine::iXML* edition = childOf(ios, section.c_str());
    if (!edition)
        return;
    const Engine::iXML* list = childOf(edition, m_owner->m_lite ? "Lite" : "Full");
    if (!list)
        return;
    for (size_t i = 0;; ++i) {
        // The loop has no count to go by; it ends when getChild finds no child at the index.
        Engine::iXML* element = nullptr;
        if (!list->getChild(i, element))
            break;
        // Each world starts from its own defaults; nothing carries over.
        sWorldConfig world;
        int comingSoon = 0;
        // The flag is read as a number, and a nonzero one means coming soon.
        comingSoon << element->getAttribute("is_coming_soon");
        world.is_coming_soon = comingSoon != 0;
        int missions = 0;
        missions << element->getAttribute("mission_count");
        world.mission_count = missions;
        unsigned int number = 0;
        number << element->getAttribute("world_number");
        world.world_number = number;
        m_worlds.push_back(world);
    }
}

const cGameConfig::sWorldConfig* cGameConfig::at(uint32_t index) const
{
    if (m_worlds.empty())
        return nullptr;
    // With three worlds, index 1 gives the second and index 7 gives the third.
    return &m_worlds[index < m_worlds.size() ? index : m_worlds.size() - 1];
}

bool cGameConfig::isComingSoon(uint32_t index) const
{
    const sWorldConfig* world = at(index);
    return world && world->is_coming_soon;
}

int32_t cGameConfig::getMissionCount(uint32_t index) const
{
    const sWorldConfig* world = at(index);
    return world ? world->mission_count : 0;
}

uint32_t cGameConfig::getWorldNumber(uint32_t index) const
{
    const sWorldConfig* world = at(index);
    return world ? world->world_number : 0;
}
