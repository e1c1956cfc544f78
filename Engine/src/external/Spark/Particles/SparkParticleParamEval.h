#pragma once
// Evaluation of keyed curves and colour curves.

#include "CSparkParticleParam.h"

namespace SparkParticles {

// Value at x (keys sorted by time). A curve without keys reads as 0.
float EvaluateParam(const CSparkParticleParam& param, float x);

// Colour at x into rgba (4 floats). A curve without keys reads as 0, 0, 0, 0.
void EvaluateColor(const CSparkParticleColorParam& param, float x, float* rgba);

// a varied by b (b not 0): a (1 + u b) for b <= 1, a b (1 + u) above, with
// u = a signed random draw.
float Vary(float a, float b);
// The sign-keeping form: -Vary(-a, b) for a < 0.
float VaryKeepSign(float a, float b);

} // namespace SparkParticles
