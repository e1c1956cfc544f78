// The particle emitter runtime: curves, the kit's random generator and node
// pool, births along the curves, motion, child emitters and meshes.

#include "SparkEffectFixture.h"
#include "external/Spark/Particles/CFixedAlloc.h"
#include "external/Spark/Particles/SparkParticleParamEval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

using namespace sparktest;
using SparkParticles::CSparkParticleColorParam;
using SparkParticles::CSparkParticleParam;

namespace {

constexpr float kPi = 3.14159265f;

// Builds the runtime curve directly, without going through a written description. An empty list
// skips CreateKeyList, which gives the curve with no keys that the table below tests.
CSparkParticleParam makeCurve(const std::vector<std::pair<float, float>>& keys, bool smooth = false)
{
    CSparkParticleParam c;
    if (!keys.empty()) {
        c.CreateKeyList(int32_t(keys.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            c.GetKey(int32_t(i)) = CSparkParticleParam::SKey{keys[i].first, keys[i].second, {}};
    }
    c.m_bSmooth = smooth;
    return c;
}

// The counterpart of makeCurve for descriptions: this curve is written out and read back by load.
// Key times are ticks for a birth rate and fractions of the life, 0 to 1, for the over-life
// curves.
sparkwriter::Curve keyed(const std::vector<std::pair<float, float>>& keys)
{
    std::vector<sparkwriter::Key> k;
    for (auto& [t, v] : keys)
        k.push_back(sparkwriter::Key{t, v, {}});
    return sparkwriter::Curve::linear(k);
}

} // namespace

// --- curves ---

TEST(SparkCurve, ValueAtTimeOverKeyTables)
{
    // Outside the keys the end values hold; between them the two neighbours are blended. The
    // smooth row eases the fraction t = 0.25 to 3t^2 - 2t^3 = 0.15625, which gives 1.5625 instead
    // of 2.5. The five-key row at 3.5 has to find the pair 8 and 16 and lands on 12.
    struct Case {
        std::vector<std::pair<float, float>> keys;
        bool smooth;
        float x;
        float expected;
    } cases[] = {
        {{{5, 3}}, false, -10, 3},
        {{{5, 3}}, false, 100, 3},
        {{{0, 0}, {10, 10}}, false, 2.5f, 2.5f},
        {{{0, 0}, {10, 10}}, true, 2.5f, 1.5625f},
        {{{0, 0}, {10, 10}}, false, -1, 0},
        {{{0, 0}, {10, 10}}, false, 11, 10},
        {{{0, 0}, {10, 10}, {20, 0}}, false, 15, 5},
        {{{0, 0}, {10, 10}, {20, 0}}, false, 10, 10},
        {{{0, 1}, {1, 2}, {2, 4}, {3, 8}, {4, 16}}, false, 3.5f, 12},
        {{}, false, 1, 0},  // no keys reads as 0
    };
    for (const Case& c : cases) {
        const CSparkParticleParam curve = makeCurve(c.keys, c.smooth);
        EXPECT_FLOAT_EQ(SparkParticles::EvaluateParam(curve, c.x), c.expected)
            << c.keys.size() << " keys, smooth " << c.smooth << " at " << c.x;
    }
}

TEST(SparkCurve, ColourCurveInterpolatesAndRepeats)
{
    CSparkParticleColorParam colour;
    // Each key is a time followed by red, green, blue and alpha. Red and alpha fall from 1 to 0
    // while blue rises from 0 to 1, so each result tells at which time the curve was read.
    colour.m_Keys = {{0.0f, 1, 0, 0, 1}, {1.0f, 0, 0, 1, 0}};
    // The time is multiplied by the repeat count and, with repeats, only the fraction is kept: 2 x
    // 0.75 = 1.5 reads the colour at 0.5. With a count of 1 the end colours hold outside the keys.
    struct Case {
        uint32_t repeat;
        float x;
        float r, b, a;
    } cases[] = {
        {1, 0.75f, 0.25f, 0.75f, 0.25f},
        {1, 2.0f, 0, 1, 0},       // past the last key
        {1, -1.0f, 1, 0, 1},      // before the first
        {2, 0.75f, 0.5f, 0.5f, 0.5f},  // the colour of 0.5
        {2, 0.25f, 0.5f, 0.5f, 0.5f},
        {3, 0.5f, 0.5f, 0.5f, 0.5f},   // 1.5 wraps to 0.5
    };
    for (const Case& c : cases) {
        colour.m_nRepeat = c.repeat;
        float rgba[4];
        SparkParticles::EvaluateColor(colour, c.x, rgba);
        EXPECT_NEAR(rgba[0], c.r, 1e-5) << "repeat " << c.repeat << " at " << c.x;
        // Green is 0 in both keys, so another value here would mean mixed-up channels.
        EXPECT_NEAR(rgba[1], 0.0f, 1e-5);
        EXPECT_NEAR(rgba[2], c.b, 1e-5) << "repeat " << c.repeat << " at " << c.x;
        EXPECT_NEAR(rgba[3], c.a, 1e-5) << "repeat " << c.repeat << " at " << c.x;
    }
}

TEST(SparkCurve, VariationStaysInItsRangeAndCoversIt)
{
    // This test does not use the fixture, so it seeds the shared generator itself; the same 4000
    // draws per case then come up in each run.
    Engine::GetRandom().Seed(7);
    // A factor of 0.5 spreads 10 to 5..15. A factor of 2 would reach from -10 to 30 and cross
    // zero, so the expected range keeps the width of 40 but starts at 0. VaryKeepSign mirrors this
    // for negative values, giving -40..0.
    struct Case {
        float a, b;
        bool keepSign;
        float lo, hi;
    } cases[] = {
        {10, 0.5f, false, 5, 15},
        {10, 2, false, 0, 40},
        {-10, 0.5f, true, -15, -5},
        {-10, 2, true, -40, 0},
        {-10, 0.5f, false, -15, -5},
    };
    for (const Case& c : cases) {
        // The start values lie far outside the ranges, so the first draw replaces both.
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 4000; ++i) {
            const float v = c.keepSign ? SparkParticles::VaryKeepSign(c.a, c.b) : SparkParticles::Vary(c.a, c.b);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        const float span = c.hi - c.lo;
        EXPECT_GE(lo, c.lo - 1e-4f) << c.a << "," << c.b;
        EXPECT_LE(hi, c.hi + 1e-4f) << c.a << "," << c.b;
        // The extremes must also come within 2 % of the ends: for 5..15 the smallest draw has to
        // be under 5.2 and the largest over 14.8. Without this, a function that returned the plain
        // value would pass.
        EXPECT_LT(lo, c.lo + 0.02f * span) << c.a << "," << c.b;
        EXPECT_GT(hi, c.hi - 0.02f * span) << c.a << "," << c.b;
    }
}

// --- random generator and node pool ---

TEST(SparkRandom, SeedRepeatsTheSequenceAndDrawsAreBalanced)
{
    Engine::CRandom& rng = Engine::GetRandom();
    rng.Seed(12345);
    std::vector<uint32_t> first;
    for (int i = 0; i < 100; ++i)
        first.push_back(rng.Random());
    rng.Seed(12345);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(rng.Random(), first[size_t(i)]) << i;
    // A neighbouring seed has to lead to another sequence; up to two equal draws in the same
    // places are put down to chance.
    rng.Seed(12346);
    int same = 0;
    for (int i = 0; i < 100; ++i)
        same += rng.Random() == first[size_t(i)];
    EXPECT_LT(same, 3);

    // Many rounds through the 17 words: no collapse of the state, fair bits.
    rng.Seed(99);
    // With this many fair draws the mean and the bit shares scatter by about 0.001, so the
    // tolerance of 0.01 below catches a real bias and not bad luck.
    const int n = 200000;
    double sum = 0;
    int lowBits = 0, highBits = 0;
    float lo = 1, hi = 0;
    std::set<uint32_t> distinct;
    for (int i = 0; i < n; ++i) {
        const uint32_t r = rng.Random();
        // The lowest and the highest bit are counted apart, because a generator can be fair at one
        // end of the word and poor at the other.
        lowBits += r & 1u;
        highBits += r >> 31;
        if (i < 2000)
            distinct.insert(r);
    }
    for (int i = 0; i < n; ++i) {
        const float u = rng.Random01();
        sum += u;
        lo = std::min(lo, u);
        hi = std::max(hi, u);
    }
    EXPECT_NEAR(sum / n, 0.5, 0.01);
    EXPECT_NEAR(double(lowBits) / n, 0.5, 0.01);
    EXPECT_NEAR(double(highBits) / n, 0.5, 0.01);
    // Among 2000 even 32-bit draws a repeat is very unlikely, so more than five point to a short
    // cycle.
    EXPECT_GE(distinct.size(), 1995u);
    EXPECT_GE(lo, 0.0f);
    // Both ends are allowed: a result of exactly 1 is accepted, so callers cannot count on staying
    // below it.
    EXPECT_LE(hi, 1.0f);
    for (int i = 0; i < 1000; ++i) {
        const float s = rng.RandomSigned(), a = rng.RandomAngle();
        ASSERT_TRUE(s >= -1.0f && s <= 1.0f);
        // The limit is a full turn in radians, rounded up slightly to leave room for float
        // rounding.
        ASSERT_TRUE(a >= 0.0f && a <= 6.2832f);
    }
}

TEST(SparkPool, GrowsByBlocksAndReusesFreedNodesFirst)
{
    // Nodes of 256 bytes, 64 to a block: the first 64 requests fill one block and the 65th needs a
    // second.
    Engine::CFixedAlloc<> pool(256, 64);
    std::vector<void*> nodes;
    for (int i = 0; i < 64; ++i)
        nodes.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetNumBlocks(), 1u);
    nodes.push_back(pool.Alloc());
    EXPECT_EQ(pool.GetNumBlocks(), 2u);
    // The set drops duplicates, so equal sizes prove that no node was handed out twice.
    std::set<void*> distinct(nodes.begin(), nodes.end());
    EXPECT_EQ(distinct.size(), nodes.size());
    // Nodes do not overlap: 256 bytes apart at least.
    std::vector<uintptr_t> sorted;
    for (void* p : nodes)
        sorted.push_back(reinterpret_cast<uintptr_t>(p));
    std::sort(sorted.begin(), sorted.end());
    // Only neighbours in address order need comparing. The gap may be larger than a node where one
    // block ends and the other begins.
    for (size_t i = 1; i < sorted.size(); ++i)
        ASSERT_GE(sorted[i] - sorted[i - 1], 256u);
    // Each node starts a cache line.
    for (uintptr_t p : sorted)
        ASSERT_EQ(p % 64, 0u);

    // Freed nodes come back last in, first out: 20 was freed after 10 and is returned first,
    // without a new block.
    pool.Free(nodes[10]);
    pool.Free(nodes[20]);
    EXPECT_EQ(pool.Alloc(), nodes[20]);
    EXPECT_EQ(pool.Alloc(), nodes[10]);
    EXPECT_EQ(pool.GetNumBlocks(), 2u);
    // 65 nodes were handed out, two freed and two taken again.
    EXPECT_EQ(pool.GetNumInUse(), 65u);
    // Gives back the blocks along with nodes that are still in use, so the pointers in nodes are
    // dead from here on. The pool itself must stay usable, which the last request checks.
    pool.FreeAll();
    EXPECT_EQ(pool.GetNumBlocks(), 0u);
    EXPECT_EQ(pool.GetNumInUse(), 0u);
    EXPECT_NE(pool.Alloc(), nullptr);
}

// --- births ---

TEST_F(SparkEffectTest, BirthAccumulatorKeepsTheRemainder)
{
    struct Step {
        float dt;
        bool emit;
        int32_t expected;  // particles after the step
    };
    // Each step adds rate x dt to the accumulator, and the whole part is born. At 10 a second,
    // 0.35 s adds 3.5: three are born and 0.5 stays, so the next 3.5 makes four more, 7 in all. In
    // the first case 1.5 loses one birth, and the kept 0.5 lifts the next 1.5 to two.
    struct Case {
        float rate;
        std::vector<Step> steps;
    } cases[] = {
        // emit false still advances the accumulator and loses those births.
        {3, {{0.5f, false, 0}, {0.5f, true, 2}}},
        // 4 a second at 0.125 s: a birth every second step.
        {4, {{0.125f, true, 0}, {0.125f, true, 1}, {0.125f, true, 1}, {0.125f, true, 2}, {0.125f, true, 2}}},
        {10, {{0.35f, true, 3}, {0.35f, true, 7}, {0.3f, true, 10}}},
    };
    for (const Case& c : cases) {
        // A life of 5000 ticks, at 50 ticks a second, is 100 s. Nothing dies during the steps, so
        // the particle count equals the births.
        load(pointEmitter("e", c.rate, 5000.0f));
        CSparkParticleEmitter& e = create("e");
        int i = 0;
        for (const Step& s : c.steps) {
            run(e, 1, s.dt, s.emit);
            EXPECT_EQ(e.GetNumParticles(), s.expected) << "rate " << c.rate << " step " << i;
            ++i;
        }
    }
}

TEST_F(SparkEffectTest, BirthsFollowTheRateCurveTimesItsFactor)
{
    // Rate rising linearly from 0 to 100 a second over 10 s (500 ticks), halved
    // by the emitter's factor: 0.5 x 5 t^2 particles by time t.
    sparkwriter::EmitterPrototype e = pointEmitter("ramp", 0.0f, 100000.0f);
    // The key times of a birth rate are ticks of the emitter's clock, so 500 means 10 s.
    e.layers[0].birthRate = keyed({{0, 0}, {500, 100}});
    e.rateFactor = 0.5f;
    load(e);
    CSparkParticleEmitter& emitter = create("ramp");
    // The checkpoints share one emitter and one clock, and expect 10, 62.5 and 250 particles.
    for (float t : {2.0f, 5.0f, 10.0f}) {
        // The small margin prevents an extra step when the summed float clock ends just short of
        // t.
        while (clocks[&emitter] < t - 1e-4f)
            run(emitter, 1, 0.02f);
        const float expected = 0.5f * 5.0f * t * t;
        // The tolerance grows with time, from 2 particles at 2 s to 6 at 10 s, because the sum
        // over steps drifts from the exact integral as the rate climbs.
        EXPECT_NEAR(float(emitter.GetNumParticles()), expected, 1.0f + 0.5f * t) << "at " << t << " s";
    }
}

TEST_F(SparkEffectTest, LifeTimesItsFactorBoundsThePopulation)
{
    // The steady count is the rate times the life in seconds: 25 ticks x 2 is one second, so 20 a
    // second keeps 20 alive.
    struct Case {
        float life;  // ticks
        float lifeFactor;
        int expected;  // steady count at 20 a second
    } cases[] = {{25, 1, 10}, {25, 2, 20}, {50, 0.5f, 10}, {100, 1, 40}};
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("e", 20.0f, c.life);
        e.lifeFactor = c.lifeFactor;
        load(e);
        CSparkParticleEmitter& emitter = create("e");
        // 250 steps are 5 s, well past the longest life of 2 s, so births and deaths have balanced
        // by now.
        run(emitter, 250, 0.02f);
        EXPECT_NEAR(emitter.GetNumParticles(), c.expected, 1) << c.life << " x " << c.lifeFactor;
        // Without births the layer empties once the last life is over.
        run(emitter, int(c.life * c.lifeFactor) + 5, 0.02f, false);
        // The run above took one step per tick of life plus five spare, because a dead particle is
        // freed a step after it dies.
        EXPECT_EQ(emitter.GetNumParticles(), 0);
        EXPECT_FALSE(emitter.HasParticles());
    }
}

