/*
 * Tests the random number helpers, which draw from the C library generator, and the float to int
 * rounding. Sequence tests call std::srand and compare with std::rand, so they depend on how many
 * numbers each helper draws.
 */
#include "Random.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <set>

TEST(Random, IntStaysInHalfOpenRange)
{
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) {
        const int v = Engine::randomInt(0, 2);
        ASSERT_TRUE(v == 0 || v == 1) << v;
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 2u);

    for (int i = 0; i < 200; ++i) {
        const int v = Engine::randomInt(-5, 5);
        ASSERT_GE(v, -5);
        ASSERT_LT(v, 5);
    }
}

TEST(Random, IntOverTheWholeIntRange)
{
    // max - min does not fit an int; the result is still min + r mod (max - min).
    std::srand(11);
    // The range is 2^32 - 1 wide, more than r can reach here, so the modulo leaves r unchanged.
    // The sum is formed in long long to avoid overflow.
    const long long r = std::rand();
    std::srand(11);
    EXPECT_EQ(Engine::randomInt(INT_MIN, INT_MAX), static_cast<long long>(INT_MIN) + r);
}

TEST(Random, IntWithEmptyRangeAnswersMinAndAsserts)
{
    const struct { int min, max; } cases[] = {{5, 5}, {7, 3}, {0, 0}};
    for (const auto& c : cases) {
        // A new capture for each case keeps an earlier message from satisfying the check.
        LogCapture log;
        EXPECT_EQ(Engine::randomInt(c.min, c.max), c.min);
        EXPECT_TRUE(log.contains("Assert Message")) << log.text();
    }
}

TEST(Random, SeedsRepeatTheSequence)
{
    const int first = Engine::random(17);
    const int second = Engine::random();
    EXPECT_EQ(Engine::random(17), first);
    // A call without a seed continues the sequence that the seeded call restarted.
    EXPECT_EQ(Engine::random(), second);

    const float f = Engine::randomFloat(1, 2, 99.7f);   // truncated to 99
    EXPECT_EQ(Engine::randomFloat(1, 2, 99), f);
    const int i = Engine::randomInt(0, 1000, 5);
    EXPECT_EQ(Engine::randomInt(0, 1000, 5), i);

    // A seed of 0 leaves the generator running on.
    std::srand(3);
    const int a = std::rand();
    const int b = std::rand();
    std::srand(3);
    EXPECT_EQ(Engine::random(0), a);
    EXPECT_EQ(Engine::randomInt(0, INT_MAX, 0), b);
}

TEST(Random, FloatCoversClosedRange)
{
    for (int i = 0; i < 1000; ++i) {
        const float v = Engine::randomFloat(-1.5f, 3.0f);
        ASSERT_GE(v, -1.5f);
        ASSERT_LE(v, 3.0f);
    }
    EXPECT_EQ(Engine::randomFloat(4, 4), 4);
}

TEST(Random, RoundToInt)
{
    // The values are those of adding 0.5 and cutting toward zero: -1.7 becomes -1.2, then -1.
    const struct { float in; int out; } cases[] = {
        {1.4f, 1}, {1.5f, 2}, {2.0f, 2}, {-0.4f, 0}, {-1.7f, -1}, {-2.5f, -2}, {0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Engine::roundToInt(c.in), c.out) << c.in;
}
