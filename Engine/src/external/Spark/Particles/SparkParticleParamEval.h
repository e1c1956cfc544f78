#pragma once
// Evaluation of keyed curves and colour curves.

#include "CSparkParticleParam.h"

namespace SparkParticles {

// Value at x of a curve of two keys or more, x inside its keys' span.
float EvaluateParamBetweenKeys(const CSparkParticleParam& param, float x);

// Value at x (keys sorted by time). A curve without keys reads as 0. Inline,
// as the step reads a dozen curves per particle and most have one key.
inline float EvaluateParam(const CSparkParticleParam& param, float x)
{
    const int32_t n = param.GetNumKeys();
    const CSparkParticleParam::SKey* keys = param.GetKeys();
    if (n <= 0 || keys == nullptr)
        return 0.0f;
    if (n == 1 || x <= keys[0].time)
        return keys[0].value;
    if (x >= keys[n - 1].time)
        return keys[n - 1].value;
    return EvaluateParamBetweenKeys(param, x);
}

// Colour at x of a curve of two keys or more, x after the first key.
void EvaluateColorAfterFirstKey(const CSparkParticleColorParam& param, float x, float* rgba);

// Colour at x into rgba (4 floats). A curve without keys reads as 0, 0, 0, 0.
inline void EvaluateColor(const CSparkParticleColorParam& param, float x, float* rgba)
{
    const size_t n = param.m_Keys.size();
    if (n == 0) {
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 0.0f;
        return;
    }
    const CSparkParticleColorParam::SKey& first = param.m_Keys[0];
    if (n == 1 || x <= first.time) {
        rgba[0] = first.r;
        rgba[1] = first.g;
        rgba[2] = first.b;
        rgba[3] = first.a;
        return;
    }
    EvaluateColorAfterFirstKey(param, x, rgba);
}

// a varied by b (b not 0): a (1 + u b) for b <= 1, a b (1 + u) above, with
// u = a signed random draw.
float Vary(float a, float b);
// The sign-keeping form: -Vary(-a, b) for a < 0.
float VaryKeepSign(float a, float b);

} // namespace SparkParticles