TEST_F(SparkEffectTest, BurstOnceLayerFiresOnceUntilReset)
{
    // A birth rate of 0 leaves the burst as the only source of particles.
    sparkwriter::EmitterPrototype e = pointEmitter("burst", 0.0f, 10000.0f);
    e.layers[0].burstOnce = true;
    e.layers[0].burstCount = 5;
    load(e);

    // The emitter lives on the heap behind a unique_ptr, so this reference survives the second
    // create below, which may move the vector's storage.
    CSparkParticleEmitter& a = create("burst");
    run(a, 1, 0.02f);
    EXPECT_EQ(a.GetNumParticles(), 5);
    run(a, 20, 0.02f);
    EXPECT_EQ(a.GetNumParticles(), 5);
    // Removes the particles and arms the burst again; without the second effect the next step
    // would stay at 0.
    a.Reset();
    EXPECT_EQ(a.GetNumParticles(), 0);
    run(a, 1, 0.02f);
    EXPECT_EQ(a.GetNumParticles(), 5);

    // A first step without emitting uses the burst up.
    CSparkParticleEmitter& b = create("burst");
    run(b, 1, 0.02f, false);
    run(b, 10, 0.02f, true);
    EXPECT_EQ(b.GetNumParticles(), 0);
    // The layer still reports its burst as fired although no particle came of it.
    EXPECT_TRUE(b.GetLayer(0)->HasBurst());
}

