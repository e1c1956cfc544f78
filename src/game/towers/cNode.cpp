/*
 * Builds a tree of tower levels from two parallel XML trees and answers level-indexed questions
 * about it. The constructor fills one node's tables, bakes its sell and repair prices from
 * cumulative prices and then recurses into the branches, so a parent's prices, experience and hit
 * coefficients are complete before a child uses them. Later the getters scale the base tables by
 * the improvement count that setShopLevel stores. A parent owns its branches, while a child holds
 * only a plain pointer back.
 */
#include "cNode.h"

#include "system/ValueCheck.h"

#include "Conversions.h"
#include "NumberCast.h"
#include "Platform.h"
#include "iXML.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>

namespace {

// Values separated by one character each; entries the text does not give
// keep what they hold.
template <typename T, size_t N>
void readList(std::array<T, N>& target, const Engine::iXML* element, const char* name)
{
    if (!element)
        return;
    const Engine::cWString& text = element->getAttribute(name);
    if (text.empty())
        return;
    std::wistringstream in(text);
    // A new stream takes the global locale, which might expect a decimal comma; the classic one
    // reads "1.5" the same everywhere.
    in.imbue(std::locale::classic());
    for (size_t i = 0; i < N; ++i) {
        // Read into a temporary, so a failed read cannot overwrite a default: "5" for a list of
        // three sets entry 0 and leaves entries 1 and 2.
        T value{};
        if (!(in >> value))
            break;
        target[i] = value;
        // Drops one separator whatever it is, so "1,2,3" and "1;2;3" read alike, while "1,,2"
        // stops after the 1.
        in.get();
    }
}

float readFloat(const Engine::iXML* element, const char* name)
{
    float value = 0.0f;
    if (element && !element->getAttribute(name).empty())
        value << element->getAttribute(name);
    return value;
}

// A null element or an index the element refuses both give null, so the caller needs only one
// test.
const Engine::iXML* childAt(const Engine::iXML* element, size_t index)
{
    Engine::iXML* child = nullptr;
    return element && element->getChild(index, child) ? child : nullptr;
}

// The product is formed in float, so a price above 16777216 can lose its last units.
int32_t scaled(int32_t value, float coefficient)
{
    return Engine::clampedCast<int32_t>(static_cast<float>(value) * coefficient);
}

// Money and star prices: not negative, and sums of a branch's levels stay
// far from the int32 range.
const int64_t kMaxPrice = 100000000;
// Shots per second: a tower fires, and not beyond every frame many times over.
const double kMinAttackSpeed = 0.01;
const double kMaxAttackSpeed = 1000.0;
// Deeper trees than this are not read (each level is a recursion).
const int kMaxDepth = 32;

} // namespace

cNode::cNode() = default;

cNode::cNode(const Engine::iXML* hierarchy, const Engine::iXML* improvement, cNode* parent, int depth,
             float sellCoefficient, float repairCoefficient, const char* file)
    : m_parent(parent), m_depth(depth)
{
    if (!file)
        file = "game/towers_hierarchy.xml";
    if (hierarchy) {
        m_towerName << hierarchy->getAttribute("tower_name");
        m_iconName << hierarchy->getAttribute("icon_name");
    }
    readCheckedList(file, hierarchy, "price", m_price, int64_t{0}, kMaxPrice);
    readCheckedList(file, hierarchy, "price_shop", m_shopPrice, int64_t{0}, kMaxPrice);
    // Needs m_price read above and the parent's prices, which are there because branches are built
    // last. Root prices 100, 50, 70 with a sell coefficient of 0.5 give sell values 50, 75 and
    // 110.
    for (int level = 0; level < kLevels; ++level) {
        const int32_t c = getCumulativePrice(level);
        m_sellValue[static_cast<size_t>(level)] = scaled(c, sellCoefficient);
        m_repairPrice[static_cast<size_t>(level)] = scaled(c, repairCoefficient);
    }
    readList(m_experience, hierarchy, "experience");
    readCheckedList(file, hierarchy, "attack_speed", m_attackSpeed, kMinAttackSpeed, kMaxAttackSpeed);
    readList(m_attackRadius, hierarchy, "attack_radius");
    readList(m_health, hierarchy, "health");
    m_startShopPrice = readFloat(improvement, "start_shop_price");
    m_multiplyShopPrice = readFloat(improvement, "multiply_shop_price");
    m_healthGain = readFloat(improvement, "health");
    m_attackSpeedGain = readFloat(improvement, "attack_speed");
    m_attackRadiusGain = readFloat(improvement, "attack_radius");
    m_hitCoefficientGain = readFloat(improvement, "hit_coefficient");
    // Must come before the node's own list is read below: the list then replaces only the entries
    // it gives, and the rest stay inherited from the parent.
    if (m_parent)
        m_hitCoefficient = m_parent->m_hitCoefficient;
    readList(m_slow, hierarchy, "slow");
    readList(m_slowTime, hierarchy, "slow_time");
    readList(m_slowProbability, hierarchy, "slow_probability");
    readList(m_slowUnitMask, hierarchy, "slow_unit_id");
    readList(m_defense, hierarchy, "defense");
    readList(m_defenseTime, hierarchy, "defense_time");
    readList(m_defenseProbability, hierarchy, "defense_probability");
    readList(m_hitCoefficient, hierarchy, "hit_coefficient");

    // A node at depth kMaxDepth gets no branches, which ends the recursion. The cut to 2 below
    // matches the size of m_branches, which the loop indexes directly.
    size_t n = hierarchy && depth < kMaxDepth ? hierarchy->getChildCount() : 0;
    if (n > 2) {
        Platform::log("(WW) Too many nodes in towers_hierarchy.xml");
        n = 2;
    }
    for (size_t j = 0; j < n; ++j) {
        const Engine::iXML* h = childAt(hierarchy, j);
        // The two trees are paired by child index. If either side lacks the child, that branch
        // stays null and the other keeps its own slot.
        const Engine::iXML* i = childAt(improvement, j);
        if (h && i)
            m_branches[j] = std::make_unique<cNode>(h, i, this, depth + 1, sellCoefficient, repairCoefficient, file);
    }
}

