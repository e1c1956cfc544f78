// Drawing particles: quads, colours, texture coordinates, frame animation,
// draw order, the shared batch and its sends, as the recording device sees them.

#include "SparkEffectFixture.h"
#include "external/Spark/Particles/CSparkParticleLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace sparktest;
using SparkParticles::SSparkBirthRecord;

namespace {

// Birth callback: the n-th particle born is placed at x = n (data: the counter).
void placeInRow(SSparkBirthRecord* record)
{
    // The second argument of SetPair arrives here as record->data, so the int must outlive the
    // births. The increment comes after the read: with the counter at 0 the first particle lands
    // at x = 0 and the tenth at x = 9. A test can therefore read birth order back from the x of a
    // quad.
    int* counter = static_cast<int*>(record->data);
    record->x = float((*counter)++);
}

// A birth rate of 0 leaves the one-time burst as the source of particles, and the long default
// life keeps them alive through the short runs below. The tests can then expect exactly count
// particles in layer 0.
sparkwriter::EmitterPrototype burst(const std::string& name, int count, float life = 100000.0f)
{
    sparkwriter::EmitterPrototype e = pointEmitter(name, 0.0f, life);
    e.layers[0].burstOnce = true;
    e.layers[0].burstCount = count;
    return e;
}

// Makes a shape whose images travel inside the effect file, in contrast to a shape with an atlas
// name. The 2 x 3 given with each frame are half extents: the drawn quad measures 4 x 6 at size 1.
sparkwriter::Shape embeddedShape(const std::string& name, int32_t id, int frames, float rate = 5.0f)
{
    sparkwriter::Shape s;
    s.name = name;
    s.id = id;
    s.frameRate = rate;
    // The fill value 40 * i differs from frame to frame up to i = 6 (240). From i = 7 it would
    // wrap in the byte, 280 becoming 24.
    for (int i = 0; i < frames; ++i)
        s.frames.push_back({tinyTga(uint8_t(40 * i)), 2.0f, 3.0f});
    return s;
}

// Corners 0 and 2 lie diagonally opposite, so half their sum is the centre whatever the size or
// rotation. With a pivot of 0 that centre is the particle's own x; with another pivot it would be
// shifted.
std::vector<float> rowOf(const std::vector<RecordedQuad>& quads)
{
    std::vector<float> xs;  // each quad's centre x
    for (const RecordedQuad& q : quads)
        xs.push_back(0.5f * (q.corners[0].x + q.corners[2].x));
    return xs;
}

} // namespace

// Adds to the effect fixture what the drawing tests share: a draw that leaves nothing pending in
// the batch, access to the library's batch fields, and the birth counter for placeInRow.
class SparkRenderTest : public SparkEffectTest {
protected:
    // Renders everything, flushes, and answers what was drawn.
    int32_t draw(CSparkParticleEmitter& emitter, int32_t count = -1, int32_t random = 0)
    {
        // The defaults select the argument-free Render, which looks at the emitter's alpha; other
        // values select the budgeted form, which does not. A count of -1 together with random 1
        // still reaches the budgeted form.
        const int32_t n = count < 0 && random == 0 ? emitter.Render() : emitter.Render(count, random);
        // Render may leave quads waiting in the shared batch, so without this flush the device
        // would not have seen them when the test looks at device.quads. The value returned is
        // still Render's count, which lets tests compare the two.
        library->Flush();
        return n;
    }
    // The cast is unchecked and relies on the fixture holding this concrete library. Tests use it
    // to read m_nBatchedVertices and m_pBatchTexture.
    SparkParticles::CSparkParticleLibrary& lib()
    {
        return *static_cast<SparkParticles::CSparkParticleLibrary*>(library.get());
    }
    // Kept in the fixture so that the pointer handed to SetPair stays valid for the whole test. A
    // test that creates several emitters in turn must set it back to 0 for each, or the second row
    // would start where the first ended.
    int counter = 0;
};

