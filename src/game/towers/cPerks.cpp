/*
 * Loads the perk document once, at construction, into a map keyed by perk name, and afterwards
 * only looks entries up. The icon getters go through find, so an unknown name gives null from each
 * of them. The map owns the animations; the pointers handed out are borrowed and end with the
 * catalogue.
 */
#include "cPerks.h"

#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxAnimation2.h"

#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

// These are defined here because the header only forward-declares gfxAnimation2, and destroying a
// unique_ptr needs the complete type.
cPerks::sPerk::sPerk() = default;
cPerks::sPerk::~sPerk() = default;
// The declared destructor suppresses the implicit move, and the unique_ptr members rule out
// copying, so emplace below depends on this constructor.
cPerks::sPerk::sPerk(sPerk&&) noexcept = default;

cPerks::cPerks()
{
    const cXmlHolder document{Engine::cString(kFile)};
    const Engine::iXML* perks = childOf(document.get(), "perks");
    if (!perks)
        return;
    // Document order within each tag; perks normally share one tag.
    for (size_t i = 0; i < perks->getChildCount(); ++i) {
        Engine::iXML* element = nullptr;
        if (!perks->getChild(i, element) || !element)
            continue;
        Engine::cString name;
        name << element->getAttribute("name");
        // Tested before the icons are made, so a repeated name builds no animations.
        if (m_perks.count(name) != 0) {
            Platform::log("(WW) Perk '%s' already loaded", name.c_str());
            continue;
        }
        sPerk perk;
        perk.gameIcon = std::make_unique<gfxAnimation2>(element, "icon_game");
        perk.heroIcon = std::make_unique<gfxAnimation2>(element, "icon_hero");
        perk.shopIcon = std::make_unique<gfxAnimation2>(element, "icon_shop");
        perk.rankIcons[0] = std::make_unique<gfxAnimation2>(element, "icon_rank");
        perk.rankIcons[1] = std::make_unique<gfxAnimation2>(element, "icon_rank_medium");
        perk.rankIcons[2] = std::make_unique<gfxAnimation2>(element, "icon_rank_big");
        // The key has to match the attribute in the file letter for letter, odd spelling included.
        perk.chance << element->getAttribute("chanse");
        perk.value << element->getAttribute("value");
        perk.price << element->getAttribute("price");
        m_perks.emplace(name, std::move(perk));
    }
}

cPerks::~cPerks() = default;

const cPerks::sPerk* cPerks::find(const char* name) const
{
    if (!name)
        return nullptr;
    const auto it = m_perks.find(Engine::cString(name));
    return it == m_perks.end() ? nullptr : &it->second;
}

gfxAnimation2* cPerks::getGameIcon(const char* name) const
{
    const sPerk* perk = find(name);
    return perk ? perk->gameIcon.get() : nullptr;
}

gfxAnimation2* cPerks::getHeroIcon(const char* name) const
{
    const sPerk* perk = find(name);
    return perk ? perk->heroIcon.get() : nullptr;
}

gfxAnimation2* cPerks::getShopIcon(const char* name) const
{
    const sPerk* perk = find(name);
    return perk ? perk->shopIcon.get() : nullptr;
}

gfxAnimation2* cPerks::getRankIcon(const char* name, int size) const
{
    const sPerk* perk = find(name);
    // The range is tested before the cast, as -1 would turn into a huge index.
    if (!perk || size < 0 || size > 2)
        return nullptr;
    return perk->rankIcons[static_cast<size_t>(size)].get();
}