TEST_F(SparkEffectTest, NoBirthsWithoutLife)
{
    // A high rate makes sure births are really due: 1000 a second x 0.02 s is 20 in each step.
    sparkwriter::EmitterPrototype e = pointEmitter("dead", 1000.0f, 0.0f);
    // Variation is switched off so that the life is zero for each birth.
    e.layers[0].lifeVar = 0.0f;
    load(e);
    CSparkParticleEmitter& emitter = create("dead");
    run(emitter, 10, 0.02f);
    EXPECT_EQ(emitter.GetNumParticles(), 0);
    EXPECT_FLOAT_EQ(emitter.GetLayer(0)->GetBirthAccumulator(), 0.0f);  // 20 births a step, all dropped
}

// On a uniform line a burst covers each grid point, and reverse adds a second particle per point
// facing the other way. bothSides is set in both cases, so the doubling from 5 to 10 comes from
// reverse alone.
TEST_F(SparkEffectTest, UniformLineSpreadsPointsAndAlternatesSides)
{
    struct Case {
        bool reverse;
        int expected;
    } cases[] = {{false, 5}, {true, 10}};
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("line", 0.0f, 10000.0f);
        e.shapeKind = 1;
        e.uniform = true;
        e.gridX = 5;
        e.shapeWidth = 100.0f;
        e.reverse = c.reverse;
        e.bothSides = true;
        e.layers[0].burstOnce = true;
        load(e);
        CSparkParticleEmitter& emitter = create("line");
        // Called directly instead of through run, to make a single step with the emitter at (10,
        // 20).
        emitter.Prepare(0.0f, 0.02f, 10.0f, 20.0f, 0.0f, true);
        std::vector<Particle*> ps = particlesOf(emitter.GetLayer(0));
        ASSERT_EQ(int(ps.size()), c.expected);
        // particlesOf lists the newest first, while the positions below follow the order of birth.
        std::reverse(ps.begin(), ps.end());  // birth order
        // With reverse, two births in a row share a point. Integer division finds it: birth 3
        // belongs to point 1, at x = 10 + (-0.5 + 0.25) x 100 = -15.
        const int per = c.reverse ? 2 : 1;
        for (int i = 0; i < c.expected; ++i) {
            const Particle& p = *ps[size_t(i)];
            EXPECT_NEAR(p.m_Position[0], 10.0f + (-0.5f + 0.25f * float(i / per)) * 100.0f, 1e-3) << i;
            EXPECT_NEAR(p.m_Position[1], 20.0f, 1e-4) << i;
            // Emitted across the line; every second one backwards.
            const float side = (c.reverse && (i & 1)) ? -1.0f : 1.0f;
            EXPECT_NEAR(p.m_Direction[0], 0.0f, 1e-3) << i;
            EXPECT_NEAR(p.m_Direction[1], side, 1e-3) << i;
        }
    }
}

