#pragma once
// One tower kind or specialisation of the tower tree: three levels of
// prices and strengths, the sell and repair tables baked from the tree's
// coefficients, and up to two branches it can be upgraded into.

#include "cString.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Engine { class iXML; }

class cNode {
public:
    static constexpr int kLevels = 3;
    static constexpr int kUnitTypes = 12;

    // A root with the defaults of every list (hit coefficients 1).
    cNode();
    // Reads the node from its hierarchy and improvement elements, then its
    // branches (the first two children both elements have). Prices and
    // attack speeds outside their ranges are refused, naming the file.
    cNode(const Engine::iXML* hierarchy, const Engine::iXML* improvement, cNode* parent, int depth,
          float sellCoefficient, float repairCoefficient, const char* file = nullptr);
    virtual ~cNode();
    cNode(const cNode&) = delete;
    cNode& operator=(const cNode&) = delete;

    // Branch 0 or 1; null for any other value or when absent.
    cNode* getChild(unsigned branch) const;
    cNode* getParent() const { return m_parent; }
    int getDepth() const { return m_depth; }
    const Engine::cString& getTowerName() const { return m_towerName; }
    const Engine::cString& getIconName() const { return m_iconName; }

    int32_t getPrice(int level) const { return m_price[at(level)]; }
    // The prices of this node up to level, plus all three of every ancestor.
    int32_t getCumulativePrice(int level) const;
    int32_t getRepairPrice(int level) const { return m_repairPrice[at(level)]; }
    int32_t getSellValue(int level) const { return m_sellValue[at(level)]; }
    int32_t getShopPrice(int level) const { return m_shopPrice[level < 2 ? at(level) : 2]; }
    // improvements + shop level: a tower at level L may go to L + 1 while
    // L + 1 is below it; a branch is open when it is above 0.
    int getAvailableLevels() const { return m_improvements + m_shopLevel; }
    // Below 3: the shop level; from 3 on all levels open and n - 2
    // improvements, the next one priced linearly.
    void setShopLevel(int n);
    int getShopLevel() const { return m_shopLevel; }
    int getImprovements() const { return m_improvements; }

    float getExperience(int level) const { return m_experience[at(level)]; }
    // What the level starts from: the level below, for level 0 the parent's
    // top level, 0 for a root.
    float getExperienceToReach(int level) const;
    float getHealth(int level) const;
    float getAttackSpeed(int level) const;
    float getAttackRadius(int level) const;
    float getHitCoefficient(int unitType) const;
    // The slowing of that unit type at that level: factor 1, time 0 and
    // probability 0 for a type the mask leaves out.
    void getSlow(int unitType, int level, float& factor, float& time, float& probability) const;
    void getDefense(int level, float& factor, float& time, float& probability) const;

    // Level-indexed reads take the index modulo the length, never negative.
    static size_t at(int index, int length = kLevels)
    {
        const int r = index % length;
        return static_cast<size_t>(r < 0 ? r + length : r);
    }

    // Set directly by tests and by whoever builds a node by hand.
    std::array<float, kUnitTypes> m_hitCoefficient{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    std::array<float, kLevels> m_health{};
    std::array<float, kLevels> m_experience{};
    std::array<float, kLevels> m_attackSpeed{};
    std::array<float, kLevels> m_attackRadius{};
    std::array<int32_t, kLevels> m_price{};
    std::array<int32_t, kLevels> m_repairPrice{};
    std::array<int32_t, kLevels> m_sellValue{};
    std::array<float, kLevels> m_slow{{1, 1, 1}};
    std::array<float, kLevels> m_slowTime{};
    std::array<float, kLevels> m_slowProbability{{1, 1, 1}};
    std::array<uint32_t, kUnitTypes> m_slowUnitMask{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
    std::array<float, kLevels> m_defense{{1, 1, 1}};
    std::array<float, kLevels> m_defenseTime{};
    std::array<float, kLevels> m_defenseProbability{{1, 1, 1}};
    Engine::cString m_towerName;
    Engine::cString m_iconName;

private:
    cNode* m_parent = nullptr;
    std::array<std::unique_ptr<cNode>, 2> m_branches;
    std::array<int32_t, kLevels> m_shopPrice{};
    int32_t m_improvements = 0;
    float m_startShopPrice = 0.0f;
    float m_multiplyShopPrice = 0.0f;
    float m_healthGain = 0.0f;
    float m_attackSpeedGain = 0.0f;
    float m_attackRadiusGain = 0.0f;
    float m_hitCoefficientGain = 0.0f;
    int32_t m_depth = 0;
    int32_t m_shopLevel = -1;
};
