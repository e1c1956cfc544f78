/*
 * Tests the small value types for rectangles, vectors, colours and matrices. Each test builds
 * values directly and compares fields or packed words with numbers worked out by hand. Several
 * cases fix edge behaviour that callers can depend on, such as copied empty rectangles, zero
 * vectors and colour components out of range.
 */
#include "cColor.h"
#include "cMatrix4.h"
#include "cRect.h"
#include "cVector2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using Engine::cColor;
using Engine::cMatrix4;
using Engine::cPoint;
using Engine::cRect;
using Engine::cVector2;

TEST(Rect, NewCopiedAndFromPoint)
{
    cRect fresh;
    EXPECT_TRUE(fresh.empty);
    EXPECT_EQ(fresh.left, 0);
    EXPECT_EQ(fresh.bottom, 0);

    // Copying does not carry the empty flag over: the copy of an empty rectangle counts as filled.
    const cRect copy(fresh);
    EXPECT_FALSE(copy.empty);

    const cRect r(cPoint(2, 3), 10, 5);
    EXPECT_EQ(r.right, 12);
    EXPECT_EQ(r.bottom, 8);
    EXPECT_FALSE(r.empty);
    EXPECT_EQ(r.width(), 10);
    EXPECT_EQ(r.height(), 5);

    // Left and top edges belong to the rectangle, right and bottom edges do not, so x = 2 is
    // inside and x = 12 is outside.
    const struct { float x, y; bool inside; } points[] = {
        {2, 3, true}, {12, 3, false}, {11.9f, 7.9f, true}, {2, 8, false}, {1.9f, 3, false}, {5, 2.9f, false},
    };
    for (const auto& p : points)
        EXPECT_EQ(r.isInside(cVector2(p.x, p.y)), p.inside) << p.x << ',' << p.y;
}

TEST(Rect, ExtendStartsFromFirstPointWhenEmpty)
{
    cRect r;
    // The first point sets all four edges. A union with the initial zeros would have given left 0
    // and bottom 0.
    r.extend(5, -3);   // not the union with (0, 0)
    EXPECT_FALSE(r.empty);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right, 5);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.bottom, -3);

    r.extend(1, 4);
    r.extend(7, 0);
    EXPECT_EQ(r.left, 1);
    EXPECT_EQ(r.top, -3);
    EXPECT_EQ(r.right, 7);
    EXPECT_EQ(r.bottom, 4);
}

TEST(Vector2, LengthNormaliseAndAngles)
{
    cVector2 v(3, 4);
    EXPECT_FLOAT_EQ(v.length(), 5);
    v.normalize();
    EXPECT_FLOAT_EQ(v.x, 0.6f);
    EXPECT_FLOAT_EQ(v.y, 0.8f);

    cVector2 zero;
    // A zero vector has no direction; it must stay zero instead of being divided by its length.
    zero.normalize();
    EXPECT_EQ(zero.x, 0);
    EXPECT_EQ(zero.y, 0);

    const cVector2 fromPoint(cPoint(-2, 7));
    EXPECT_EQ(fromPoint.x, -2);
    EXPECT_EQ(fromPoint.y, 7);

    const float pi = 3.14159265f;
    EXPECT_FLOAT_EQ(cVector2(0, 1).getAngle(), pi / 2);
    EXPECT_FLOAT_EQ(cVector2(-1, 0).getAngle(), pi);
    // With an argument the result is the unsigned angle between both vectors, from 0 to pi, so
    // swapping them changes nothing.
    EXPECT_FLOAT_EQ(cVector2(1, 0).getAngle(cVector2(0, 5)), pi / 2);
    EXPECT_FLOAT_EQ(cVector2(0, 5).getAngle(cVector2(1, 0)), pi / 2);   // no sign
    EXPECT_FLOAT_EQ(cVector2(2, 0).getAngle(cVector2(-3, 0)), pi);
    // Parallel vectors whose normalised dot product rounds above 1.
    const float same = cVector2(0.1f, 0.7f).getAngle(cVector2(0.3f, 2.1f));
    // The arc cosine of a value above 1 is NaN. The tolerance below is wide because near 1 a
    // rounding error of 6e-8 already shifts the angle by about 3e-4.
    EXPECT_FALSE(std::isnan(same));
    EXPECT_NEAR(same, 0, 1e-3);
}

TEST(Color, Packing)
{
    // Components are clamped to 0 to 1, scaled by 255 and rounded: 0.5 gives 127.5 and so 0x80.
    // NaN packs as 0.
    const struct { cColor c; uint32_t abgr, argb; } cases[] = {
        {cColor(1, 0, 0, 1), 0xFF0000FFu, 0xFFFF0000u},
        {cColor(0, 1, 0, 0), 0x0000FF00u, 0x0000FF00u},
        {cColor(0, 0, 1, 0.5f), 0x80FF0000u, 0x800000FFu},
        {cColor(2, -1, 0.25f, 1.5f), 0xFF4000FFu, 0xFFFF0040u},   // clamped; 0.25 -> 64
        {cColor(std::nanf(""), 0, 0, 1), 0xFF000000u, 0xFF000000u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.c.toABGR(), c.abgr) << std::hex << c.abgr;
        EXPECT_EQ(c.c.getABGR(), c.abgr);
        EXPECT_EQ(c.c.toARGB(), c.argb) << std::hex << c.argb;
    }
}

TEST(Color, UnpackingAndComparison)
{
    cColor c(0, 0, 0, 0.5f);
    // The top byte 0x12 is ignored, as this format carries no alpha.
    c.fromRGB(0x12FF8000u);
    EXPECT_FLOAT_EQ(c.red, 1);
    EXPECT_FLOAT_EQ(c.green, 128 / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 0);
    EXPECT_FLOAT_EQ(c.alpha, 0.5f);   // alpha kept

    c.fromARGB(0x40102030u);
    EXPECT_FLOAT_EQ(c.alpha, 0x40 / 255.0f);
    EXPECT_FLOAT_EQ(c.red, 0x10 / 255.0f);
    EXPECT_EQ(c.toARGB(), 0x40102030u);
    EXPECT_EQ(c.toABGR(), 0x40302010u);

    // Each byte divided by 255 and scaled back must round to itself, so no word may change.
    for (uint32_t word : {0x00000000u, 0xFFFFFFFFu, 0x7F80017Eu, 0x12345678u}) {
        cColor round;
        round.fromARGB(word);
        EXPECT_EQ(round.toARGB(), word) << std::hex << word;
    }

    const cColor base(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(base != cColor(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_TRUE(base != cColor(0.1f, 0.2f, 0.3f, 0.5f));
    EXPECT_TRUE(base != cColor(0.2f, 0.2f, 0.3f, 0.4f));
}

TEST(Matrix4, IdentityAndCopy)
{
    cMatrix4 m;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(m.m[row * 4 + col], row == col ? 1.0f : 0.0f);
    // An element that is 0 in the identity is changed, so a copy that merely started as a fresh
    // matrix would be noticed.
    m.m[7] = 3;
    cMatrix4 copy(m);
    cMatrix4 assigned;
    assigned = m;
    EXPECT_EQ(copy.m[7], 3);
    EXPECT_EQ(assigned.m[7], 3);
    EXPECT_EQ(assigned.m[0], 1);
}