TEST_F(SparkEffectTest, RectangleAndEllipseBirthsStayOnTheirShapes)
{
    // As the checks below use them, kind 4 is a rectangle, 2 the outline of an ellipse and 3 its
    // area, each tried with random and with uniform placing.
    struct Case {
        int kind;
        bool uniform;
    } cases[] = {{4, false}, {4, true}, {2, false}, {2, true}, {3, false}, {3, true}};
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("shape", 0.0f, 10000.0f);
        e.shapeKind = c.kind;
        e.uniform = c.uniform;
        e.gridX = 4;
        e.gridY = 3;
        e.shapeWidth = 40.0f;
        e.shapeHeight = 20.0f;
        e.layers[0].burstOnce = true;
        e.layers[0].burstCount = 30;
        load(e);
        CSparkParticleEmitter& emitter = create("shape");
        emitter.Prepare(0.0f, 0.02f, 100.0f, 50.0f, 0.0f, true);
        const std::vector<Particle*> ps = particlesOf(emitter.GetLayer(0));
        // Uniform: grid x points on an outline, grid x by grid y on an area.
        const int points = !c.uniform ? 1 : c.kind == 2 ? 4 : 12;
        // A uniform burst repeats over all its points: 30 x 4 = 120 on the outline and 30 x 12 =
        // 360 on an area, against 30 with random placing.
        EXPECT_EQ(int(ps.size()), 30 * points) << c.kind;
        for (const Particle* p : ps) {
            // Positions are absolute, so the emitter's place is taken off first.
            const float x = p->m_Position[0] - 100.0f, y = p->m_Position[1] - 50.0f;
            if (c.kind == 4) {
                EXPECT_LE(std::fabs(x), 20.0f + 1e-3f);
                EXPECT_LE(std::fabs(y), 10.0f + 1e-3f);
            } else {
                // The ellipse equation with half axes 20 and 10: the offset (12, 8) gives 0.36 +
                // 0.64 = 1, exactly on the outline, and smaller sums lie inside.
                const float r = (x / 20.0f) * (x / 20.0f) + (y / 10.0f) * (y / 10.0f);
                if (c.kind == 2)
                    EXPECT_NEAR(r, 1.0f, 1e-3) << "outline";
                else
                    EXPECT_LE(r, 1.0f + 1e-3f) << "area";
            }
        }
    }
}

