#pragma once
// Mathematics shared by the particle renderer and emitters.
// A 3 x 4 matrix is 12 floats: three rows of four, each row (rotation |
// translation), with an implied fourth row 0, 0, 0, 1. A quaternion is
// 4 floats (w, x, y, z).

#include <cstdint>

namespace Engine {

void MatrixZero(float* m);
void MatrixCopy(float* dst, const float* src);
// out = a x b under the implied fourth row; out may be a or b.
void MatrixMultiply(float* out, const float* a, const float* b);
// Every row multiplied element-wise by v (4 floats).
void MatrixScaleRows(float* m, const float* v);
// Adds (x, y, z) to the translation column.
void MatrixTranslate(float* m, float x, float y, float z);

// (cos(angle / 2), sin(angle / 2) x axis).
void QuaternionFromAngleAxis(float* q, float angle, float x, float y, float z);
// Rotation part of a unit quaternion; translation 0.
void QuaternionToMatrix(float* m, const float* q);

// Integral of the one-dimensional gradient noise over [min(a, b), max(a, b)]
// (lattice shifted by 10000). 0 for non-finite or out-of-range arguments.
float NoiseIntegral(float a, float b);

// The noise tables' own generator: the "minimal standard" multiplicative
// congruential generator (16807 modulo 2^31 - 1), seeded 548485 for the tables.
class CNoiseRandom {
public:
    explicit CNoiseRandom(uint32_t seed);
    // Next value, 0..2^31 - 2.
    int32_t Next();

private:
    int64_t m_State;
};

// Gradient at lattice point n (tables built on first use).
float NoiseGradient(int64_t n);

} // namespace Engine