// The particle sits at (10, 20) with half extents 64 x 0.5 = 32, so the plain quad spans x from
// -22 to 42 and y from -12 to 52. The other cases change one thing about that quad and keep the
// corner order, which shows where corner 0 went.
TEST_F(SparkRenderTest, QuadCornersFollowSizeRotationPivotPlacementAndFlips)
{
    // Worked numbers: a 90 degree turn takes corner 0 from (-32, -32) to (32, -32) around the
    // centre, giving (42, -12). Pivot 0.5 shifts the quad left by 0.5 x 32 = 16. Scale 2 with
    // offset (100, 200) moves the centre to (120, 240) and doubles the half extents to 64, so x
    // starts at 56.
    struct Case {
        const char* what;
        int rotation;         // degrees, fixed
        float pivotX;
        bool flipU, flipV;
        float scale, offsetX, offsetY;
        bool swapMatrix;      // local matrix x' = y + 5, y' = x + 6
        float corners[4][2];
        // Texture coordinates of corner 0; the other three corners follow from it, because a flip
        // exchanges 0 and 1 in one component.
        float uv0[2];
    } cases[] = {
        {"plain", 0, 0, false, false, 1, 0, 0, false, {{-22, -12}, {42, -12}, {42, 52}, {-22, 52}}, {0, 0}},
        {"rotated", 90, 0, false, false, 1, 0, 0, false, {{42, -12}, {42, 52}, {-22, 52}, {-22, -12}}, {0, 0}},
        {"pivot", 0, 0.5f, false, false, 1, 0, 0, false, {{-38, -12}, {26, -12}, {26, 52}, {-38, 52}}, {0, 0}},
        {"flip u", 0, 0, true, false, 1, 0, 0, false, {{-22, -12}, {42, -12}, {42, 52}, {-22, 52}}, {1, 0}},
        {"flip v", 0, 0, false, true, 1, 0, 0, false, {{-22, -12}, {42, -12}, {42, 52}, {-22, 52}}, {0, 1}},
        {"scale and offset", 0, 0, false, false, 2, 100, 200, false,
         {{56, 176}, {184, 176}, {184, 304}, {56, 304}}, {0, 0}},
        {"local matrix", 0, 0, false, false, 1, 0, 0, true, {{-7, -16}, {-7, 48}, {57, 48}, {57, -16}}, {0, 0}},
    };
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = burst("quad", 1);
        e.layers[0].sizeX = 0.5f;  // half extents 64 x 0.5 without a shape
        e.layers[0].rotationMode = 2;
        e.layers[0].rotationAngle = c.rotation;
        e.layers[0].pivotX = c.pivotX;
        e.layers[0].flipU = c.flipU;
        e.layers[0].flipV = c.flipV;
        load(e);
        CSparkParticleEmitter& emitter = create("quad");
        emitter.SetScale(c.scale);
        emitter.SetOffset(c.offsetX, c.offsetY, 0.0f);
        if (c.swapMatrix) {
            // Three rows of four with the translation last in each row. Corner 0 at (-22, -12)
            // becomes (-12 + 5, -22 + 6) = (-7, -16), so the corners run round the quad in the
            // opposite sense.
            const float m[12] = {0, 1, 0, 5, 1, 0, 0, 6, 0, 0, 1, 0};
            emitter.SetLocalMatrix(m);
        }
        run(emitter, 1, 0.02f, true, 10.0f, 20.0f);
        EXPECT_EQ(draw(emitter), 1) << c.what;
        // An ASSERT, because quads[0] is read next; a wrong count ends the whole test, including
        // the cases still to come.
        ASSERT_EQ(device.quads.size(), 1u) << c.what;
        const RecordedQuad& q = device.quads[0];
        for (int v = 0; v < 4; ++v) {
            EXPECT_NEAR(q.corners[size_t(v)].x, c.corners[v][0], 1e-3) << c.what << " corner " << v;
            EXPECT_NEAR(q.corners[size_t(v)].y, c.corners[v][1], 1e-3) << c.what << " corner " << v;
        }
        // Corners 0..3 take (u0, v0), (u1, v0), (u1, v1), (u0, v1).
        EXPECT_FLOAT_EQ(q.corners[0].u, c.uv0[0]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[0].v, c.uv0[1]) << c.what;
        // With uv0 being 0 or 1, one minus it is the opposite edge. For flip u, corner 0 has u = 1
        // and corner 1 has u = 0, while v stays as in the plain case.
        EXPECT_FLOAT_EQ(q.corners[1].u, 1.0f - c.uv0[0]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[1].v, c.uv0[1]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[2].u, 1.0f - c.uv0[0]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[2].v, 1.0f - c.uv0[1]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[3].u, c.uv0[0]) << c.what;
        EXPECT_FLOAT_EQ(q.corners[3].v, 1.0f - c.uv0[1]) << c.what;
    }
}

