/*
 * Holds a line of base points that can be sampled as a curve like a path, and tests a point
 * against the closed polygon of those base points, not the samples. The test counts edge crossings
 * in whole units.
 */
#include "cSeparator.h"

#include "cPath.h"

#include <cstddef>
#include <cstdint>

cSeparator::cSeparator(unsigned count)
{
    m_basePoints.reserve(count);
}

bool cSeparator::build()
{
    pathcurve::build(m_basePoints, m_samples);
    return true;
}

bool cSeparator::isInside(const Engine::cVector2& point) const
{
    // Whole units; products in 64 bits, so far-off points cannot overflow.
    struct sPoint {
        int64_t x, y;
    };
    auto whole = [](float value) {
        // The limit is 2^30, so a difference is at most 2^31 and a product at most 2^62, which
        // fits in 64 bits. NaN becomes 0, because converting it to an integer is undefined.
        const float limit = 1073741824.0f;
        if (value != value)
            return int64_t{0};
        return static_cast<int64_t>(value < -limit ? -limit : (value > limit ? limit : value));
    };
    const size_t n = m_basePoints.size();
    if (n == 0)
        return false;
    std::vector<sPoint> v(n);
    for (size_t k = 0; k < n; ++k)
        v[k] = {whole(m_basePoints[k].x), whole(m_basePoints[k].y)};
    const int64_t px = whole(point.x), py = whole(point.y);
    auto at = [&v, n](size_t k) { return v[k % n]; };

    // A point on a slanted or horizontal edge is outside.
    for (size_t k = 1; k <= n; ++k) {
        const sPoint a = at(k - 1), b = at(k);
        // Equal products mean the point is on the edge's line: for (0,0) to (10,10) and point
        // (5,5) both are 50.
        if ((a.x - b.x) * (py - b.y) == (a.y - b.y) * (px - b.x) && a.x != b.x &&
            ((px >= a.x && px <= b.x) || (px >= b.x && px <= a.x)))
            return false;
    }

    int crossings = 0;
    for (size_t k = 0; k < n; ++k) {
        const sPoint a = at(k), b = at(k + 1);
        const sPoint before = at(k + n - 1), afterNext = at(k + 2);
        // Negative only when the edge's ends lie strictly on either side of the row, so the
        // division below never meets b.y == a.y.
        if ((py - a.y) * (py - b.y) < 0) {
            const int64_t x = a.x + (b.x - a.x) * (py - a.y) / (b.y - a.y);
            if (px < x)
                ++crossings;
        } else if (a.y == py && b.y == py) {
            const int64_t s = (py - before.y) * (py - afterNext.y);
            crossings += s < 0 ? 1 : (s > 0 ? 2 : 0);
        } else if (a.y == py) {
            const int64_t s = (py - b.y) * (py - before.y);
            crossings += s < 0 ? 1 : (s > 0 ? 2 : 0);
        }
    }
    return crossings % 2 == 1;
}
