#pragma once
// The tower tree: up to four kinds (index 0 to 3), each a root node with its
// branches, read from the hierarchy file (the survival one in survival mode)
// and the improvement file that mirrors it.

#include "cNode.h"

#include <cstdint>
#include <memory>
#include <vector>

class cTowersHierarchy {
public:
    static constexpr const char* kFile = "game/towers_hierarchy.xml";
    static constexpr const char* kSurvivalFile = "game/towers_hierarchy_survival.xml";
    static constexpr const char* kImprovementFile = "game/towers_improvement.xml";
    static constexpr size_t kMaxKinds = 4;

    // An empty tree when a file or the "towers" element is missing.
    explicit cTowersHierarchy(bool survival);
    virtual ~cTowersHierarchy();
    cTowersHierarchy(const cTowersHierarchy&) = delete;
    cTowersHierarchy& operator=(const cTowersHierarchy&) = delete;

    bool isSurvival() const { return m_survival; }
    size_t getKindCount() const { return m_roots.size(); }
    // The root of that kind; null out of range.
    cNode* getNode(unsigned kind) const;
    // ceil(coefficient x the root's first price); 0 out of range.
    int32_t getHeroPrice(unsigned kind) const;
    float getHeroPriceCoefficient() const { return m_heroPriceCoefficient; }
    // Every node's shop level from the profile, pre-order per kind (a root
    // without a value gets 1); nothing without a game state.
    void loadShopLevels();

private:
    bool m_survival = false;
    std::vector<std::unique_ptr<cNode>> m_roots;
    float m_heroPriceCoefficient = 1.0f;
};