// --- motion ---

TEST_F(SparkEffectTest, ParticlesMoveBySpeedForceWeightAndScale)
{
    // Apart from the shared speed, each row switches on one influence, so a failure names its
    // cause. 50 steps of 0.02 s are one second, which makes the expected position equal to the
    // velocity. Force acts as a velocity, not as an acceleration: 4 x influence 2 x 1 s = 8. In
    // the weight row x still reaches 2, because the bent direction is not brought back to length
    // 1.
    struct Case {
        const char* what;
        float speed, angle, speedFactor;
        float forceX, forceY, influence;
        float scale, weight;
        int steps;
        float x, y;
    } cases[] = {
        {"speed", 10, 0, 1, 0, 0, 0, 1, 0, 50, 10, 0},
        {"emission angle", 10, kPi / 2, 1, 0, 0, 0, 1, 0, 50, 0, 10},
        {"speed factor", 10, 0, 3, 0, 0, 0, 1, 0, 50, 30, 0},
        {"force", 0, 0, 1, 4, -2, 2, 1, 0, 50, 8, -4},
        {"particle scale", 10, 0, 1, 0, 0, 0, 0.5f, 0, 50, 5, 0},
        // Weight bends the direction by 25 x 0.01 per tick: y = 10 x 0.02 x 0.25 x (1 + ... + 10).
        {"weight", 10, 0, 1, 0, 0, 0, 1, 0.01f, 10, 2, 2.75f},
    };
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("move", 0.0f, 100000.0f);
        e.layers[0].burstOnce = true;
        e.layers[0].speed = c.speed;
        e.emissionAngle = c.angle;
        e.speedFactor = c.speedFactor;
        e.forceX = c.forceX;
        e.forceY = c.forceY;
        e.layers[0].forceInfluence = c.influence;
        e.particleScale = c.scale;
        e.layers[0].weight = c.weight;
        load(e);
        CSparkParticleEmitter& emitter = create("move");
        // The full distance is expected after these steps, so a particle already moves in the step
        // of its birth.
        run(emitter, c.steps, 0.02f);
        const std::vector<Particle*> ps = particlesOf(emitter.GetLayer(0));
        ASSERT_EQ(ps.size(), 1u) << c.what;
        EXPECT_NEAR(ps[0]->m_Position[0], c.x, 1e-3) << c.what;
        EXPECT_NEAR(ps[0]->m_Position[1], c.y, 1e-3) << c.what;
    }
}

TEST_F(SparkEffectTest, MotionRandomnessDisplacesParticlesByTheNoise)
{
    sparkwriter::EmitterPrototype e = pointEmitter("noisy", 0.0f, 100000.0f);
    e.layers[0].burstOnce = true;
    e.layers[0].burstCount = 20;
    e.layers[0].speed = 10.0f;
    e.layers[0].motionRand = 50.0f;
    load(e);
    CSparkParticleEmitter& emitter = create("noisy");
    run(emitter, 100, 0.02f);
    int displaced = 0;
    for (const Particle* p : particlesOf(emitter.GetLayer(0))) {
        // Without noise every particle would be at (20, 0).
        const float dx = p->m_Position[0] - 20.0f, dy = p->m_Position[1];
        // Counts the particles that left the straight path. The check below asks for 18 of 20,
        // leaving room for a few whose noise nearly cancels out.
        displaced += std::fabs(dx) + std::fabs(dy) > 1e-3f;
        EXPECT_LT(std::fabs(dy), 20.0f);
        // A broken noise value would spread into the position as infinity or NaN.
        EXPECT_TRUE(std::isfinite(p->m_Position[0]) && std::isfinite(p->m_Position[1]));
    }
    EXPECT_GE(displaced, 18);
}

