/*
 * Builds one root node per tower kind from two XML documents walked in step, the tree itself and
 * the improvement values that belong to it. The constructor leaves the tree empty when either
 * document or the towers element is of no use, and the lookups then answer null or 0. Shop levels
 * are a separate pass: loadShopLevels() fills them into the finished tree from stored integers,
 * and needs a game state to do so.
 */
#include "cTowersHierarchy.h"

#include "system/ValueCheck.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include "Conversions.h"
#include "NumberCast.h"
#include "Platform.h"
#include "iFileManager.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

#include <cmath>
#include <cstdio>

namespace {

float readCoefficient(const char* file, const Engine::iXML* element, const char* name, double high)
{
    float value = 1.0f;
    readChecked(file, element, name, value, 0.0, high);
    return value;
}

// A file that is there but gives no document (empty or damaged) is said;
// a missing one is not.
void warnUnreadable(const char* file, const Engine::iXML* document)
{
    Engine::iFileManager* files = Engine::iFileManager::m_this;
    if (!document && files && files->exists(Engine::cString(file)))
        Platform::log("(WW) %s: not a readable XML document; no tower can be built.", file);
}

// Numbers the subtree pre-order from q and gives each node its shop level.
void loadLevels(cNode* node, int kind, int& q)
{
    if (!node)
        return;
    char key[64];
    std::snprintf(key, sizeof key, "tower_%d_level_%d_max_sublevel", kind, q);
    int v = cGameState::getInt(key, -1);
    // Nothing stored reads as -1. Only the root, numbered 0, turns that into 1; deeper nodes keep
    // -1.
    if (v < 0 && q == 0)
        v = 1;
    node->setShopLevel(v);
    // q is shared by reference, so the whole branch 0 subtree is numbered before branch 1. A root
    // with children A and B, where A has one child, gives root 0, A 1, A's child 2, B 3. The
    // number is part of the stored key, so reshaping the tree hands saved levels to other nodes.
    ++q;
    loadLevels(node->getChild(0), kind, q);
    loadLevels(node->getChild(1), kind, q);
}

} // namespace

cTowersHierarchy::cTowersHierarchy(bool survival) : m_survival(survival)
{
    const char* file = survival ? kSurvivalFile : kFile;
    const cXmlHolder hierarchy{Engine::cString(file)};
    const cXmlHolder improvement{Engine::cString(kImprovementFile)};
    if (!hierarchy || !improvement) {
        warnUnreadable(file, hierarchy.get());
        warnUnreadable(kImprovementFile, improvement.get());
        return;
    }
    const Engine::iXML* towers = childOf(hierarchy.get(), "towers");
    if (!towers || towers->getChildCount() == 0) {
        // A file that is there but gives no tower kind builds no tower.
        Platform::log("(WW) %s: no <towers> element with tower kinds; no tower can be built.", file);
        return;
    }
    // Selling and repairing cost a fraction of what was paid.
    const float sell = readCoefficient(file, towers, "sell_coefficient", 1.0);
    const float repair = readCoefficient(file, towers, "repair_coefficient", 1.0);
    m_heroPriceCoefficient = readCoefficient(file, towers, "hero_tower_price_coefficient", 100.0);
    const size_t kinds = std::min(towers->getChildCount(), kMaxKinds);
    for (size_t i = 0; i < kinds; ++i) {
        Engine::iXML* h = nullptr;
        Engine::iXML* m = nullptr;
        // Children are paired by position, so both files must list the kinds in the same order.
        if (towers->getChild(i, h) && improvement->getChild(i, m))
            m_roots.push_back(std::make_unique<cNode>(h, m, nullptr, 0, sell, repair, file));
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
    // A coefficient of 1.5 and a root price of 25 make 37.5, which rounds up to 38.
    return Engine::clampedCast<int32_t>(std::ceil(m_heroPriceCoefficient * static_cast<float>(root->getPrice(0))));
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