TEST_F(SparkRenderTest, ColourWordsMixTintAndClampEveryChannel)
{
    // Half tint gives 0.5 in red and blue, and 127.5 rounds up to 0x80. For emitter colour and
    // visibility, alpha is 0.5 x 0.5 = 0.25, which is 63.75 and rounds to 0x40. In the clamped
    // case red 0.8 x 2 = 1.6 stops at 0xFF and green 0.5 x -1 stops at 0.
    struct Case {
        const char* what;
        float colour[4];
        float tint[4];
        float tintBlend;
        float emitterColour[4];
        float visibility;
        int32_t redLow;  // the device's IsAvailable
        uint32_t expected;
    } cases[] = {
        {"half tint", {1, 0, 0, 1}, {0, 0, 1, 1}, 0.5f, {1, 1, 1, 1}, 1, 1, 0xFF800080u},
        {"red low", {1, 0.5f, 0, 1}, {0, 0, 0, 1}, 0, {1, 1, 1, 1}, 1, 1, 0xFF0080FFu},
        {"blue low", {1, 0.5f, 0, 1}, {0, 0, 0, 1}, 0, {1, 1, 1, 1}, 1, 0, 0xFFFF8000u},
        {"all tint", {1, 1, 1, 1}, {0.2f, 0.4f, 0.6f, 0.8f}, 1, {1, 1, 1, 1}, 1, 1, 0xCC996633u},
        {"emitter colour and visibility", {1, 1, 1, 1}, {0, 0, 0, 1}, 0, {0.5f, 1, 1, 0.5f}, 0.5f, 1, 0x40FFFF80u},
        {"clamped", {0.8f, 0.5f, 1, 1}, {0, 0, 0, 1}, 0, {2, -1, 1.5f, 3}, 1, 1, 0xFFFF00FFu},
    };
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = burst("colour", 1);
        // A single key at time 0 holds the colour constant over life, so the particle's age does
        // not enter the expected word.
        e.layers[0].color.keys = {{0, c.colour[0], c.colour[1], c.colour[2], c.colour[3]}};
        e.layers[0].visibility = c.visibility;
        e.tintBlend = c.tintBlend;
        load(e);
        // Decides the byte order of the colour word: with 1 red is the lowest byte, with 0 blue
        // is. The same orange is 0xFF0080FF in the first order and 0xFFFF8000 in the second.
        device.isAvailable = c.redLow;
        CSparkParticleEmitter& emitter = create("colour");
        emitter.SetParams4(c.tint[0], c.tint[1], c.tint[2], c.tint[3]);
        emitter.SetColor(c.emitterColour[0], c.emitterColour[1], c.emitterColour[2], c.emitterColour[3]);
        run(emitter, 1, 0.02f);
        draw(emitter);
        ASSERT_EQ(device.quads.size(), 1u) << c.what;
        for (const RecordedVertex& v : device.quads[0].corners)
            EXPECT_EQ(v.colour, c.expected) << c.what << std::hex << " got " << v.colour;
    }
}

// Zero alpha stops the argument-free Render, and a budget of 0 stops the budgeted form with and
// without random choice. Four live particles are present throughout, so the zeros do not come from
// an empty emitter.
TEST_F(SparkRenderTest, NothingIsDrawnWithoutAlphaOrBudget)
{
    load(burst("e", 4));
    CSparkParticleEmitter& emitter = create("e");
    run(emitter, 1, 0.02f);
    emitter.SetColor(1, 1, 1, 0);
    EXPECT_EQ(emitter.Render(), 0);
    EXPECT_EQ(emitter.Render(0, 0), 0);
    EXPECT_EQ(emitter.Render(0, 1), 0);
    library->Flush();
    // Had one of the three calls put a quad into the batch, the flush before this line would have
    // uploaded it. An empty call list therefore shows that nothing was batched at all.
    EXPECT_TRUE(device.calls.empty());
    // The budgeted form does not look at the emitter's alpha.
    EXPECT_EQ(emitter.Render(-1, 0), 4);
}