TEST_F(SparkEffectTest, OrbitTurnsAndAttractionPullsAboutTheBirthPoint)
{
    // Orbit turns either way by its sign, attraction shrinks the distance, and the last case
    // checks that the two combine without disturbing each other.
    struct Case {
        float orbit, attraction;
    } cases[] = {{0.5f, 0}, {-0.8f, 0}, {0, 0.5f}, {0.4f, 0.3f}};
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("orbit", 0.0f, 100000.0f);
        e.layers[0].burstOnce = true;
        e.layers[0].orbit = c.orbit;
        e.layers[0].attraction = c.attraction;
        e.layers[0].orientation = 0;  // the turn also turns the particle
        load(e);
        CSparkParticleEmitter& emitter = create("orbit");
        // Born one unit to the right of the emitter.
        emitter.SetPair([](SparkParticles::SSparkBirthRecord* r) { r->x += 1.0f; }, nullptr);
        // 50 steps of 0.02 s make one second, so the angle below equals the orbit value in
        // radians.
        const int steps = 50;
        const float dt = 0.02f;
        run(emitter, steps, dt, true, 3.0f, 4.0f);
        const std::vector<Particle*> ps = particlesOf(emitter.GetLayer(0));
        ASSERT_EQ(ps.size(), 1u);
        const Particle& p = *ps[0];
        // Orbit and attraction are varied by their own values at birth.
        const float w = p.m_Birth.orbit, k = p.m_Birth.attraction;
        const float angle = w * dt * steps;
        // The pull is applied once per step, so the expectation is a product over steps and not an
        // exponential. For a born value of 0.5 it is 0.99^50 = 0.605, while exp(-0.5) = 0.6065
        // would miss the tolerance of 0.001.
        const float radius = std::pow(1.0f - k * dt, float(steps));
        // The circle is centred on the emitter at (3, 4), and the particle starts at angle 0
        // because it was born straight to the right.
        EXPECT_NEAR(p.m_Position[0], 3.0f + radius * std::cos(angle), 1e-3) << c.orbit << "," << c.attraction;
        EXPECT_NEAR(p.m_Position[1], 4.0f + radius * std::sin(angle), 1e-3) << c.orbit << "," << c.attraction;
        EXPECT_NEAR(p.m_Rotation, angle, 1e-3);
        if (c.orbit != 0.0f) {
            // A born value of 0 would let the position checks pass without any turning.
            EXPECT_NE(w, 0.0f);
        }
    }
}

TEST_F(SparkEffectTest, OrbitOfAQuarterTurnPerSecondCarriesAParticleFromXToY)
{
    // The orbit value is varied by itself at birth; read the born value back
    // and give the emitter the factor that makes it a quarter turn a second.
    sparkwriter::EmitterPrototype e = pointEmitter("quarter", 0.0f, 100000.0f);
    e.layers[0].burstOnce = true;
    e.layers[0].orbit = 0.1f;
    load(e);
    CSparkParticleEmitter& emitter = create("quarter");
    emitter.SetPair([](SparkParticles::SSparkBirthRecord* r) { r->x += 1.0f; }, nullptr);
    // One step gives birth to the particle, but also turns it a little already.
    run(emitter, 1, 0.01f);
    Particle& p = *particlesOf(emitter.GetLayer(0))[0];
    // Overwrites the born value in the particle itself, and the position with it, so that the turn
    // starts cleanly at (1, 0) about the emitter at the origin.
    p.m_Birth.orbit = kPi / 2;
    p.m_Position[0] = 1.0f;
    p.m_Position[1] = 0.0f;
    // 100 steps of 0.01 s are one second, a quarter turn at pi / 2 radians a second.
    run(emitter, 100, 0.01f);
    EXPECT_NEAR(p.m_Position[0], 0.0f, 1e-3);
    EXPECT_NEAR(p.m_Position[1], 1.0f, 1e-3);
}

TEST_F(SparkEffectTest, AgelessParticlesLiveOnWhileTheirColourFollowsAge)
{
    // A life of only 10 ticks, so the long run below goes far past it.
    sparkwriter::EmitterPrototype e = pointEmitter("ageless", 0.0f, 10.0f);
    e.layers[0].burstOnce = true;
    e.layers[0].ageless = true;
    e.layers[0].color.keys = {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}};
    load(e);
    CSparkParticleEmitter& emitter = create("ageless");
    run(emitter, 6, 0.02f);  // the last step sees an age of 5 ticks: half the life
    // The reference can be kept across the later steps because an ageless particle is not freed.
    Particle& p = *particlesOf(emitter.GetLayer(0))[0];
    EXPECT_NEAR(p.m_Color[0], 0.5f, 1e-4);
    EXPECT_NEAR(p.m_Color[2], 0.5f, 1e-4);
    // The age is now about ten times the life. The particle stays, and its colour holds at the
    // last key instead of wrapping round or running past it.
    run(emitter, 100, 0.02f);
    ASSERT_EQ(emitter.GetNumParticles(), 1);
    EXPECT_TRUE(p.m_bAlive);
    EXPECT_NEAR(p.m_Color[0], 0.0f, 1e-5);
    EXPECT_NEAR(p.m_Color[2], 1.0f, 1e-5);
    // The emitter reports the ageless layer through this call.
    EXPECT_TRUE(emitter.HasFlaggedLayer());
}

// At half the life each curve is read at 0.5, where the three give 2, 0.5 and 0.5. They are
// multiplied onto the layer's own values.
TEST_F(SparkEffectTest, OverLifeCurvesShapeSizeAndVisibility)
{
    sparkwriter::EmitterPrototype e = pointEmitter("fade", 0.0f, 50.0f);
    e.layers[0].burstOnce = true;
    e.layers[0].sizeX = 2.0f;
    e.layers[0].sizeXOverLife = keyed({{0, 1}, {1, 3}});
    e.layers[0].visibilityOverLife = keyed({{0, 1}, {1, 0}});
    // Gives the height its own size and curve, which shrinks while the width grows.
    e.layers[0].separateY = true;
    e.layers[0].sizeY = 5.0f;
    e.layers[0].sizeYOverLife = keyed({{0, 1}, {1, 0}});
    e.particleScale = 0.5f;
    load(e);
    CSparkParticleEmitter& emitter = create("fade");
    run(emitter, 26, 0.02f);  // age 25 ticks of 50
    const Particle& p = *particlesOf(emitter.GetLayer(0))[0];
    // Size 2 x curve 2 x particle scale 0.5 = 2. The height is 5 x 0.5 x 0.5 = 1.25, and
    // visibility is not touched by the scale.
    EXPECT_NEAR(p.m_SizeX, 2.0f * 2.0f * 0.5f, 1e-4);
    EXPECT_NEAR(p.m_SizeY, 5.0f * 0.5f * 0.5f, 1e-4);
    EXPECT_NEAR(p.m_Visibility, 0.5f, 1e-4);
    EXPECT_TRUE(p.m_bAlive);
    // Dies at an age of 50 ticks (one step later when the summed clock falls
    // just short), stays for that step and is freed in the next.
    int steps = 0;
    // The limit of 30 ends the loop if the particle does not die. Reading p stays valid here
    // because a dead particle is kept for the step in which it dies.
    while (p.m_bAlive && steps < 30) {
        run(emitter, 1, 0.02f);
        ++steps;
    }
    EXPECT_GE(steps, 25);
    EXPECT_LE(steps, 26);
    EXPECT_EQ(emitter.GetNumParticles(), 1);
    // This step frees the particle, so p must not be read after it.
    run(emitter, 1, 0.02f);
    EXPECT_EQ(emitter.GetNumParticles(), 0);
}