cNode::~cNode() = default;

cNode* cNode::getChild(unsigned branch) const
{
    return branch < m_branches.size() ? m_branches[branch].get() : nullptr;
}

// Recurses to the root, taking all three levels of each ancestor. Under a root priced 100, 50, 70,
// a branch whose first price is 200 gives 420 at level 0. The sum is 64-bit and is capped before
// the cast, so a long chain cannot wrap to a negative price.
int32_t cNode::getCumulativePrice(int level) const
{
    int64_t sum = 0;
    const size_t last = at(level);
    for (size_t i = 0; i <= last; ++i)
        sum += m_price[i];
    if (m_parent)
        sum += m_parent->getCumulativePrice(2);
    return static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max()));
}

void cNode::setShopLevel(int n)
{
    if (n < 3) {
        m_shopLevel = n;
        return;
    }
    // With n = 5 there are 3 improvements on shop level 2, so getAvailableLevels gives 5. A start
    // price of 1000 and a step of 200 put 1600 into the last shop price entry, replacing the one
    // read from the file.
    m_improvements = n - 2;
    m_shopLevel = 2;
    m_shopPrice[2] = Engine::clampedCast<int32_t>(m_startShopPrice + m_multiplyShopPrice * static_cast<float>(n - 2));
}

float cNode::getExperienceToReach(int level) const
{
    const size_t l = at(level);
    if (l > 0)
        return m_experience[l - 1];
    return m_parent ? m_parent->m_experience[2] : 0.0f;
}

float cNode::getHealth(int level) const
{
    // With no improvements the factor is 1 and the table value stands. A gain of 0.1 and 3
    // improvements turn 200 health into 260; speed, radius and hit coefficient follow the same
    // formula.
    return (m_healthGain * static_cast<float>(m_improvements) + 1.0f) * m_health[at(level)];
}

float cNode::getAttackSpeed(int level) const
{
    return (m_attackSpeedGain * static_cast<float>(m_improvements) + 1.0f) * m_attackSpeed[at(level)];
}

float cNode::getAttackRadius(int level) const
{
    return (m_attackRadiusGain * static_cast<float>(m_improvements) + 1.0f) * m_attackRadius[at(level)];
}

float cNode::getHitCoefficient(int unitType) const
{
    return (m_hitCoefficientGain * static_cast<float>(m_improvements) + 1.0f) *
           m_hitCoefficient[at(unitType, kUnitTypes)];
}

void cNode::getSlow(int unitType, int level, float& factor, float& time, float& probability) const
{
    // Both branches write all three outputs, so the caller's old values never survive.
    // cGun::update tests the time, so 0 means no slowing whatever the probability says.
    if (m_slowUnitMask[at(unitType, kUnitTypes)] != 0) {
        factor = m_slow[at(level)];
        time = m_slowTime[at(level)];
        probability = m_slowProbability[at(level)];
    } else {
        factor = 1.0f;
        time = 0.0f;
        probability = 0.0f;
    }
}

void cNode::getDefense(int level, float& factor, float& time, float& probability) const
{
    factor = m_defense[at(level)];
    time = m_defenseTime[at(level)];
    probability = m_defenseProbability[at(level)];
}