// A visibility of 0.01 leaves a small alpha that is not zero, yet the parent particles are
// skipped. Skipping a particle must not skip the walk into its child emitters.
TEST_F(SparkRenderTest, InvisibleParticlesAreSkippedButTheirChildrenDraw)
{
    sparkwriter::EmitterPrototype e = burst("parent", 2);
    e.layers[0].visibility = 0.01f;
    e.layers[0].children = {pointEmitter("child", 50.0f, 1000.0f)};
    load(e);
    CSparkParticleEmitter& emitter = create("parent");
    run(emitter, 10, 0.02f);
    // GetNumParticles counts the children along with the two parents of the burst, so the parents
    // are taken off.
    const int children = emitter.GetNumParticles() - 2;
    // With no children the two comparisons below would hold as 0 == 0 and prove nothing.
    ASSERT_GT(children, 0);
    EXPECT_EQ(draw(emitter), children);
    EXPECT_EQ(int(device.quads.size()), children);
}

// Births are numbered 0 to 9 through their x, oldest first. A budget keeps the newest particles in
// either direction: 3 gives 7, 8, 9 in the forward walk and 9, 8, 7 in the reverse one. Reverse
// order has an effect on blended layers but not on additive ones.
TEST_F(SparkRenderTest, WalkOrderAndBudgets)
{
    struct Case {
        const char* what;
        bool additive, reverseOrder;
        int32_t count;
        std::vector<float> expected;  // x of each drawn particle, in draw order
    } cases[] = {
        {"oldest first", true, false, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"three newest", true, false, 3, {7, 8, 9}},
        {"budget above count", true, false, 20, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"reverse order", false, true, -1, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"reverse order budget", false, true, 3, {9, 8, 7}},
        {"additive ignores reverse order", true, true, -1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"blended, forward", false, false, 2, {8, 9}},
    };
    for (const Case& c : cases) {
        sparkwriter::EmitterPrototype e = pointEmitter("row", 500.0f);  // 10 births in 0.02 s
        e.layers[0].additive = c.additive;
        e.layers[0].reverseOrder = c.reverseOrder;
        load(e);
        CSparkParticleEmitter& emitter = create("row");
        // The counter belongs to the fixture and would otherwise carry on at 10 in the second
        // case.
        counter = 0;
        emitter.SetPair(placeInRow, &counter);
        run(emitter, 1, 0.02f);
        // A step of zero seconds must bring no births; the count checked next still has to be 10.
        run(emitter, 1, 0.0f, false);
        ASSERT_EQ(emitter.GetNumParticles(), 10);
        // Cases with count -1 go through the argument-free Render and the rest through the
        // budgeted one, so the table covers the walk order of both.
        EXPECT_EQ(draw(emitter, c.count), int32_t(c.expected.size())) << c.what;
        const std::vector<float> xs = rowOf(device.quads);
        ASSERT_EQ(xs.size(), c.expected.size()) << c.what;
        for (size_t i = 0; i < xs.size(); ++i)
            EXPECT_NEAR(xs[i], c.expected[i], 1e-3) << c.what << " #" << i;
    }
}

// Random choice is allowed to miss the budget, unlike the newest-first budget, which is exact.
TEST_F(SparkRenderTest, RandomBudgetTakesAboutTheBudget)
{
    load(burst("many", 1000));
    CSparkParticleEmitter& emitter = create("many");
    run(emitter, 1, 0.02f);
    const int32_t drawn = draw(emitter, 250, 1);
    // If each of the 1000 particles is kept independently with chance 250 / 1000, the standard
    // deviation is about 13.7, so the tolerance of 60 is more than four deviations wide.
    EXPECT_NEAR(drawn, 250, 60);
    EXPECT_EQ(int32_t(device.quads.size()), drawn);
    device.clear();
    // A budget equal to the particle count leaves nothing to chance and must draw them all.
    EXPECT_EQ(draw(emitter, 1000, 1), 1000);
}

TEST_F(SparkRenderTest, FullBatchIsSentAtCapacityAndTheRestOnFlush)
{
    // One particle more than the 2048 quads a batch holds, so Render has to send once by itself
    // and start again with a single quad.
    load(burst("big", 2049));
    CSparkParticleEmitter& emitter = create("big");
    counter = 0;
    emitter.SetPair(placeInRow, &counter);
    run(emitter, 1, 0.02f);
    EXPECT_EQ(emitter.Render(), 2049);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].size(), 2048u);
    // Four vertices make up the one quad left over, the 2049th particle, which waits for the
    // flush.
    EXPECT_EQ(lib().m_nBatchedVertices, 4);
    const auto uploads = device.callsOf(RecordedCall::SetData);
    ASSERT_EQ(uploads.size(), 1u);
    // b is the size in bytes: 2048 quads of 4 vertices, each 24 bytes for position, colour word
    // and texture coordinates, 196608 in total.
    EXPECT_EQ(uploads[0].b, 2048 * 4 * 24);
    EXPECT_EQ(uploads[0].flag, 1);  // the batch was empty when the layer began
    library->Flush();
    ASSERT_EQ(device.draws.size(), 2u);
    ASSERT_EQ(device.draws[1].size(), 1u);
    // The newest particle is drawn last, at the start of the emptied batch.
    EXPECT_NEAR(rowOf(device.draws[1])[0], 2048.0f, 1e-3);
    EXPECT_EQ(lib().m_nBatchedVertices, 0);
}

