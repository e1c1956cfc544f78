/*
 * Evaluates colour curves that repeat over a particle's life and applies random variation to
 * single values.
 */
#include "SparkParticleParamEval.h"

#include "CRandom.h"

#include <cmath>

namespace SparkParticles {

void EvaluateRepeatedColor(const CSparkParticleColorParam& param, float x, float* rgba)
{
    const std::vector<CSparkParticleColorParam::SKey>& keys = param.m_Keys;
    const size_t n = keys.size();
    auto take = [rgba](const CSparkParticleColorParam::SKey& k) {
        rgba[0] = k.r;
        rgba[1] = k.g;
        rgba[2] = k.b;
        rgba[3] = k.a;
    };
    const float first = keys[0].time;
    const float last = keys[n - 1].time;
    const float product = x * static_cast<float>(param.m_nRepeat);
    const double span = static_cast<double>(last - first);
    // A curve of zero length has nowhere to repeat to.
    if (!(span > 0.0)) {
        take(keys[n - 1]);
        return;
    }
    // Folds the stretched x back into the span. For keys from 0 to 1 and 3 repeats, x = 0.5
    // becomes 1.5 and then 0.5; x = 1 becomes 3 and lands on the first key.
    x = static_cast<float>(first + std::fmod(static_cast<double>(product), span));
    if (x <= first) {
        take(keys[0]);
        return;
    }
    size_t i = 1;
    while (i < n - 1 && keys[i].time < x)
        ++i;
    InterpolateColor(keys[i - 1], keys[i], x, rgba);
}

float Vary(float a, float b)
{
    const float u = Engine::GetRandom().RandomSigned();
    // Both forms agree at b = 1. With a = 10 and u = 0.5, b = 0.5 gives 12.5 and b = 2 gives 30.
    if (b <= 1.0f)
        return a * (1.0f + u * b);
    return a * b * (1.0f + u);
}

float VaryKeepSign(float a, float b)
{
    if (a < 0.0f)
        return -Vary(-a, b);
    return Vary(a, b);
}

} // namespace SparkParticles
