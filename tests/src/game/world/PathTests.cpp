// Paths sampled from their base points, positions along them, and the
// separator's inside test.

#include "game/world/cPath.h"
#include "game/world/cSeparator.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using Engine::cVector2;

// The constructor gets the number of points up front and the points then go in one by one before
// build(). A false result from build() is only noted, not fatal. Even the lists of 0 to 2 points
// used below have to build.
cPath makePath(const std::vector<cVector2>& points)
{
    cPath path(static_cast<int>(points.size()));
    for (const cVector2& p : points)
        path.addBasePoint(p);
    EXPECT_TRUE(path.build());
    return path;
}

TEST(Path, ThreePointsGiveTwoSegmentsFromTheFirstBasePointToJustShortOfTheLast)
{
    LogCapture log;
    const cPath path = makePath({{0, 0}, {100, 0}, {200, 100}});
    // Three points become five because build() adds a mirrored end on both sides: 2 * (0,0) -
    // (100,0) = (-100,0) in front and 2 * (200,100) - (100,0) = (300,200) behind. The added ends
    // only shape the curve; the samples still start at (0,0).
    ASSERT_EQ(path.getBasePoints().size(), 5u);
    EXPECT_FLOAT_EQ(path.getBasePoints().front().x, -100);
    EXPECT_FLOAT_EQ(path.getBasePoints().back().x, 300);
    EXPECT_FLOAT_EQ(path.getBasePoints().back().y, 200);
    ASSERT_GT(path.getPointCount(), 100u);
    EXPECT_FALSE(log.contains("** Path should contain 4 or more base points!"));

    const cVector2 first = path.getSamples().front();
    EXPECT_NEAR(first.x, 0, 1e-3);
    EXPECT_NEAR(first.y, 0, 1e-3);
    const cVector2 last = path.getSamples().back();
    // The gap is the larger of the two axis distances. It must be above zero, since the last base
    // point itself is not sampled, and below one unit, so that a unit at the end stands almost on
    // it.
    const float gap = std::max(std::fabs(200 - last.x), std::fabs(100 - last.y));
    EXPECT_GT(gap, 0.0f);
    EXPECT_LT(gap, 1.0f);

    // Neighbouring samples are 0.5 or more apart on one axis and never far apart.
    for (size_t i = 1; i < path.getSamples().size(); ++i) {
        const cVector2 a = path.getSamples()[i - 1], b = path.getSamples()[i];
        const float dx = std::fabs(a.x - b.x), dy = std::fabs(a.y - b.y);
        ASSERT_TRUE(dx >= 0.5f || dy >= 0.5f) << i;
        ASSERT_LT(std::max(dx, dy), 0.6f) << i;
    }
}

TEST(Path, TooFewBasePointsKeepNoSamplesAndSayWhy)
{
    for (const std::vector<cVector2>& points :
         {std::vector<cVector2>{}, std::vector<cVector2>{{1, 1}}, std::vector<cVector2>{{0, 0}, {50, 50}}}) {
        SCOPED_TRACE(points.size());
        LogCapture log;
        const cPath path = makePath(points);
        EXPECT_EQ(path.getPointCount(), 0u);
        EXPECT_TRUE(log.contains("** Path should contain 4 or more base points!"));
        // The 7s are a marker: a refused getPoint() must leave the caller's vector as it was.
        cVector2 out(7, 7);
        EXPECT_FALSE(path.getPoint(0, out));
        EXPECT_FLOAT_EQ(out.x, 7);
    }
}