// Four layers of one particle each, drawn in layer order. Neighbours with the same texture and
// blend share a run, which saves an upload and a draw call; a change of either one sends what was
// collected so far.
TEST_F(SparkRenderTest, BatchRunsEndOnBlendAndTextureChangesOnly)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("a", 1, 1), embeddedShape("b", 2, 1)};
    sparkwriter::EmitterPrototype e = burst("layers", 1);
    // Both copies are taken before layer 0 gets its shape, so the shape has to be set again on
    // each of them.
    sparkwriter::LayerPrototype second = e.layers[0];
    sparkwriter::LayerPrototype third = e.layers[0];
    e.layers[0].shapeId = 1;
    second.shapeId = 1;                   // same texture, same blend: same run
    third.shapeId = 1;
    third.additive = false;               // blend change: the run ends
    sparkwriter::LayerPrototype fourth = third;
    fourth.shapeId = 2;                   // texture change: the run ends
    // The braces copy layer 0 before the assignment replaces the vector, so naming e.layers[0] on
    // the right is valid.
    e.layers = {e.layers[0], second, third, fourth};
    d.emitters.push_back(e);
    load(d);
    CSparkParticleEmitter& emitter = create("layers");
    run(emitter, 1, 0.02f);
    EXPECT_EQ(emitter.Render(), 4);
    library->Flush();

    // Expected runs: the first two layers together, then the blended layer, then the layer with
    // the other texture, giving sizes 2, 1 and 1.
    ASSERT_EQ(device.draws.size(), 3u);
    EXPECT_EQ(device.draws[0].size(), 2u);
    EXPECT_EQ(device.draws[1].size(), 1u);
    EXPECT_EQ(device.draws[2].size(), 1u);
    // Additive layers draw with (one, one) from alpha-source (source alpha, one).
    EXPECT_EQ(device.draws[0][0].blendSource, 4);
    EXPECT_EQ(device.draws[0][0].blendDestination, 1);
    EXPECT_EQ(device.draws[1][0].blendDestination, 5);
    EXPECT_NE(device.draws[0][0].texture, nullptr);
    // The texture is unchanged between runs 0 and 1, so blending alone ended the first run; the
    // next line shows the texture ending the second.
    EXPECT_EQ(device.draws[1][0].texture, device.draws[0][0].texture);
    EXPECT_NE(device.draws[2][0].texture, device.draws[1][0].texture);
    // One upload per run.
    EXPECT_EQ(device.count(RecordedCall::SetData), 3);
}

TEST_F(SparkRenderTest, FlushSendsThePendingBatchOnlyWhenThereIsOne)
{
    load(burst("e", 3));
    CSparkParticleEmitter& emitter = create("e");
    run(emitter, 1, 0.02f);
    // An empty batch is not an error: Flush answers 0 and does not touch the device.
    EXPECT_EQ(library->Flush(), 0);
    EXPECT_TRUE(device.calls.empty());
    EXPECT_EQ(lib().m_pBatchTexture, nullptr);

    emitter.Render();
    // Drops what Render itself did on the device, so the three calls checked below belong to
    // Flush.
    device.clear();
    EXPECT_EQ(library->Flush(), 0);
    // The order matters: vertices are uploaded first, then the texture is set, then the quads are
    // drawn from both.
    ASSERT_EQ(device.calls.size(), 3u);
    EXPECT_EQ(device.calls[0].kind, RecordedCall::SetData);
    EXPECT_EQ(device.calls[0].b, 3 * 4 * 24);
    EXPECT_EQ(device.calls[0].flag, 1);
    EXPECT_EQ(device.calls[1].kind, RecordedCall::SetTexture);
    EXPECT_EQ(device.calls[2].kind, RecordedCall::RenderQuads2);
    // For the draw call b counts quads, not vertices, so it is 3 where the batch held 12 vertices.
    EXPECT_EQ(device.calls[2].b, 3);
    EXPECT_EQ(lib().m_nBatchedVertices, 0);
}

