#pragma once
// An enemy route: a uniform cubic B-spline through four or more base points,
// sampled once into points at least 0.5 map units apart in x or in y. A
// position along the path is a sample index with a fraction towards the next
// sample.

#include "cVector2.h"

#include <vector>

namespace pathcurve {
// Adds the mirrored end points to three or more base points and fills the
// samples; with fewer than four base points logs and leaves no samples.
void build(std::vector<Engine::cVector2>& basePoints, std::vector<Engine::cVector2>& samples);
}

class cPath {
public:
    explicit cPath(int count);
    virtual ~cPath() = default;

    void addBasePoint(const Engine::cVector2& point) { m_basePoints.push_back(point); }
    // Always true; a path of too few points keeps no samples.
    bool build();
    unsigned getPointCount() const { return static_cast<unsigned>(m_samples.size()); }
    // False (out untouched) when the position lies past the last sample.
    bool getPoint(float position, Engine::cVector2& out) const;

    const std::vector<Engine::cVector2>& getBasePoints() const { return m_basePoints; }
    const std::vector<Engine::cVector2>& getSamples() const { return m_samples; }

    int m_id = -1;
    int m_baseIndex = 0;

private:
    std::vector<Engine::cVector2> m_basePoints;
    std::vector<Engine::cVector2> m_samples;
};
