// The rotation matrix: built from an angle, rewritten by setAngle with the
// axis's sign, and a full rotation about any stored axis.
#include "system/drawing/cMatrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kPi = 3.14159265358979f;

// m applied to (x, y, z) through its rotation part.
void apply(const cMatrix& m, const float in[3], float out[3])
{
    for (int r = 0; r < 3; ++r)
        out[r] = m.m_m[r][0] * in[0] + m.m_m[r][1] * in[1] + m.m_m[r][2] * in[2];
}

} // namespace

TEST(Matrix, DefaultIsIdentityAboutMinusZ)
{
    cMatrix m;
    EXPECT_FLOAT_EQ(m.m_axis[2], -1.0f);
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(m.m_m[r][k], r == k ? 1.0f : 0.0f) << r << "," << k;
}

TEST(Matrix, AngleConstructorAndSetAngleTurnTheSameWayForTheDefaultAxis)
{
    // Built from an angle: row 0 (cos, -sin), row 1 (sin, cos). setAngle with
    // the axis's z of -1 writes the same entries.
    const float angle = kPi / 6;
    cMatrix built(angle);
    cMatrix set;
    set.setAngle(angle);
    for (int r = 0; r < 2; ++r)
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(built.m_m[r][k], set.m_m[r][k], 1e-6f) << r << "," << k;
    const float x[3] = {1, 0, 0};
    float out[3];
    apply(built, x, out);
    EXPECT_NEAR(out[0], std::cos(angle), 1e-6f);
    EXPECT_NEAR(out[1], std::sin(angle), 1e-6f);

    // With the axis (0, 0, 1) setAngle turns the other way; the third row stays.
    cMatrix flipped;
    flipped.m_axis[2] = 1.0f;
    flipped.m_m[2][2] = 5.0f;
    flipped.setAngle(angle);
    EXPECT_NEAR(flipped.m_m[0][1], std::sin(angle), 1e-6f);
    EXPECT_NEAR(flipped.m_m[1][0], -std::sin(angle), 1e-6f);
    EXPECT_FLOAT_EQ(flipped.m_m[2][2], 5.0f);
}

TEST(Matrix, SetRotationTurnsAboutTheStoredAxis)
{
    struct Case {
        float axis[3];
        float in[3];
        float expected[3];
    };
    // A quarter turn about each axis.
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        cMatrix m;
        for (int i = 0; i < 3; ++i)
            m.m_axis[i] = c.axis[i];
        m.setRotation(kPi / 2);
        float out[3];
        apply(m, c.in, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6f)
                << "axis " << c.axis[0] << "," << c.axis[1] << "," << c.axis[2] << " component " << i;
        // The translation column is left alone.
        for (int r = 0; r < 3; ++r)
            EXPECT_FLOAT_EQ(m.m_m[r][3], 0.0f);
    }
}