// The flush between the two emitters ends a textured run. The plain layer that follows must set an
// empty texture and not inherit the one used before it.
TEST_F(SparkRenderTest, ALayerWithoutShapeAfterAFlushDrawsWithoutTexture)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("a", 1, 1)};
    sparkwriter::EmitterPrototype textured = burst("textured", 1);
    textured.layers[0].shapeId = 1;
    d.emitters = {textured, burst("plain", 1)};
    load(d);
    CSparkParticleEmitter& a = create("textured");
    CSparkParticleEmitter& b = create("plain");
    run(a, 1, 0.02f);
    run(b, 1, 0.02f);
    draw(a);
    draw(b);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_NE(device.draws[0][0].texture, nullptr);
    EXPECT_EQ(device.draws[1][0].texture, nullptr);
}

// The strip holds four frames side by side, so animation moves u while texture and size stay the
// same. Ping-pong has a cycle of 6 steps for 4 frames (0 1 2 3 2 1), because the end frames are
// not repeated; reverse shows 3 - k in place of k.
TEST_F(SparkRenderTest, AtlasFramesAnimateTheUvOverLife)
{
    struct Case {
        bool pingPong, reverse;
        std::vector<int> frames;  // at ages 0.05, 0.15, 0.25, ...
    } cases[] = {
        {false, false, {0, 1, 2, 3, 0, 1, 2, 3}},
        {true, false, {0, 1, 2, 3, 2, 1, 0, 1}},
        {false, true, {3, 2, 1, 0, 3, 2, 1, 0}},
    };
    for (const Case& c : cases) {
        // The atlas contents are set before load, and the frame name must match shape.name below
        // for the shape to find its four frames.
        atlasLoader.atlas.frames = {{"strip", 4}};
        sparkwriter::SparkDescription d;
        sparkwriter::Shape shape;
        shape.name = "strip";
        shape.id = 5;
        shape.atlas = "strip.atlas";
        shape.frameRate = 10.0f;
        shape.pingPong = c.pingPong;
        shape.reverse = c.reverse;
        d.shapes = {shape};
        sparkwriter::EmitterPrototype e = burst("anim", 1);
        e.layers[0].shapeId = 5;
        d.emitters = {e};
        load(d);
        CSparkParticleEmitter& emitter = create("anim");
        // At 10 frames a second a frame lasts 0.1 s. The extra 0.05 s puts the samples in the
        // middle of a frame, where rounding of the age cannot pick a neighbour.
        run(emitter, 1, 0.05f);
        for (size_t k = 0; k < c.frames.size(); ++k) {
            run(emitter, 1, 0.1f);
            // Recorded quads pile up from draw to draw, so without this the second step would find
            // two of them.
            device.clear();
            draw(emitter);
            ASSERT_EQ(device.quads.size(), 1u);
            const RecordedQuad& q = device.quads[0];
            // A frame is a quarter of the strip wide: frame 3 runs from u = 0.75 to 1.
            const float u0 = 0.25f * float(c.frames[k]);
            EXPECT_NEAR(q.corners[0].u, u0, 1e-5) << "ping-pong " << c.pingPong << " step " << k;
            EXPECT_NEAR(q.corners[1].u, u0 + 0.25f, 1e-5);
            EXPECT_NEAR(q.corners[2].v, 0.5f, 1e-5);
            EXPECT_EQ(q.texture, atlasTexture);
            // 32 x 16 pixel frames are drawn 64 x 32 (half extents at size 1).
            EXPECT_NEAR(q.corners[1].x - q.corners[0].x, 128.0f, 1e-3);
            EXPECT_NEAR(q.corners[3].y - q.corners[0].y, 64.0f, 1e-3);
        }
    }
}

