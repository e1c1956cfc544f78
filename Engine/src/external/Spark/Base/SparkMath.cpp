/*
 * Supplies matrix and quaternion arithmetic on plain float arrays, and a closed-form integral of
 * one-dimensional gradient noise. The noise part draws its gradients and permutation once from
 * CNoiseRandom; NoiseGradient looks them up and NoiseIntegral combines them cell by cell. The seed
 * is fixed, so the noise is the same on every run.
 */
#include "external/Spark/Base/SparkMath.h"

#include <cmath>
#include <cstring>

namespace Engine {

void MatrixZero(float* m)
{
    std::memset(m, 0, 12 * sizeof(float));
}

void MatrixCopy(float* dst, const float* src)
{
    std::memmove(dst, src, 12 * sizeof(float));
}

void MatrixMultiply(float* out, const float* a, const float* b)
{
    // A local result keeps a and b intact until all elements are computed. The implied last row of
    // b adds a's own translation: offsets 5 in a and 2 in b, without rotation, give 1 * 2 + 5 = 7.
    float r[12];
    for (int row = 0; row < 3; ++row) {
        const float* ar = a + row * 4;
        for (int col = 0; col < 4; ++col)
            r[row * 4 + col] = ar[0] * b[col] + ar[1] * b[4 + col] + ar[2] * b[8 + col];
        r[row * 4 + 3] += ar[3];
    }
    std::memcpy(out, r, sizeof r);
}

// Element 3 of v scales the translation, so (2, 2, 2, 1) scales only the rotation part.
void MatrixScaleRows(float* m, const float* v)
{
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            m[row * 4 + col] *= v[col];
}

void MatrixTranslate(float* m, float x, float y, float z)
{
    m[3] += x;
    m[7] += y;
    m[11] += z;
}

void QuaternionFromAngleAxis(float* q, float angle, float x, float y, float z)
{
    // The angle is in radians. The axis must have unit length for the result to be the unit
    // quaternion that QuaternionToMatrix expects.
    float s = std::sin(angle * 0.5f);
    q[0] = std::cos(angle * 0.5f);
    q[1] = s * x;
    q[2] = s * y;
    q[3] = s * z;
}

void QuaternionToMatrix(float* m, const float* q)
{
    float w = q[0], x = q[1], y = q[2], z = q[3];
    m[0] = 1 - 2 * y * y - 2 * z * z;
    m[1] = 2 * x * y - 2 * w * z;
    m[2] = 2 * x * z + 2 * w * y;
    m[3] = 0;
    m[4] = 2 * x * y + 2 * w * z;
    m[5] = 1 - 2 * x * x - 2 * z * z;
    m[6] = 2 * y * z - 2 * w * x;
    m[7] = 0;
    m[8] = 2 * x * z - 2 * w * y;
    m[9] = 2 * y * z + 2 * w * x;
    m[10] = 1 - 2 * x * x - 2 * y * y;
    m[11] = 0;
}

// --- gradient noise ---

CNoiseRandom::CNoiseRandom(uint32_t seed) : m_State(seed % 2147483647u)
{
    if (m_State == 0)
        m_State = 123459876; // 0 is a fixed point of the generator
}

int32_t CNoiseRandom::Next()
{
    // x = 16807 x mod (2^31 - 1), by Schrage's method.
    int64_t hi = m_State / 127773;
    int64_t lo = m_State % 127773;
    // 2147483647 is 16807 * 127773 + 2836, so this difference is congruent to 16807 x and needs at
    // most one correction below. State 1 gives 16807.
    int64_t x = 16807 * lo - 2836 * hi;
    if (x < 0)
        x += 2147483647;
    m_State = x;
    return int32_t(x);
}

namespace {

constexpr int kNoiseSize = 512;
constexpr uint32_t kNoiseSeed = 548485;
constexpr double kLatticeShift = 10000.0;
// Beyond this the lattice cell of a float is no longer meaningful.
constexpr double kNoiseRange = 1.0e9;

struct NoiseTables {
    int p[kNoiseSize];
    float g[kNoiseSize];

    NoiseTables()
    {
        CNoiseRandom random(kNoiseSeed);
        for (int i = 0; i < kNoiseSize; ++i) {
            p[i] = i;
            // Gradients run from -1 to 511/512. All of them are drawn before the shuffle starts;
            // another order of draws would change the noise.
            g[i] = float(random.Next() % 1024 - 512) / 512.0f;
        }
        for (int k = kNoiseSize - 1; k > 0; --k) {
            int j = random.Next() % kNoiseSize;
            int t = p[k];
            p[k] = p[j];
            p[j] = t;
        }
    }
};

const NoiseTables& Tables()
{
    static const NoiseTables tables;
    return tables;
}

// Integral of the noise from the start of a cell to t (0..1) in it.
double CellIntegral(double g0, double g1, double t)
{
    double t2 = t * t, t3 = t2 * t, t4 = t3 * t, t5 = t4 * t;
    // At t = 1 the two brackets come to 0.15 and -0.15, the source of the constant in
    // NoiseIntegral.
    return g0 * (t2 / 2 - 3 * t4 / 4 + 2 * t5 / 5) + g1 * (5 * t4 / 4 - 2 * t5 / 5 - t3);
}

} // namespace

float NoiseGradient(int64_t n)
{
    const NoiseTables& t = Tables();
    // The lattice repeats every 512 points. C++ remainders keep the sign, so n = -1 gives -1 and
    // then 511.
    int64_t i = n % kNoiseSize;
    if (i < 0)
        i += kNoiseSize;
    return t.g[t.p[i]];
}

float NoiseIntegral(float a, float b)
{
    if (!std::isfinite(a) || !std::isfinite(b))
        return 0.0f;
    double lo = double(std::fmin(a, b)) + kLatticeShift;
    double hi = double(std::fmax(a, b)) + kLatticeShift;
    if (std::fabs(lo) > kNoiseRange || std::fabs(hi) > kNoiseRange)
        return 0.0f;
    if (lo == hi)
        return 0.0f;
    double fl = std::floor(lo), fh = std::floor(hi);
    int64_t nl = int64_t(fl), nh = int64_t(fh);
    double tl = lo - fl, th = hi - fh;
    double gl0 = NoiseGradient(nl), gl1 = NoiseGradient(nl + 1);
    if (nl == nh)
        return float(CellIntegral(gl0, gl1, th) - CellIntegral(gl0, gl1, tl));
    // The range crosses a cell border: add the rest of the first cell, the start of the last and
    // the whole cells between. From 0.25 to 2.5 the shifted cells are 10000 to 10002, with tl
    // 0.25, th 0.5 and cell 10001 whole.
    double sum = CellIntegral(gl0, gl1, 1.0) - CellIntegral(gl0, gl1, tl);
    sum += CellIntegral(NoiseGradient(nh), NoiseGradient(nh + 1), th);
    // The whole cells between contribute 0.15 (G(n) - G(n + 1)) each; the
    // sum telescopes to 0.15 (G(nl + 1) - G(nh)).
    if (nh - nl > 1)
        sum += 0.15 * (double(NoiseGradient(nl + 1)) - NoiseGradient(nh));
    return float(sum);
}

} // namespace Engine