// --- child emitters ---

TEST_F(SparkEffectTest, ChildEmittersSpawnAtBirthAndDeathAndRetire)
{
    sparkwriter::EmitterPrototype parent = pointEmitter("parent", 0.0f, 25.0f);  // half a second
    parent.layers[0].burstOnce = true;

    sparkwriter::EmitterPrototype trail = pointEmitter("trail", 50.0f, 10.0f);
    // Mode 0 starts the child emitter when the particle is born, mode 1 when it dies.
    trail.attachMode = 0;
    sparkwriter::EmitterPrototype pop = pointEmitter("pop", 0.0f, 10.0f);
    pop.attachMode = 1;
    pop.layers[0].burstOnce = true;
    pop.layers[0].burstCount = 3;
    parent.layers[0].children = {trail, pop};
    load(parent);

    CSparkParticleEmitter& emitter = create("parent");
    // Set before the first step, so that the child can take the angle over when it is made.
    emitter.SetEmissionAngle(0.25f);
    run(emitter, 20, 0.02f, true, 5.0f, 6.0f);  // 0.4 s

    CSparkParticleLayer* layer = emitter.GetLayer(0);
    ASSERT_EQ(layer->GetNumParticles(), 1);
    Particle& p = *layer->GetNewest();
    ASSERT_NE(p.GetChildren(), nullptr);
    // Only the trail exists so far; the pop emitter is not made until the particle dies.
    ASSERT_EQ(p.GetChildren()->size(), 1u);
    // The pointer stays good while the particle is kept, even after a second child joins the list.
    CSparkParticleEmitter* child = (*p.GetChildren())[0].emitter.get();
    EXPECT_STREQ(child->GetName(), "trail");
    EXPECT_EQ(child->GetParent(), &emitter);
    EXPECT_FLOAT_EQ(child->GetEmissionAngle(), 0.25f);
    EXPECT_FLOAT_EQ((*p.GetChildren())[0].attachTime, 0.0f);
    // 50 a second for 0.4 s, 0.2 s lives: about 10 alive, emitted at the particle.
    EXPECT_NEAR(child->GetNumParticles(), 10, 1);
    // The emitter's count includes its child emitters, while the layer's count above covers its
    // own particles alone.
    EXPECT_EQ(emitter.GetNumParticles(), 1 + child->GetNumParticles());
    EXPECT_FLOAT_EQ(child->GetEmitterPosition()[0], 5.0f);

    run(emitter, 6, 0.02f, true, 5.0f, 6.0f);  // 0.52 s: the particle died
    ASSERT_EQ(layer->GetNumParticles(), 1);
    EXPECT_FALSE(p.m_bAlive);
    ASSERT_EQ(p.GetChildren()->size(), 2u);
    // Death stops the trail from emitting, but its living particles run out their lives. Otherwise
    // the parent particle would wait for them forever.
    EXPECT_FALSE(child->IsEmissionEnabled());
    CSparkParticleEmitter* death = (*p.GetChildren())[1].emitter.get();
    EXPECT_STREQ(death->GetName(), "pop");
    // The burst has already fired in the step that made the emitter.
    EXPECT_EQ(death->GetNumParticles(), 3);
    EXPECT_EQ(emitter.GetNumParticles(), 1 + child->GetNumParticles() + 3);

    // The dead particle stays while its children have particles, then goes.
    int steps = 0;
    // The limit of 100 ends the loop if the particle is not let go.
    while (layer->GetNumParticles() > 0 && steps < 100) {
        run(emitter, 1, 0.02f, true, 5.0f, 6.0f);
        ++steps;
    }
    EXPECT_EQ(layer->GetNumParticles(), 0);
    // The last children live 10 ticks, about 10 steps; the range leaves room for the step of the
    // death and for the freeing. Once the loop is done, p, child and death are gone and must not
    // be used.
    EXPECT_GE(steps, 8);   // the children's 0.2 s lives
    EXPECT_LE(steps, 14);
    EXPECT_EQ(emitter.GetNumParticles(), 0);
    // The burst is used up: nothing more is born.
    run(emitter, 50, 0.02f);
    EXPECT_EQ(emitter.GetNumParticles(), 0);
}