// Embedded frames have a texture each, so here the animation shows up as a change of texture and
// not of texture coordinates.
TEST_F(SparkRenderTest, EmbeddedFramesSwitchTexturesOverLife)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("flip", 3, 3, 10.0f)};
    sparkwriter::EmitterPrototype e = burst("flip", 1);
    e.layers[0].shapeId = 3;
    d.emitters = {e};
    load(d);
    CSparkParticleEmitter& emitter = create("flip");
    run(emitter, 1, 0.05f);
    std::vector<sg::ITexture*> seen;
    // Four samples over three frames: the last one has to return to the first texture.
    for (int k = 0; k < 4; ++k) {
        run(emitter, 1, 0.1f);
        device.clear();
        draw(emitter);
        ASSERT_EQ(device.quads.size(), 1u);
        seen.push_back(device.quads[0].texture);
        // The frame's own size: 2 x 3 units.
        EXPECT_NEAR(device.quads[0].corners[1].x - device.quads[0].corners[0].x, 4.0f, 1e-4);
        EXPECT_NEAR(device.quads[0].corners[3].y - device.quads[0].corners[0].y, 6.0f, 1e-4);
    }
    EXPECT_NE(seen[0], nullptr);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[1], seen[2]);
    EXPECT_EQ(seen[3], seen[0]);  // three frames, looping
}

namespace {

// A plain emitter list for RenderEmitters. It borrows its pointers and does not check the index,
// so the emitters must outlive the call and the caller must stay below GetNumEmitters.
class TwoEmitters : public SparkParticles::ISparkEmitterList {
public:
    std::vector<SparkParticles::ISparkParticleEmitter*> emitters;
    int32_t GetNumEmitters() override { return int32_t(emitters.size()); }
    SparkParticles::ISparkParticleEmitter* GetEmitter(int32_t i) override { return emitters[size_t(i)]; }
};

} // namespace

// Two instances with two layers of two particles give 8 quads. Drawing layer by layer across the
// instances needs two runs, where drawing one instance after the other would need four because the
// blend changes between the layers.
TEST_F(SparkRenderTest, RenderEmittersDrawsInstancesOfOnePrototypeLayerByLayer)
{
    sparkwriter::EmitterPrototype e = burst("pair", 2);
    sparkwriter::LayerPrototype top = e.layers[0];
    // The differing blend keeps the two layers in separate runs, which makes the order visible in
    // device.draws.
    top.additive = false;
    e.layers.push_back(top);
    load(e);
    CSparkParticleEmitter& a = create("pair");
    CSparkParticleEmitter& b = create("pair");
    run(a, 1, 0.02f, true, 0.0f, 0.0f);
    run(b, 1, 0.02f, true, 100.0f, 0.0f);
    TwoEmitters list;
    // An empty list draws nothing and answers 0.
    EXPECT_EQ(file->RenderEmitters(&list), 0);
    list.emitters = {&a, &b};
    EXPECT_EQ(file->RenderEmitters(&list), 8);
    library->Flush();
    // Layer 0 of both instances in one run, then layer 1 of both.
    ASSERT_EQ(device.draws.size(), 2u);
    const std::vector<float> first = rowOf(device.draws[0]), second = rowOf(device.draws[1]);
    // The instance listed last comes first: b at x = 100, then a at x = 0. Within a layer the
    // particles of both are walked as one chain, joined between b's newest and a's oldest, which
    // are the two ends checked for null further down.
    EXPECT_EQ(first, (std::vector<float>{100, 100, 0, 0}));
    EXPECT_EQ(second, (std::vector<float>{100, 100, 0, 0}));
    EXPECT_EQ(device.draws[0][0].blendDestination, 1);
    EXPECT_EQ(device.draws[1][0].blendDestination, 5);
    // The lists are separate again.
    EXPECT_EQ(a.GetLayer(0)->GetOldest()->m_pOlder, nullptr);
    EXPECT_EQ(b.GetLayer(0)->GetNewest()->m_pNewer, nullptr);
    // Two layers of two particles: a no longer counts or reaches any particle of b.
    EXPECT_EQ(a.GetNumParticles(), 4);
    list.emitters = {&a};
    device.clear();
    EXPECT_EQ(file->RenderEmitters(&list), 4);
}

