#include "cTowersHierarchy.h"

#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <cmath>
#include <cstdio>

namespace {

float readCoefficient(const Engine::iXML* element, const char* name)
{
    float value = 1.0f;
    if (!element->getAttribute(name).empty())
        value << element->getAttribute(name);
    return value;
}

// Numbers the subtree pre-order from q and gives each node its shop level.
void loadLevels(cNode* node, int kind, int& q)
{
    if (!node)
        return;
    char key[64];
    std::snprintf(key, sizeof key, "tower_%d_level_%d_max_sublevel", kind, q);
    int v = cGameState::getInt(key, -1);
    if (v < 0 && q == 0)
        v = 1;
    node->setShopLevel(v);
    ++q;
    loadLevels(node->getChild(0), kind, q);
    loadLevels(node->getChild(1), kind, q);
}

} // namespace

cTowersHierarchy::cTowersHierarchy(bool survival) : m_survival(survival)
{
    const cXmlHolder hierarchy{Engine::cString(survival ? kSurvivalFile : kFile)};
    const cXmlHolder improvement{Engine::cString(kImprovementFile)};
    if (!hierarchy || !improvement)
        return;
    const Engine::iXML* towers = childOf(hierarchy.get(), "towers");
    if (!towers)
        return;
    const float sell = readCoefficient(towers, "sell_coefficient");
    const float repair = readCoefficient(towers, "repair_coefficient");
    m_heroPriceCoefficient = readCoefficient(towers, "hero_tower_price_coefficient");
    const size_t kinds = std::min(towers->getChildCount(), kMaxKinds);
    for (size_t i = 0; i < kinds; ++i) {
        Engine::iXML* h = nullptr;
        Engine::iXML* m = nullptr;
        if (towers->getChild(i, h) && improvement->getChild(i, m))
            m_roots.push_back(std::make_unique<cNode>(h, m, nullptr, 0, sell, repair));
    }
}

cTowersHierarchy::~cTowersHierarchy() = default;

cNode* cTowersHierarchy::getNode(unsigned kind) const
{
    return kind < m_roots.size() ? m_roots[kind].get() : nullptr;
}

int32_t cTowersHierarchy::getHeroPrice(unsigned kind) const
{
    const cNode* root = getNode(kind);
    if (!root)
        return 0;
    return static_cast<int32_t>(std::ceil(m_heroPriceCoefficient * static_cast<float>(root->getPrice(0))));
}

void cTowersHierarchy::loadShopLevels()
{
    if (!cApp::m_gameState)
        return;
    for (size_t k = 0; k < m_roots.size(); ++k) {
        int q = 0;
        loadLevels(m_roots[k].get(), static_cast<int>(k), q);
    }
}
