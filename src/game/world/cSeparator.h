#pragma once
// The closed curve that splits a co-operative map between the two sides;
// only its base points (with the two end points the build adds) take part
// in the inside test.

#include "cVector2.h"

#include <vector>

class cSeparator {
public:
    explicit cSeparator(unsigned count);
    virtual ~cSeparator() = default;

    void addBasePoint(const Engine::cVector2& point) { m_basePoints.push_back(point); }
    bool build();
    // Inside the polygon of the base points, in whole units; a point on a
    // slanted or horizontal edge is outside.
    bool isInside(const Engine::cVector2& point) const;

    const std::vector<Engine::cVector2>& getBasePoints() const { return m_basePoints; }

private:
    std::vector<Engine::cVector2> m_basePoints;
    std::vector<Engine::cVector2> m_samples;
};