// Passing 0 to load gives vertices with a w, which adds one float to the 24 bytes used elsewhere
// in these tests.
TEST_F(SparkRenderTest, VerticesWithWAreTwentyEightBytes)
{
    load(burst("w", 2), 0);
    CSparkParticleEmitter& emitter = create("w");
    run(emitter, 1, 0.02f, true, 10.0f, 20.0f);
    draw(emitter);
    ASSERT_EQ(device.quads.size(), 2u);
    // Two quads of four vertices at 28 bytes come to 224.
    EXPECT_EQ(device.callsOf(RecordedCall::SetData)[0].b, 2 * 4 * 28);
    for (const RecordedQuad& q : device.quads) {
        EXPECT_FLOAT_EQ(q.corners[0].w, 1.0f);
        // The size is left at 1 here, so the half extent is the full 64 and corner 0 lies at x =
        // -54.
        EXPECT_FLOAT_EQ(q.corners[0].x, 10.0f - 64.0f);
        EXPECT_FLOAT_EQ(q.corners[2].v, 1.0f);
    }
}

// A mesh particle still adds its quad to the batch, with the same corners as a flat one, and in
// addition passes a 3 x 4 matrix to the device.
TEST_F(SparkRenderTest, ThreeDimensionalMeshParticlesHandTheirMatrixToTheDevice)
{
    sparkwriter::SparkDescription d;
    sparkwriter::MeshObject object;
    object.id = 1;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.faces = {{0, 1, 2}};
    object.channels.push_back({{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}});
    d.meshes.objects.push_back(object);
    // Entry 7 names object 1 and scales its axes by 2, 3 and 4; the layer refers to the entry's id
    // and not to the object's.
    d.meshes.entries = {{7, 1, {2, 3, 4}}};
    sparkwriter::EmitterPrototype e = burst("mesh", 1);
    e.threeD = true;
    e.layers[0].meshes = {{7, 1, 0.5f, false}};
    e.layers[0].orientation = 1;  // camera: the identity here
    e.layers[0].sizeX = 0.5f;
    d.emitters = {e};
    load(d);
    CSparkParticleEmitter& emitter = create("mesh");
    run(emitter, 1, 0.02f, true, 10.0f, 20.0f);
    draw(emitter);
    ASSERT_EQ(device.quads.size(), 1u);
    const RecordedQuad& q = device.quads[0];
    EXPECT_NEAR(q.corners[0].x, -22.0f, 1e-3);
    EXPECT_NEAR(q.corners[2].y, 52.0f, 1e-3);
    // Three-dimensional effects exchange v unless flip v is set.
    EXPECT_FLOAT_EQ(q.corners[0].v, 1.0f);

    const auto states = device.callsOf(RecordedCall::QueryState);
    // One call hands over the particle's matrix and a second one follows with twelve zeros, so the
    // matrix does not stay set for later drawing.
    ASSERT_EQ(states.size(), 2u);
    // Rows of four: the diagonal is the mesh scale (2, 3, 4) halved to (1, 1.5, 2), and the last
    // column is the particle's position (10, 20, 0).
    const float expected[12] = {1, 0, 0, 10, 0, 1.5f, 0, 20, 0, 0, 2, 0};
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(states[0].matrix[size_t(i)], expected[i], 1e-5) << i;
        EXPECT_FLOAT_EQ(states[1].matrix[size_t(i)], 0.0f) << i;
    }
}

TEST_F(SparkRenderTest, RefusedUploadRaisesTheDeviceCode)
{
    // Exactly one full batch, so the upload happens inside Render and its refusal surfaces there
    // as an exception.
    load(burst("big", 2048));
    CSparkParticleEmitter& emitter = create("big");
    run(emitter, 1, 0.02f);
    // Set after loading and running, so the refusal falls on the batch upload and not on anything
    // done earlier.
    device.setDataResult = -7;
    try {
        emitter.Render();
        FAIL() << "no exception";
    } catch (const SparkParticles::SparkGraphics::CSparkGraphicsException& e) {
        EXPECT_STREQ(e.GetMessage(), "Can't copy data to particles vertex buffer");
        EXPECT_EQ(e.GetErrorCode(), -7);
    }
    // A refused upload must not be followed by a draw, which would show old buffer contents.
    EXPECT_EQ(device.count(RecordedCall::RenderQuads2), 0);
    // Flush reports the code and draws nothing.
    emitter.Render(10, 0);
    // Ten quads stay far below capacity, so the Render before this did not send. Flush reports the
    // refusal through its return value where Render throws.
    EXPECT_EQ(library->Flush(), -7);
    EXPECT_EQ(device.count(RecordedCall::RenderQuads2), 0);
    // The count is cleared in spite of the failure: the refused quads are dropped and not sent
    // again with the next batch.
    EXPECT_EQ(lib().m_nBatchedVertices, 0);
}
