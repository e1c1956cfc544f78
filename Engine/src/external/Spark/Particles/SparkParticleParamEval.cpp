#include "SparkParticleParamEval.h"

#include "CRandom.h"

#include <cmath>

namespace SparkParticles {

float EvaluateParamBetweenKeys(const CSparkParticleParam& param, float x)
{
    const int32_t n = param.GetNumKeys();
    const CSparkParticleParam::SKey* keys = param.GetKeys();
    int32_t i = 1;
    while (i < n - 1 && keys[i].time < x)
        ++i;
    const CSparkParticleParam::SKey& k0 = keys[i - 1];
    const CSparkParticleParam::SKey& k1 = keys[i];
    const float span = k1.time - k0.time;
    // Keys of equal time (a step): take the later value.
    if (!(span > 0.0f))
        return k1.value;
    float s = (x - k0.time) / span;
    if (param.m_bSmooth)
        s = s * s * (3.0f - 2.0f * s);
    return k0.value + s * (k1.value - k0.value);
}

void EvaluateColorAfterFirstKey(const CSparkParticleColorParam& param, float x, float* rgba)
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
    if (param.m_nRepeat > 1) {
        const float product = x * static_cast<float>(param.m_nRepeat);
        const double span = static_cast<double>(last - first);
        // A curve of zero length has nowhere to repeat to.
        if (!(span > 0.0)) {
            take(keys[n - 1]);
            return;
        }
        x = static_cast<float>(first + std::fmod(static_cast<double>(product), span));
        if (x <= first) {
            take(keys[0]);
            return;
        }
    } else if (x >= last) {
        take(keys[n - 1]);
        return;
    }
    size_t i = 1;
    while (i < n - 1 && keys[i].time < x)
        ++i;
    const CSparkParticleColorParam::SKey& k0 = keys[i - 1];
    const CSparkParticleColorParam::SKey& k1 = keys[i];
    const float span = k1.time - k0.time;
    if (!(span > 0.0f) || x >= k1.time) {
        take(k1);
        return;
    }
    const float s = (x - k0.time) / span;
    rgba[0] = k0.r + s * (k1.r - k0.r);
    rgba[1] = k0.g + s * (k1.g - k0.g);
    rgba[2] = k0.b + s * (k1.b - k0.b);
    rgba[3] = k0.a + s * (k1.a - k0.a);
}

float Vary(float a, float b)
{
    const float u = Engine::GetRandom().RandomSigned();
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