TEST_F(SparkEffectTest, CameraMatrixReachesChildEmitters)
{
    sparkwriter::EmitterPrototype parent = pointEmitter("parent", 0.0f, 1000.0f);
    parent.layers[0].burstOnce = true;
    parent.layers[0].children = {pointEmitter("child", 10.0f, 10.0f)};
    load(parent);
    CSparkParticleEmitter& emitter = create("parent");
    // The particle and its child emitter must exist before the matrix is set, since this test
    // looks at how it is passed down to them.
    run(emitter, 2, 0.02f);
    // Three rows of four: the last number in each row, 7, 8 and 9, is the translation. It is
    // dropped, and the nine remaining numbers are kept in the same order.
    const float m[12] = {0, 1, 0, 7, -1, 0, 0, 8, 0, 0, 1, 9};
    emitter.SetCameraMatrix(m);
    CSparkParticleEmitter* child = (*emitter.GetLayer(0)->GetNewest()->GetChildren())[0].emitter.get();
    const float expected[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        EXPECT_FLOAT_EQ(emitter.GetCameraMatrix()[i], expected[i]) << i;
        EXPECT_FLOAT_EQ(child->GetCameraMatrix()[i], expected[i]) << i;
    }
}

// --- meshes ---

TEST_F(SparkEffectTest, MeshEmitterPicksMeshesByWeight)
{
    // One triangle is enough, as the test looks at which mesh is picked and not at its shape.
    sparkwriter::SparkDescription d;
    sparkwriter::MeshObject object;
    object.id = 1;
    object.name = "tri";
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.faces = {{0, 1, 2}};
    object.channels.push_back({{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}});
    d.meshes.objects.push_back(object);
    d.meshes.entries = {{1, 1, {1, 1, 1}}, {2, 1, {2, 2, 2}}};

    sparkwriter::EmitterPrototype e = pointEmitter("meshes", 0.0f, 1000.0f);
    e.threeD = true;
    e.layers[0].burstOnce = true;
    e.layers[0].burstCount = 800;
    // Each entry gives the mesh id, its weight, its scale and whether it is turned at random.
    // Weights 3 and 1 give the first mesh 3 / (3 + 1) = 0.75 of the births.
    e.layers[0].meshes = {{1, 3, 0.5f, false}, {2, 1, 2.0f, true}};
    d.emitters.push_back(e);
    load(d);

    CSparkParticleEmitter& emitter = create("meshes");
    run(emitter, 1, 0.02f);
    int first = 0, second = 0;
    for (const Particle* p : particlesOf(emitter.GetLayer(0))) {
        // Ends the test before the id is read through a null pointer.
        ASSERT_NE(p->m_pMesh, nullptr);
        if (p->m_pMesh->m_nId == 1) {
            ++first;
            // Without random turning a mesh keeps the z axis and an angle of 0.
            EXPECT_FLOAT_EQ(p->m_MeshScale, 0.5f);
            EXPECT_FLOAT_EQ(p->m_MeshAxis[2], 1.0f);
            EXPECT_FLOAT_EQ(p->m_MeshAngle, 0.0f);
        } else {
            ++second;
            EXPECT_FLOAT_EQ(p->m_MeshScale, 2.0f);
            const float* a = p->m_MeshAxis;
            // A random axis has to have length 1, or the rotation built from it would also scale
            // the mesh.
            EXPECT_NEAR(a[0] * a[0] + a[1] * a[1] + a[2] * a[2], 1.0f, 1e-4);
        }
    }
    EXPECT_EQ(first + second, 800);
    // 600 of 800 are expected and 560 to 640 accepted. The fixture's fixed seed keeps the outcome
    // the same from run to run.
    EXPECT_NEAR(double(first) / 800.0, 0.75, 0.05);
}

TEST_F(SparkEffectTest, BirthOrderFollowsTheListThroughBirthsDeathsAndReset)
{
    // Lives that vary, so particles die out of birth order.
    sparkwriter::EmitterPrototype e = pointEmitter("mixed", 200.0f, 20.0f);
    // A variation of 0.9 spreads the 20 ticks over about 2 to 38, so younger particles often die
    // before older ones and have to be taken out of the middle of the list.
    e.layers[0].lifeVar = 0.9f;
    load(e);
    CSparkParticleEmitter& emitter = create("mixed");
    const CSparkParticleLayer* layer = emitter.GetLayer(0);
    // The birth order runs from oldest to newest and the linked list the other way, so one is
    // reversed before comparing. The size check ties both to the layer's own count.
    const auto matches = [&] {
        std::vector<Particle*> order(layer->GetBirthOrder().rbegin(), layer->GetBirthOrder().rend());
        return order == particlesOf(layer) && int(order.size()) == layer->GetNumParticles();
    };
    bool sawDeaths = false;
    int previous = 0;
    // 80 frames with about 4 births each, then 40 without. The longest life is about 38 ticks, so
    // the layer is empty by the end.
    for (int frame = 0; frame < 120; ++frame) {
        run(emitter, 1, 0.02f, frame < 80);
        ASSERT_TRUE(matches()) << "frame " << frame;
        // A drop in the count proves that more particles were freed than born, so the removal path
        // was really used.
        sawDeaths = sawDeaths || layer->GetNumParticles() < previous;
        previous = layer->GetNumParticles();
    }
    EXPECT_TRUE(sawDeaths);
    EXPECT_EQ(layer->GetNumParticles(), 0);
    // Births must work again after the list has run empty, and they leave particles for Reset to
    // clear.
    run(emitter, 10, 0.02f);
    EXPECT_GT(layer->GetNumParticles(), 0);
    emitter.Reset();
    EXPECT_TRUE(layer->GetBirthOrder().empty());
    // Checks that Reset emptied the linked list and the count as well, not just the birth order.
    EXPECT_TRUE(matches());
}
