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
// once, one of two keys from its keys taken out once, the others as they are.
class CCurveReader {
public:
    explicit CCurveReader(const CSparkParticleParam& param) : m_pParam(&param)
    {
        const int32_t n = param.GetNumKeys();
        const CSparkParticleParam::SKey* keys = param.GetKeys();
        if (n <= 1 || keys == nullptr) {
            m_Kind = kConstant;
            m_fValue = EvaluateParam(param, 0.0f);
        } else if (n == 2) {
            m_Kind = param.m_bSmooth ? kTwoKeysSmooth : kTwoKeys;
            m_fTime0 = keys[0].time;
            m_fTime1 = keys[1].time;
            m_fValue = keys[0].value;
            m_fValue1 = keys[1].value;
            m_fSpan = keys[1].time - keys[0].time;
            m_fRise = keys[1].value - keys[0].value;
        } else {
            m_Kind = kKeys;
        }
    }

    // The same value as EvaluateParam (param, x).
    float operator()(float x) const
    {
        if (m_Kind == kConstant)
            return m_fValue;
        if (m_Kind == kKeys)
            return EvaluateParam(*m_pParam, x);
        if (x <= m_fTime0)
            return m_fValue;
        if (x >= m_fTime1 || !(m_fSpan > 0.0f))
            return m_fValue1;
        float s = (x - m_fTime0) / m_fSpan;
        if (m_Kind == kTwoKeysSmooth)
            s = s * s * (3.0f - 2.0f * s);
        return m_fValue + s * m_fRise;
    }

private:
    enum EKind { kConstant, kTwoKeys, kTwoKeysSmooth, kKeys };
    const CSparkParticleParam* m_pParam;
    EKind m_Kind = kConstant;
    float m_fValue = 0.0f;  // the constant, or the first key's value
    float m_fValue1 = 0.0f;
    float m_fTime0 = 0.0f, m_fTime1 = 0.0f, m_fSpan = 0.0f, m_fRise = 0.0f;
};

// A colour curve read many times in one step, the same way: one key, two
// keys run once, or as it is.
class CColorReader {
public:
    explicit CColorReader(const CSparkParticleColorParam& param) : m_pParam(&param)
    {
        const auto& keys = param.m_Keys;
        if (keys.empty()) {
            m_Kind = kKeys;
        } else if (keys.size() == 1) {
            m_Kind = kConstant;
            m_Key0 = keys[0];
        } else if (keys.size() == 2 && param.m_nRepeat <= 1) {
            m_Kind = kTwoKeys;
            m_Key0 = keys[0];
            m_Key1 = keys[1];
            m_fSpan = keys[1].time - keys[0].time;
            m_Rise[0] = keys[1].r - keys[0].r;
            m_Rise[1] = keys[1].g - keys[0].g;
            m_Rise[2] = keys[1].b - keys[0].b;
            m_Rise[3] = keys[1].a - keys[0].a;
        } else {
            m_Kind = kKeys;
        }
    }

    // The same colour as EvaluateColor (param, x, rgba).
    void operator()(float x, float* rgba) const
    {
        if (m_Kind == kKeys) {
            EvaluateColor(*m_pParam, x, rgba);
            return;
        }
        if (m_Kind == kConstant || x <= m_Key0.time) {
            Take(m_Key0, rgba);
            return;
        }
        // Past the last key, or between keys of one time.
        if (x >= m_Key1.time || !(m_fSpan > 0.0f)) {
            Take(m_Key1, rgba);
            return;
        }
        const float s = (x - m_Key0.time) / m_fSpan;
        rgba[0] = m_Key0.r + s * m_Rise[0];
        rgba[1] = m_Key0.g + s * m_Rise[1];
        rgba[2] = m_Key0.b + s * m_Rise[2];
        rgba[3] = m_Key0.a + s * m_Rise[3];
    }

private:
    enum EKind { kConstant, kTwoKeys, kKeys };
    static void Take(const CSparkParticleColorParam::SKey& k, float* rgba)
    {
        rgba[0] = k.r;
        rgba[1] = k.g;
        rgba[2] = k.b;
        rgba[3] = k.a;
    }
    const CSparkParticleColorParam* m_pParam;
    EKind m_Kind = kKeys;
    CSparkParticleColorParam::SKey m_Key0{}, m_Key1{};
    float m_fSpan = 0.0f;
    float m_Rise[4] = {};
};

// a varied by b (b not 0): a (1 + u b) for b <= 1, a b (1 + u) above, with
// u = a signed random draw.
float Vary(float a, float b);
// The sign-keeping form: -Vary(-a, b) for a < 0.
float VaryKeepSign(float a, float b);

} // namespace SparkParticles
