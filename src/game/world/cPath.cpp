/*
 * Turns a few route points into a dense list of curve samples and reads positions back by
 * interpolation. Building adds end points to the base vector and appends to the samples, so it
 * belongs once per path, after the last base point; until then getPoint finds nothing.
 */
#include "cPath.h"

#include "Platform.h"

#include <cmath>

namespace pathcurve {

void build(std::vector<Engine::cVector2>& base, std::vector<Engine::cVector2>& samples)
{
    if (base.size() >= 3) {
        const Engine::cVector2 first = base[0], second = base[1];
        const Engine::cVector2 last = base[base.size() - 1], beforeLast = base[base.size() - 2];
        // The spline starts at (p0 + 4 p1 + p2) / 6, so mirroring makes it start on the first
        // given point: (0,0) and (10,0) add (-10,0), and (-10 + 0 + 10) / 6 = 0. The far end works
        // alike.
        base.insert(base.begin(), Engine::cVector2(2 * first.x - second.x, 2 * first.y - second.y));
        base.push_back(Engine::cVector2(2 * last.x - beforeLast.x, 2 * last.y - beforeLast.y));
    }
    samples.reserve(base.size() * 150);
    if (base.size() < 4) {
        Platform::log("** Path should contain 4 or more base points!");
        return;
    }
    for (size_t i = 0; i + 3 < base.size(); ++i) {
        const Engine::cVector2 a = base[i], b = base[i + 1], c = base[i + 2], d = base[i + 3];
        // t is accumulated in single precision, so 1 itself is never reached.
        for (float t = 0; t <= 1.0f; t += 0.0005f) {
            const float u = 1 - t;
            const float t2 = t * t, t3 = t2 * t;
            const float wa = u * u * u;
            const float wb = 3 * t3 - 6 * t2 + 4;
            const float wc = -3 * t3 + 3 * t2 + 3 * t + 1;
            const float wd = t3;
            const Engine::cVector2 p((wa * a.x + wb * b.x + wc * c.x + wd * d.x) / 6,
                                     (wa * a.y + wb * b.y + wc * c.y + wd * d.y) / 6);
            if (samples.empty() || std::fabs(p.x - samples.back().x) >= 0.5f ||
                std::fabs(p.y - samples.back().y) >= 0.5f)
                samples.push_back(p);
        }
    }
}

} // namespace pathcurve

cPath::cPath(int count)
{
    if (count > 0)
        m_basePoints.reserve(static_cast<size_t>(count));
}

bool cPath::build()
{
    pathcurve::build(m_basePoints, m_samples);
    return true;
}

bool cPath::getPoint(float position, Engine::cVector2& out) const
{
    const size_t i = position > 0 ? static_cast<size_t>(position) : 0;
    if (i >= m_samples.size())
        return false;
    const float f = position - std::floor(position);
    // The last sample has no successor and stands in for it: with 10 samples, 9.7 gives sample 9
    // and 10 fails, while 2.25 lies a quarter of the way from sample 2 to 3.
    const size_t j = i + 1 < m_samples.size() ? i + 1 : i;
    const Engine::cVector2 s = m_samples[i], n = m_samples[j];
    out = Engine::cVector2(s.x + f * (n.x - s.x), s.y + f * (n.y - s.y));
    return true;
}
