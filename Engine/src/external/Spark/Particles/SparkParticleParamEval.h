#pragma once
// Evaluation of keyed curves and colour curves.

#include "CSparkParticleParam.h"

namespace SparkParticles {

// Value at x of a curve of two keys or more, x inside its keys' span.
inline float EvaluateParamBetweenKeys(const CSparkParticleParam& param, float x)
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

// Colour at x of a repeating curve of two keys or more, x after the first key.
void EvaluateRepeatedColor(const CSparkParticleColorParam& param, float x, float* rgba);

// Colour at x between keys k0 and k1 (k0 before x).
inline void InterpolateColor(const CSparkParticleColorParam::SKey& k0, const CSparkParticleColorParam::SKey& k1,
                             float x, float* rgba)
{
    const float span = k1.time - k0.time;
    if (!(span > 0.0f) || x >= k1.time) {
        rgba[0] = k1.r;
        rgba[1] = k1.g;
        rgba[2] = k1.b;
        rgba[3] = k1.a;
        return;
    }
    const float s = (x - k0.time) / span;
    rgba[0] = k0.r + s * (k1.r - k0.r);
    rgba[1] = k0.g + s * (k1.g - k0.g);
    rgba[2] = k0.b + s * (k1.b - k0.b);
    rgba[3] = k0.a + s * (k1.a - k0.a);
}

// Colour at x of a curve of two keys or more, x after the first key.
inline void EvaluateColorAfterFirstKey(const CSparkParticleColorParam& param, float x, float* rgba)
{
    if (param.m_nRepeat > 1) {
        EvaluateRepeatedColor(param, x, rgba);
        return;
    }
    const CSparkParticleColorParam::SKey* keys = param.m_Keys.data();
    const size_t n = param.m_Keys.size();
    if (x >= keys[n - 1].time) {
        rgba[0] = keys[n - 1].r;
        rgba[1] = keys[n - 1].g;
        rgba[2] = keys[n - 1].b;
        rgba[3] = keys[n - 1].a;
        return;
    }
    size_t i = 1;
    while (i < n - 1 && keys[i].time < x)
        ++i;
    InterpolateColor(keys[i - 1], keys[i], x, rgba);
}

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

// A curve read many times in one step: a curve of one key (or none) is read
// once, the others at every call.
class CCurveReader {
public:
    explicit CCurveReader(const CSparkParticleParam& param)
        : m_pParam(&param)
        , m_bConstant(param.GetNumKeys() <= 1 || param.GetKeys() == nullptr)
        , m_fValue(m_bConstant ? EvaluateParam(param, 0.0f) : 0.0f)
    {
    }
    float operator()(float x) const { return m_bConstant ? m_fValue : EvaluateParam(*m_pParam, x); }

private:
    const CSparkParticleParam* m_pParam;
    bool m_bConstant;
    float m_fValue;
};

// a varied by b (b not 0): a (1 + u b) for b <= 1, a b (1 + u) above, with
// u = a signed random draw.
float Vary(float a, float b);
// The sign-keeping form: -Vary(-a, b) for a < 0.
float VaryKeepSign(float a, float b);

} // namespace SparkParticles
