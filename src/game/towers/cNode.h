#pragma once
// A node of the tower tree. For now the damage factors of its guns against
// each unit type, which the target choice reads.

#include <array>

class cNode {
public:
    static constexpr int kUnitTypes = 12;

    virtual ~cNode() = default;
    // The damage factor against that unit type; 0 outside 0 to 11.
    float getHitCoefficient(int type) const
    {
        return type >= 0 && type < kUnitTypes ? m_hitCoefficient[static_cast<size_t>(type)] : 0.0f;
    }

    std::array<float, kUnitTypes> m_hitCoefficient{{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}};
};