TEST(Path, PositionsBlendBetweenSamplesAndEndPastTheLast)
{
    const cPath path = makePath({{0, 0}, {100, 50}, {300, 0}, {400, 200}});
    const auto& s = path.getSamples();
    const unsigned count = path.getPointCount();
    // The table below reads s[10] and s[11] directly, so a short path has to stop the test here.
    ASSERT_GT(count, 20u);
    struct sCase {
        float position;
        bool inside;
        cVector2 expected;
    };
    // The whole part of a position picks a sample and the fraction blends towards the next: 10.25
    // lies a quarter of the way from s[10] to s[11]. Negative positions are held at the first
    // sample, count - 1 is the last one still inside, and count is already past the end.
    const sCase cases[] = {
        {-3.0f, true, s[0]},
        {0.0f, true, s[0]},
        {10.25f, true, cVector2(s[10].x + 0.25f * (s[11].x - s[10].x), s[10].y + 0.25f * (s[11].y - s[10].y))},
        {static_cast<float>(count - 1), true, s[count - 1]},
        {static_cast<float>(count), false, {}},
        {static_cast<float>(count) + 40.5f, false, {}},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.position);
        cVector2 out(-1, -1);
        ASSERT_EQ(path.getPoint(c.position, out), c.inside);
        if (c.inside) {
            EXPECT_NEAR(out.x, c.expected.x, 1e-4);
            EXPECT_NEAR(out.y, c.expected.y, 1e-4);
        } else {
            EXPECT_FLOAT_EQ(out.x, -1);
        }
    }
}

cSeparator makeSeparator(const std::vector<cVector2>& points)
{
    cSeparator separator(static_cast<unsigned>(points.size()));
    for (const cVector2& p : points)
        separator.addBasePoint(p);
    EXPECT_TRUE(separator.build());
    return separator;
}

struct sInsideCase {
    cVector2 point;
    bool inside;
};

// Uses EXPECT rather than ASSERT, so one wrong point does not hide the rest; the trace names the
// point that failed.
void expectInside(const cSeparator& separator, const std::vector<sInsideCase>& cases)
{
    for (const sInsideCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(separator.isInside(c.point), c.inside);
    }
}

TEST(Separator, TheBuiltEndsJoinThePolygonAndEdgePointsAreOutside)
{
    // With the two mirrored ends the polygon is the rectangle -100..300 x 100..300.
    const cSeparator rectangle = makeSeparator({{100, 100}, {300, 100}, {300, 300}, {100, 300}});
    // The added ends are 2 * (100,100) - (300,100) = (-100,100) and 2 * (100,300) - (300,300) =
    // (-100,300), which moves the left side from x = 100 to x = -100.
    ASSERT_EQ(rectangle.getBasePoints().size(), 6u);
    expectInside(rectangle, {
        {{200, 200}, true},
        {{200.9f, 150.7f}, true},
        {{-50, 250}, true},       // inside only through the added ends
        {{200, 100}, false},      // on a horizontal edge
        {{150, 300}, false},
        {{500, 200}, false},
        {{200, 50}, false},
    });

    // A slanted closing edge from (200,400) back to (-200,0): y = x + 200.
    const cSeparator triangle = makeSeparator({{0, 0}, {200, 0}, {200, 200}});
    // At x = 100 the slanted edge is at y = 300, so (100,200) is inside; at x = 0 it is at y =
    // 200, so (0,250) is beyond it. Dropping the fractions turns (0.7,200.9) into (0,200), exactly
    // on the edge.
    expectInside(triangle, {
        {{100, 200}, true},
        {{0, 200}, false},        // on the slanted edge
        {{0.7f, 200.9f}, false},  // the same point in whole units
        {{0, 250}, false},
    });
}

TEST(Separator, LargeMapsDoNotOverflowTheCrossingProducts)
{
    // (py - a.y) * (py - b.y) reaches -2.5e9 here, past a 32-bit integer.
    const cSeparator wide = makeSeparator({{0, 0}, {100000, 0}, {100000, 100000}, {0, 100000}});
    // With its added ends the polygon spans -100000..100000 by 0..100000, so the second point is
    // past the right edge and the third past the bottom one.
    expectInside(wide, {{{50000, 50000}, true}, {{150000, 50000}, false}, {{50000, 150000}, false}});
    // Not a number reads as 0 and never as an undefined conversion.
    EXPECT_EQ(wide.isInside(cVector2(std::nanf(""), 50000)), wide.isInside(cVector2(0, 50000)));
}

} // namespace
