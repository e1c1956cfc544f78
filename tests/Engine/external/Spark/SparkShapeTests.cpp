// Shapes and meshes of effect files: frame animation, frame textures from
// embedded images and atlases, unused shapes, the mesh scene and its vertex
// buffers, mesh references and the mesh pick.

#include "SparkFileTestSupport.h"

#include "SparkWriter.h"
#include "external/Spark/FileManager/CAbstractFile.h"
#include "external/Spark/FileManager/CArchive.h"
#include "external/Spark/Particles/CSparkFile.h"
#include "external/Spark/Particles/CSparkParticleEmitterPrototype.h"
#include "external/Spark/Particles/CSparkParticleLayerPrototype.h"
#include "external/Spark/Particles/CSparkParticleLibrary.h"
#include "external/Spark/Particles/CSparkParticleMeshes.h"
#include "external/Spark/Particles/CSparkParticleShape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SparkParticles;
using sparktest::TinyAtlasLoader;
using sparktest::TinyDevice;
using sparktest::VectorReader;

namespace {

// The caller owns the library. The tests declare the device first, then the library, then the
// file; locals die in reverse order, so a file can still release its textures and buffers through
// a living library and device.
std::unique_ptr<CSparkParticleLibrary> makeLibrary(uint32_t flags)
{
    return std::unique_ptr<CSparkParticleLibrary>(
        static_cast<CSparkParticleLibrary*>(createParticleLibrary(SPARK_SDK_VERSION, flags)));
}

// Goes through the real file format: the description is written to bytes and read back by the
// library. The reader is gone when this returns, so the file cannot lean on it afterwards.
// Exceptions of the load pass through to the caller, who then gets no file.
std::unique_ptr<CSparkFile> load(ISparkParticleLibrary& library, const sparkwriter::SparkDescription& d)
{
    VectorReader reader(sparkwriter::writeSpark(d));
    return std::unique_ptr<CSparkFile>(static_cast<CSparkFile*>(library.LoadSparkFile(&reader)));
}

// The message and code of the device exception the action raises.
std::pair<std::string, int32_t> graphicsError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const SparkGraphics::CSparkGraphicsException& e) {
        // The device exception is tried first because it carries a code as well as a text.
        return {e.GetMessage(), e.GetErrorCode()};
    } catch (const CSparkException& e) {
        // The prefix keeps another library exception from passing for a device failure, even when
        // the two texts are alike.
        return {std::string("kit: ") + e.GetMessage(), 0};
    }
    return {"(no exception)", 0};
}

// Used where the text alone matters. Success comes back as a text too, so one comparison covers
// both outcomes; exceptions of other types are not caught and fail the test.
std::string sparkError(const std::function<void()>& action)
{
    try {
        action();
    } catch (const CSparkException& e) {
        return e.GetMessage();
    }
    return "(no exception)";
}

// A 2 x 1 top-down 24-bit TGA: red, then green.
std::vector<uint8_t> redGreenTga()
{
    // TGA stores a pixel as blue, green, red, so 0, 0, 255 is red and 0, 255, 0 is green. Bit 0x20
    // of the descriptor marks the top row as first.
    return sparktest::makeTga(2, 24, 2, 1, 0x20, {0, 0, 255, 0, 255, 0});
}

// The frames share the same picture but count separately, so the number of textures made equals
// the number of frames kept.
sparkwriter::Shape embeddedShape(const std::string& name, int32_t id, int frames)
{
    sparkwriter::Shape s;
    s.name = name;
    s.id = id;
    for (int i = 0; i < frames; ++i)
        s.frames.push_back({redGreenTga(), 1.5f, 2.0f});
    return s;
}

// One emitter with one layer. An empty shapeId gives a layer without shape; tests that need more
// layers take layers[0] of further calls.
sparkwriter::EmitterPrototype emitterUsing(std::optional<int32_t> shapeId, const std::string& name = "e")
{
    sparkwriter::EmitterPrototype e;
    e.name = name;
    sparkwriter::LayerPrototype l;
    l.shapeId = shapeId;
    e.layers.push_back(l);
    return e;
}

// A shape of n frames, for the frame animation alone.
struct FrameShape {
    // Built without an owner: the frame computation needs the frame count and the four animation
    // fields, no library, images or textures.
    CSparkParticleShape shape{nullptr};
    FrameShape(int32_t frames, float rate, bool pingPong, bool reverse, uint32_t loops)
    {
        // Zero frames are allowed and are used below for the empty shape.
        shape.m_pFrameList.Create(frames, &shape);
        shape.m_fFrameRate = rate;
        shape.m_bPingPong = pingPong;
        shape.m_bReverse = reverse;
        shape.m_nLoopCount = loops;
    }
};

} // namespace

// Steps are age x rate rounded down, added to the start frame and wrapped over the frame count:
// age 0.25 at rate 10 gives 2.5, so 2. Start 3 plus one step is 4, which wraps to 0. A loop count
// stops the animation at frame 0 after that many passes, and reverse is applied last.
TEST(SparkShapeFrames, ComputeFrameNumber)
{
    struct Case {
        int32_t frames;
        float rate;
        bool pingPong, reverse;
        uint32_t loops;
        float age;
        int32_t start;
        int32_t expected;
    };
    // For ping-pong a pass is the full cycle of 6 steps over 4 frames: step 5 shows frame 1, step
    // 6 is past the single loop and shows 0. With reverse, step 1 becomes 3 - 1 = 2. An age of
    // 1e30 is held at 4294967295 steps, and that modulo 4 is 3.
    const Case cases[] = {
        {4, 10, false, false, 0, 0.25f, 0, 2},
        {4, 10, false, false, 0, 0.55f, 0, 1},   // k = 5
        {4, 10, false, false, 0, 0.0f, 2, 2},
        {4, 10, false, false, 0, 0.15f, 3, 0},   // wraps from the start frame
        {4, 10, false, false, 0, 0.0f, 7, 3},    // start clamped to n - 1
        {4, 10, false, false, 0, 0.0f, -3, 0},   // and to 0
        {4, 0, false, false, 0, 9.0f, 2, 2},     // rate 0 keeps the start
        {1, 10, false, false, 0, 3.3f, 0, 0},
        {4, 10, false, true, 0, 0.0f, 0, 3},     // reverse maps 0 to 3
        {4, 10, false, true, 0, 0.25f, 0, 1},
        {4, 10, false, false, 1, 0.35f, 0, 3},   // loop count 1: the first pass plays
        {4, 10, false, false, 1, 0.45f, 0, 0},   // then stays at 0
        {4, 10, false, false, 1, 50.0f, 0, 0},
        {4, 10, false, false, 2, 0.65f, 0, 2},
        {4, 10, false, false, 0, -1.0f, 1, 1},   // no negative steps
        {4, 10, false, false, 0, 1e30f, 0, 3},   // steps held to the unsigned range
        {4, 10, true, false, 1, 0.55f, 0, 1},    // ping-pong: the first cycle is both passes
        {4, 10, true, false, 1, 0.65f, 0, 0},
        {4, 10, true, true, 0, 0.1f, 0, 2},
    };
    for (const Case& c : cases) {
        FrameShape s(c.frames, c.rate, c.pingPong, c.reverse, c.loops);
        EXPECT_EQ(s.shape.ComputeFrameNumber(c.age, c.start), c.expected)
            << c.frames << " frames, rate " << c.rate << ", ping-pong " << c.pingPong << ", reverse " << c.reverse
            << ", loops " << c.loops << ", age " << c.age << ", start " << c.start;
    }

    // Ping-pong over 4 frames runs 0, 1, 2, 3, 2, 1, 0, 1, ...
    FrameShape pingPong(4, 10, true, false, 0);
    std::vector<int32_t> frames;
    // The extra 0.001 s lifts the age just above the frame boundary, so a product such as 0.1 x 3
    // that rounds down cannot fall back into the previous frame.
    for (int step = 0; step < 10; ++step)
        frames.push_back(pingPong.shape.ComputeFrameNumber(0.1f * float(step) + 0.001f, 0));
    // The sequence repeats after 2 x 4 - 2 = 6 steps; frames 0 and 3 appear once per cycle and not
    // twice in a row.
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 1, 2, 3, 2, 1, 0, 1, 2, 3}));

    // Wrapping over zero frames would divide by zero, so the empty shape needs its own answer.
    FrameShape none(0, 10, false, false, 0);
    EXPECT_EQ(none.shape.ComputeFrameNumber(1.0f, 0), 0) << "a shape without frames answers 0";
}

// Frames of shapes that no layer refers to are dropped at load, which saves their textures. The
// search for uses has to follow child emitters too, or the third shape would lose its frame.
TEST(SparkShapes, UnusedShapesLoseTheirFramesUnlessAllAreKept)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("used", 1, 2), embeddedShape("unused", 2, 3), embeddedShape("childs", 3, 1)};
    d.emitters.push_back(emitterUsing(1));
    // A child prototype's layer counts as a use too.
    d.emitters[0].layers[0].children.push_back(emitterUsing(3, "child"));

    // The vertex flag is in the list to show that it has no influence on which shapes are kept.
    for (uint32_t flags : {0u, uint32_t(SPARK_FLAG_VERTEX_WITHOUT_W), uint32_t(SPARK_FLAG_KEEP_ALL_SHAPES)}) {
        SCOPED_TRACE(flags);
        const bool all = (flags & SPARK_FLAG_KEEP_ALL_SHAPES) != 0;
        // A new device for each flag value, so the texture counts start from zero.
        TinyDevice device;
        auto library = makeLibrary(flags);
        library->Init(&device, nullptr);
        auto file = load(*library, d);
        EXPECT_EQ(file->GetShape(0)->GetNumFrames(), 2);
        // The unused shape stays in the list with no frames, so the indexes of the shapes after it
        // do not move.
        EXPECT_EQ(file->GetShape(1)->GetNumFrames(), all ? 3 : 0);
        EXPECT_EQ(file->GetShape(2)->GetNumFrames(), 1);
        EXPECT_TRUE(file->IsShapeUsed(file->GetShape(2)));
        // This holds with the keep-all flag as well: being kept does not make a shape count as
        // used.
        EXPECT_FALSE(file->IsShapeUsed(file->GetShape(1)));

        file->CreateTextures();
        // One texture per remaining frame: 2 + 3 + 1 = 6 when all are kept, 2 + 1 = 3 otherwise.
        EXPECT_EQ(device.log.texturesMade, all ? 6 : 3);
        // Starting at -1 shows up an output that was left unwritten.
        int32_t a = -1, b = -1;
        EXPECT_EQ(file->GetTexturesSize(&a, &b), 3) << "answers the shape count";
        // The sizes are summed over the textures, not over the shapes: three textures give three
        // times the width.
        EXPECT_EQ(a, (all ? 6 : 3) * device.textureWidth);
        EXPECT_EQ(b, (all ? 6 : 3) * device.textureHeight);
    }
}

// Follows the textures of two embedded frames through making, restoring, destroying and making
// again, with the device's running totals as evidence.
TEST(SparkShapes, EmbeddedFramesBecomeTexturesAndGoAgain)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("dot", 1, 2)};
    d.emitters.push_back(emitterUsing(1));
    TinyDevice device;
    auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
    library->Init(&device, nullptr);
    auto file = load(*library, d);
    file->CreateTextures();

    ASSERT_EQ(device.log.bitmaps.size(), 2u);
    EXPECT_EQ(device.log.bitmaps[0].format, 0);
    EXPECT_EQ(device.log.bitmaps[0].width, 2);
    EXPECT_EQ(device.log.bitmaps[0].height, 1);
    // The stored blue, green, red order has become red, green, blue, alpha, with alpha filled in
    // as 255 because the image has 24 bits.
    EXPECT_EQ(device.log.bitmaps[0].data, (std::vector<uint8_t>{255, 0, 0, 255, 0, 255, 0, 255}));
    EXPECT_EQ(device.log.texturesMade, 2);
    // This reference is used until the file is reset, so DestroyTextures and CreateTextures must
    // change the frame in place and not replace it.
    const CSparkParticleShapeFrame& frame = *file->GetShape(0)->GetFrame(1);
    EXPECT_NE(frame.m_pTexture, nullptr);
    EXPECT_EQ(frame.m_pBitmap, nullptr) << "the bitmap is only held while the texture is made";
    EXPECT_FLOAT_EQ(frame.m_fWidth, 1.5f);
    EXPECT_FLOAT_EQ(frame.m_fU1, 1.0f);

    file->CreateTextures();
    EXPECT_EQ(device.log.texturesMade, 2) << "frames with a texture keep it";
    file->InvalidateTextures();
    // Invalidating restores the two existing textures; it neither makes nor deletes one.
    EXPECT_EQ(device.log.texturesRestored, 2);
    // A pending batch drawn with one of these textures is sent before they go.
    library->m_pBatchTexture = frame.m_pTexture;
    // The batch fields are set by hand to stand at one pending quad, without needing an emitter to
    // draw it.
    library->m_nBatchedVertices = 4;
    file->DestroyTextures();
    // If the batch still named the texture after its deletion, the next flush would draw with a
    // dangling pointer.
    EXPECT_EQ(library->m_pBatchTexture, nullptr);
    EXPECT_EQ(library->m_nBatchedVertices, 0);
    EXPECT_EQ(device.log.texturesDeleted, 2);
    EXPECT_EQ(frame.m_pTexture, nullptr);
    EXPECT_EQ(frame.m_nFileBytes, redGreenTga().size()) << "the image stays for the next CreateTextures";
    file->CreateTextures();
    // The totals keep running: two textures from the first round and two from this one.
    EXPECT_EQ(device.log.texturesMade, 4);
    file.reset();
    // Resetting the file releases the second pair, so textures made and deleted balance at four.
    EXPECT_EQ(device.log.texturesDeleted, 4);
}

// With this flag the library passes the image bytes on untouched. Bytes that are no image at all
// prove it, since decoding them here would have failed.
TEST(SparkShapes, DeviceDecodesImagesWithFlagOne)
{
    sparkwriter::SparkDescription d;
    d.shapes = {embeddedShape("dot", 1, 1)};
    d.shapes[0].frames[0].image = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'};
    d.emitters.push_back(emitterUsing(1));
    TinyDevice device;
    auto library = makeLibrary(SPARK_FLAG_DEVICE_DECODES_IMAGES);
    library->Init(&device, nullptr);
    auto file = load(*library, d);
    file->CreateTextures();
    ASSERT_EQ(device.log.bitmaps.size(), 1u);
    // Format 1 marks undecoded bytes, in contrast to the 0 used for pixels; the width field then
    // carries the length, 12 for this text.
    EXPECT_EQ(device.log.bitmaps[0].format, 1);
    EXPECT_EQ(device.log.bitmaps[0].width, 12) << "the byte count";
    EXPECT_EQ(device.log.bitmaps[0].data, d.shapes[0].frames[0].image);
    EXPECT_EQ(device.log.texturesMade, 1);
}

// Four ways for the second shape to fail while the first one already has its texture. A device
// refusal passes on the device's own code; an image that cannot be decoded, or is empty, gives -1
// without the device having refused anything.
TEST(SparkShapes, TextureFailuresRaiseTheDeviceCode)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> secondImage;
        int32_t bitmapResult, textureResult;
        std::string message;
        int32_t code;
    };
    const Case cases[] = {
        {"texture refused", redGreenTga(), 0, -5, "Can't create shape texture", -5},
        {"bitmap refused", redGreenTga(), -3, 0, "Can't create shape texture", -3},
        {"undecodable image", {1, 2, 3, 4, 5, 6, 7, 8}, 0, 0, "Unable to load bitmap", -1},
        {"empty image", {}, 0, 0, "Unable to load bitmap", -1},
    };
    for (const Case& c : cases) {
        sparkwriter::SparkDescription d;
        d.shapes = {embeddedShape("a", 1, 1), embeddedShape("b", 2, 1)};
        d.shapes[1].frames[0].image = c.secondImage;
        d.emitters.push_back(emitterUsing(1));
        // The second layer makes shape b count as used; otherwise its frame would be dropped and
        // nothing would fail.
        d.emitters[0].layers.push_back(emitterUsing(2).layers[0]);
        TinyDevice device;
        // Flag value 0 leaves decoding to the library, which the two image cases depend on.
        auto library = makeLibrary(0);
        library->Init(&device, nullptr);
        auto file = load(*library, d);
        // The first shape succeeds, then the device starts refusing.
        file->GetShape(0)->CreateTextures();
        // The refusals are switched on after the first shape has its texture, so they can hit the
        // second one alone.
        device.bitmapResult = c.bitmapResult;
        device.textureResult = c.textureResult;
        const auto error = graphicsError([&] { file->CreateTextures(); });
        EXPECT_EQ(error.first, c.message) << c.what;
        EXPECT_EQ(error.second, c.code) << c.what;
        // The exception does not undo earlier work: the first shape keeps its texture and the
        // second is left with none.
        EXPECT_NE(file->GetShape(0)->GetFrame(0)->m_pTexture, nullptr) << c.what;
        EXPECT_EQ(file->GetShape(1)->GetFrame(0)->m_pTexture, nullptr) << c.what;
    }
}

// Three shapes name the same atlas and differ in the image they ask for. The loader knows three
// frames of 32 x 16 for wide, one of 16 x 32 for tall and none for the third.
TEST(SparkShapes, AtlasFramesComeFromTheLoader)
{
    TinyAtlasLoader loader;
    loader.images["wide"] = {3, 32, 16};
    loader.images["tall"] = {1, 16, 32};
    sparkwriter::SparkDescription d;
    sparkwriter::Shape wide, tall, missing;
    wide.name = "wide";
    wide.id = 1;
    wide.atlas = "particles.atlas";
    tall.name = "tall";
    tall.id = 2;
    tall.atlas = "particles.atlas";
    missing.name = "missing";
    missing.id = 3;
    missing.atlas = "particles.atlas";
    d.shapes = {wide, tall, missing};
    d.emitters.push_back(emitterUsing(1));
    // Each shape needs a layer that refers to it, or it would be treated as unused.
    d.emitters[0].layers.push_back(emitterUsing(2).layers[0]);
    d.emitters[0].layers.push_back(emitterUsing(3).layers[0]);

    TinyDevice device;
    auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
    library->Init(&device, &loader);
    auto file = load(*library, d);
    // The loader is asked once per shape although the atlas name repeats; sharing the atlas is the
    // loader's business.
    EXPECT_EQ(loader.loads, 3);
    EXPECT_EQ(loader.requestedAtlases, (std::vector<std::string>{"particles.atlas", "particles.atlas", "particles.atlas"}));
    EXPECT_EQ(loader.requestedImages, (std::vector<std::string>{"wide", "tall", "missing"}));
    EXPECT_EQ(file->GetShape(0)->GetNumFrames(), 3);
    EXPECT_EQ(file->GetShape(1)->GetNumFrames(), 1);
    // An image the atlas does not have gives an empty shape, not an error.
    EXPECT_EQ(file->GetShape(2)->GetNumFrames(), 0);
    const CSparkParticleShapeFrame& before = *file->GetShape(0)->GetFrame(2);
    // Before CreateTextures an atlas frame has unit size, the full texture range and no image
    // bytes; the real numbers come from the atlas afterwards.
    EXPECT_FLOAT_EQ(before.m_fWidth, 1.0f);
    EXPECT_FLOAT_EQ(before.m_fU1, 1.0f);
    EXPECT_TRUE(before.m_pFile.empty());

    file->CreateTextures();
    EXPECT_EQ(device.log.texturesMade, 0) << "atlas frames use the atlas texture";
    const CSparkParticleShapeFrame& w = *file->GetShape(0)->GetFrame(2);
    EXPECT_EQ(w.m_pTexture, loader.atlas()->texture());
    // Half extents are twice the pixel size: 32 x 16 gives 64 x 32, and the 16 x 32 frame gives 32
    // x 64.
    EXPECT_FLOAT_EQ(w.m_fWidth, 64.0f);
    EXPECT_FLOAT_EQ(w.m_fHeight, 32.0f);
    // Frame 2 starts at two quarters of the texture and is one quarter wide, so u runs from 0.5 to
    // 0.75.
    EXPECT_FLOAT_EQ(w.m_fU0, 0.5f);
    EXPECT_FLOAT_EQ(w.m_fU1, 0.75f);
    EXPECT_FLOAT_EQ(w.m_fV1, 0.5f);
    const CSparkParticleShapeFrame& t = *file->GetShape(1)->GetFrame(0);
    EXPECT_FLOAT_EQ(t.m_fWidth, 32.0f);
    EXPECT_FLOAT_EQ(t.m_fHeight, 64.0f);

    // The atlas texture belongs to the atlas: destroying frame textures only forgets it.
    file->DestroyTextures();
    // The frame drops its pointer while the atlas deletes nothing, which is why the next
    // CreateTextures can hand out the same texture again.
    EXPECT_EQ(w.m_pTexture, nullptr);
    EXPECT_EQ(loader.atlas()->textureLog().texturesDeleted, 0);
    file->CreateTextures();
    EXPECT_EQ(w.m_pTexture, loader.atlas()->texture());

    file.reset();
    EXPECT_EQ(loader.releases, 3) << "every shape hands its atlas back";
    // Three releases but one deletion: the shared atlas goes when its last user has let go.
    EXPECT_EQ(loader.deleted, 1);
}

// No Init is called here, so the library has neither loader nor device. Loading still succeeds and
// leaves the shape empty, without an atlas.
TEST(SparkShapes, AtlasShapeWithoutLoaderHasNoFrames)
{
    sparkwriter::SparkDescription d;
    sparkwriter::Shape s;
    s.name = "star";
    s.id = 1;
    s.atlas = "a.atlas";
    d.shapes = {s};
    d.emitters.push_back(emitterUsing(1));
    auto library = makeLibrary(0);
    auto file = load(*library, d);
    EXPECT_EQ(file->GetShape(0)->GetNumFrames(), 0);
    EXPECT_EQ(file->GetShape(0)->GetBitmapsFile(), nullptr);
}

namespace {

// One triangle and one quad-face object, one textured, with a material and
// an image; two mesh-list entries over them.
sparkwriter::SparkDescription meshFile()
{
    sparkwriter::SparkDescription d;
    // Images, materials, objects and entries are tied together by id. The ids 4, 6, 8, 10 and 11
    // differ from the list positions, so mixing up the two would be noticed.
    d.meshes.images.push_back({4, "skin", redGreenTga()});
    d.meshes.images.push_back({6, "other", redGreenTga()});
    sparkwriter::MeshMaterial material;
    material.id = 8;
    material.words[0] = 77;
    material.map1 = sparkwriter::MeshMap{{1, 2, 3, 4, 5}, 4};
    material.map2 = sparkwriter::MeshMap{{}, 6};
    d.meshes.materials.push_back(material);
    sparkwriter::MeshObject tri;
    tri.id = 10;
    tri.name = "tri";
    tri.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 2, 0}};
    tri.faces = {{0, 1, 2}};
    // The texture face runs 2, 1, 0 against the vertex face 0, 1, 2, so reading uvs with the
    // vertex indices would give wrong values.
    tri.channels.push_back({{{0, 0}, {1, 0}, {0, 1}}, {{2, 1, 0}}});
    tri.materialId = 8;
    sparkwriter::MeshObject square;
    square.id = 11;
    square.name = "square";
    square.vertices = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    square.faces = {{0, 1, 2}, {0, 2, 3}};  // no texture channel: uv (0, 0)
    d.meshes.objects = {tri, square};
    d.meshes.entries.push_back({1, 10, {1, 2, 3}});
    d.meshes.entries.push_back({2, 11, {1, 1, 1}});
    d.meshes.entries.push_back({3, 10, {4, 4, 4}});  // the same object again
    sparkwriter::EmitterPrototype e = emitterUsing(std::nullopt);
    // Weights 3 and 1 add up to 4. The third entry is left without a reference, since it is there
    // for the shared object alone.
    e.layers[0].meshes = {{1, 3, 0.5f, false}, {2, 1, 2.0f, true}};
    d.emitters.push_back(e);
    return d;
}

// Reads one 24-byte vertex as six floats: 0 to 2 are the position, 4 and 5 are u and v. Element 3
// holds the colour word and means nothing as a float. There is no range check, so the vertex must
// lie within the bytes.
std::vector<float> floatsOf(const std::vector<uint8_t>& bytes, size_t vertex)
{
    std::vector<float> v(6);
    std::memcpy(v.data(), bytes.data() + vertex * 24, 24);
    return v;
}

} // namespace

// Checks that ids in the file have become pointers, that the vertex buffers hold the right
// corners, and that images are decoded late and once.
TEST(SparkMeshes, SceneMeshListAndReferencesLoad)
{
    TinyDevice device;
    auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
    library->Init(&device, nullptr);
    auto file = load(*library, meshFile());
    CSparkParticleMeshes& meshes = file->GetMeshes();

    ASSERT_EQ(meshes.m_Scene.m_Images.size(), 2u);
    EXPECT_STREQ(meshes.m_Scene.m_Images[0]->m_Name.c_str(), "skin");
    EXPECT_EQ(meshes.m_Scene.m_Images[0]->m_Bytes, redGreenTga());
    ASSERT_EQ(meshes.m_Scene.m_Materials.size(), 1u);
    const CSparkAse::CMaterial& material = *meshes.m_Scene.m_Materials[0];
    EXPECT_EQ(material.m_nId, 8u);
    EXPECT_EQ(material.m_Words[0], 77u);
    EXPECT_TRUE(material.m_bHasMap[0] && material.m_bHasMap[1]);
    EXPECT_EQ(material.m_Maps[0].m_Words[4], 5u);
    // The map names image 4, which is the first in the list, and map 2 names image 6, the second.
    EXPECT_EQ(material.m_Maps[0].m_pBitmap, meshes.m_Scene.m_Images[0].get());
    EXPECT_EQ(material.m_Maps[1].m_pBitmap, meshes.m_Scene.m_Images[1].get());

    CSparkAse::CGeomObject* tri = meshes.m_Scene.FindObject(10);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->GetType(), CSparkAse::CObject::GEOMETRY_OBJECT);
    EXPECT_STREQ(tri->m_Name.c_str(), "tri");
    EXPECT_EQ(tri->m_pMaterial, &material);
    EXPECT_EQ(tri->GetNumFaces(), 1u);
    ASSERT_EQ(meshes.m_Meshes.size(), 3u);
    // Entries 1 and 3 both refer to this object, yet there is one buffer for it below.
    EXPECT_EQ(meshes.m_Meshes[0].m_pObject, tri);
    EXPECT_FLOAT_EQ(meshes.m_Meshes[0].m_Scale[2], 3.0f);
    EXPECT_EQ(meshes.FindMesh(2)->m_pObject, meshes.m_Scene.FindObject(11));

    // One vertex buffer per object that an entry names, three vertices a face.
    ASSERT_EQ(device.log.bufferRequests.size(), 3u) << "the batch buffer and two mesh buffers";
    // Vertices are written out per face without sharing: one face needs 3 and the square's two
    // faces need 6, though it has four corners.
    EXPECT_EQ(device.log.bufferRequests[1].count, 3u);
    EXPECT_EQ(device.log.bufferRequests[1].size, 24u);
    EXPECT_EQ(device.log.bufferRequests[1].format, 0x10009u);
    EXPECT_EQ(device.log.bufferRequests[2].count, 6u);
    ASSERT_EQ(device.log.setData.size(), 2u);
    const std::vector<uint8_t>& triangle = device.log.setData[0];
    ASSERT_EQ(triangle.size(), 72u);
    // Face (0, 1, 2) with texture face (2, 1, 0).
    EXPECT_EQ(floatsOf(triangle, 0)[0], 0.0f);
    // The third corner is (0, 2, 0), so y is 2.
    EXPECT_EQ(floatsOf(triangle, 2)[1], 2.0f);
    uint32_t colour;
    // Copied as an integer from byte 12, right after the three position floats; as a float, all
    // bits set would be a NaN and could not be compared.
    std::memcpy(&colour, triangle.data() + 12, 4);
    EXPECT_EQ(colour, 0xFFFFFFFFu);
    // Vertex 0 takes uv 2, which is (0, 1); vertex 1 takes uv 1, (1, 0); vertex 2 takes uv 0, (0,
    // 0).
    EXPECT_EQ(floatsOf(triangle, 0)[4], 0.0f);
    EXPECT_EQ(floatsOf(triangle, 0)[5], 1.0f);
    EXPECT_EQ(floatsOf(triangle, 2)[4], 0.0f);
    EXPECT_EQ(floatsOf(triangle, 2)[5], 0.0f);
    EXPECT_EQ(floatsOf(triangle, 1)[4], 1.0f);
    const std::vector<uint8_t>& square = device.log.setData[1];
    ASSERT_EQ(square.size(), 144u);
    // Vertex 5 is the last corner of face (0, 2, 3), so it is object vertex 3 at (0, 1, 1). With
    // no texture channel its uv stays at zero.
    EXPECT_EQ(floatsOf(square, 5)[1], 1.0f);
    EXPECT_EQ(floatsOf(square, 5)[2], 1.0f);
    EXPECT_EQ(floatsOf(square, 5)[4], 0.0f);

    const auto& layer = *static_cast<CSparkParticleEmitterPrototype*>(file->GetEmitter(0))->GetLayer(0);
    ASSERT_EQ(layer.m_MeshReferences.size(), 2u);
    // References point into the mesh list itself, so the list must not be moved or resized once
    // the layers are linked.
    EXPECT_EQ(layer.m_MeshReferences[0].m_pMesh, &meshes.m_Meshes[0]);
    EXPECT_EQ(layer.m_MeshReferences[1].m_pMesh, &meshes.m_Meshes[1]);
    EXPECT_EQ(layer.m_MeshReferences[0].m_nWeight, 3u);
    EXPECT_FLOAT_EQ(layer.m_MeshReferences[1].m_fScale, 2.0f);
    EXPECT_TRUE(layer.m_MeshReferences[1].m_bRandomAxis);
    // The sum 3 + 1 is stored with the layer and is the total that PickMesh takes as its second
    // argument.
    EXPECT_EQ(layer.m_nTotalMeshWeight, 4u);

    // The material images are decoded by CreateTextures, once.
    EXPECT_TRUE(device.log.bitmaps.empty());
    file->CreateTextures();
    ASSERT_EQ(device.log.bitmaps.size(), 2u);
    EXPECT_EQ(device.log.bitmaps[0].width, 2);
    ASSERT_NE(meshes.m_Scene.m_Images[0]->m_pBitmap, nullptr);
    // The bitmap borrows the image's pixel storage, so m_Pixels must stay in place as long as the
    // bitmap is in use.
    EXPECT_EQ(meshes.m_Scene.m_Images[0]->m_pBitmap->m_pPixels, meshes.m_Scene.m_Images[0]->m_Pixels.data());
    // Four bytes a pixel: index 4 starts the second pixel and the next byte is its green.
    EXPECT_EQ(meshes.m_Scene.m_Images[0]->m_Pixels[4 + 1], 255) << "second pixel green";
    file->CreateTextures();
    // A second call finds the bitmaps in place and decodes nothing more.
    EXPECT_EQ(device.log.bitmaps.size(), 2u);
    EXPECT_EQ(device.log.texturesMade, 0) << "no textures of mesh images";

    file.reset();
    // Two mesh buffers go with the file. The batch buffer belongs to the library, which is still
    // alive.
    EXPECT_EQ(device.log.buffersDeleted, 2);
}

// A buffer that cannot be made or filled fails the load itself; a refused bitmap is met later, in
// CreateTextures. The code is the device's in all three cases.
TEST(SparkMeshes, DeviceFailuresRaiseTheirTexts)
{
    struct Case {
        int32_t bufferResult, setDataResult, bitmapResult;
        bool duringLoad;
        std::string message;
        int32_t code;
    };
    const Case cases[] = {
        {-4, 0, 0, true, "Unable to create mesh vertex buffer", -4},
        {0, -6, 0, true, "Can't copy buffer data to mesh vertex buffer", -6},
        {0, 0, -9, false, "Can't create mesh bitmap", -9},
    };
    for (const Case& c : cases) {
        TinyDevice device;
        auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
        library->Init(&device, nullptr);
        // Set after Init, so that the refusals meet the load and the texture creation.
        device.bufferResult = c.bufferResult;
        device.setDataResult = c.setDataResult;
        device.bitmapResult = c.bitmapResult;
        std::unique_ptr<CSparkFile> file;
        const auto error = graphicsError([&] {
            // The assignment happens after load returns, so a null file afterwards shows that the
            // exception came from the load and not from CreateTextures.
            file = load(*library, meshFile());
            file->CreateTextures();
        });
        EXPECT_EQ(error.first, c.message);
        EXPECT_EQ(error.second, c.code);
        EXPECT_EQ(file == nullptr, c.duringLoad);
    }
}

// A file may not refer to ids or indexes that do not exist. Each edit breaks one link in an
// otherwise valid description, and all of them end in the same message.
TEST(SparkMeshes, BrokenReferencesAreRefused)
{
    using Edit = std::function<void(sparkwriter::SparkDescription&)>;
    struct Case {
        const char* what;
        Edit edit;
    };
    const Case cases[] = {
        {"map naming an absent image", [](auto& d) { d.meshes.materials[0].map2->imageId = 99; }},
        {"object of another kind", [](auto& d) { d.meshes.objects[1].kind = 2; }},
        {"object naming an absent material", [](auto& d) { d.meshes.objects[1].materialId = 5; }},
        {"mesh entry naming an absent object", [](auto& d) { d.meshes.entries[2].objectId = 12; }},
        {"layer naming an absent mesh", [](auto& d) { d.emitters[0].layers[0].meshes[1].meshId = 7; }},
        {"face index past the vertices", [](auto& d) { d.meshes.objects[0].faces[0][2] = 3; }},
        {"texture face index past the uvs", [](auto& d) { d.meshes.objects[0].channels[0].faces[0][0] = 3; }},
        {"129 texture channels", [](auto& d) { d.meshes.objects[1].channels.resize(129); }},
        {"mesh weights beyond 32 bits",
         [](auto& d) {
             // 0xFFFFFFFF + 1 would wrap to a total weight of 0 in 32 bits, so the sum is refused
             // rather than stored.
             d.emitters[0].layers[0].meshes[0].weight = 0xFFFFFFFF;
             d.emitters[0].layers[0].meshes[1].weight = 1;
         }},
    };
    // One library serves all the cases, so a refused load must also leave it fit to load the next
    // file.
    auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
    for (const Case& c : cases) {
        // A new description each time, so the edits do not add up.
        sparkwriter::SparkDescription d = meshFile();
        c.edit(d);
        EXPECT_EQ(sparkError([&] { load(*library, d); }), "Invalid or corrupted .spark file ''") << c.what;
    }
    sparkwriter::SparkDescription d = meshFile();
    // The largest count that is accepted, one below the refused 129.
    d.meshes.objects[1].channels.resize(128);
    EXPECT_EQ(sparkError([&] { load(*library, d); }), "(no exception)") << "128 channels are fine";
}

// Writes an object to memory and reads it into an empty one. Size, contents and final position
// together show that Write and Read agree on the layout.
TEST(SparkMeshes, ObjectWritesTheLayoutItReads)
{
    auto library = makeLibrary(SPARK_FLAG_VERTEX_WITHOUT_W);
    auto file = load(*library, meshFile());
    const CSparkAse::CScene& scene = file->GetMeshes().m_Scene;
    const CSparkAse::CGeomObject& tri = *scene.FindObject(10);

    Engine::CMemoryFile memory;
    Engine::CArchive out(memory);
    // The sum below comes to 1180 bytes. Most of it, 128 x 8 = 1024, is the pair of counts stored
    // for every channel, used or not.
    tri.Write(out);
    // id, name, matrix, 3 vertices, 1 face, 128 channels (the first with 3 uvs and 1 face), material.
    EXPECT_EQ(memory.GetSize(), 4 + 4 + 48 + 4 + 36 + 4 + 12 + 4 + 128 * 8 + 24 + 12 + 4);

    // Writing left the position at the end, so reading has to start over from the beginning.
    memory.Seek(0, Engine::CAbstractFile::SeekBegin);
    Engine::CArchive in(memory);
    CSparkReadContext context(in, library.get(), "");
    CSparkAse::CGeomObject copy;
    // The scene is passed in because the file holds the material as an id; it is looked up there,
    // and the copy ends up with the same material pointer as the original.
    copy.Read(context, 0x28000, scene);
    EXPECT_EQ(copy.m_nId, 10u);
    EXPECT_STREQ(copy.m_Name.c_str(), "tri");
    EXPECT_EQ(copy.m_Mesh.m_Vertices, tri.m_Mesh.m_Vertices);
    EXPECT_EQ(copy.m_Mesh.m_Faces, tri.m_Mesh.m_Faces);
    // All 128 channels come back, though the first is the one with data.
    ASSERT_EQ(copy.m_Mesh.m_Channels.size(), 128u);
    EXPECT_EQ(copy.m_Mesh.m_Channels[0].m_TexFaces, tri.m_Mesh.m_Channels[0].m_TexFaces);
    EXPECT_TRUE(copy.m_Mesh.m_Channels[127].m_TexVertices.empty());
    EXPECT_EQ(copy.m_pMaterial, tri.m_pMaterial);
    // Nothing is left over: Read took exactly as many bytes as Write produced.
    EXPECT_EQ(memory.Tell(), memory.GetSize());
}

// The random source is passed in as a function, so a test can fix its numbers and also count how
// often it is asked.
TEST(SparkMeshes, PickByWeightAxisAndScale)
{
    CSparkParticleMeshes::SMesh a, b, c;
    // The draw is taken modulo the total weight 4: remainders 0, 1 and 2 fall to a, remainder 3 to
    // b. Thus 7 gives 3 and picks b, while 10 gives 2 and picks a.
    const std::vector<SSparkMeshReference> weighted = {{&a, 3, 0.5f, false}, {&b, 1, 2.0f, false}};
    struct Case {
        uint32_t draw;
        const CSparkParticleMeshes::SMesh* expected;
    };
    for (const Case& k : {Case{0, &a}, Case{1, &a}, Case{2, &a}, Case{3, &b}, Case{4, &a}, Case{7, &b}, Case{10, &a}}) {
        const SSparkMeshPick pick = PickMesh(weighted, 4, [&] { return k.draw; });
        EXPECT_EQ(pick.m_pMesh, k.expected) << k.draw;
        EXPECT_FLOAT_EQ(pick.m_fScale, k.expected == &a ? 0.5f : 2.0f);
        // Without a random axis the pick keeps the z axis and angle 0, which means no rotation.
        EXPECT_FLOAT_EQ(pick.m_Axis[2], 1.0f);
        EXPECT_FLOAT_EQ(pick.m_fAngle, 0.0f);
    }
    // Without weights: the draw modulo the count.
    const std::vector<SSparkMeshReference> unweighted = {{&a, 0, 1, false}, {&b, 0, 1, false}, {&c, 0, 1, false}};
    // 5 modulo 3 is 2, the third mesh; 6 modulo 3 is 0, the first.
    EXPECT_EQ(PickMesh(unweighted, 0, [] { return 5u; }).m_pMesh, &c);
    EXPECT_EQ(PickMesh(unweighted, 0, [] { return 6u; }).m_pMesh, &a);
    // A single reference needs no draw.
    int draws = 0;
    EXPECT_EQ(PickMesh({{&b, 9, 1, false}}, 9, [&] { ++draws; return 0u; }).m_pMesh, &b);
    // Skipping the draw is visible to the caller: the random sequence does not advance for a
    // single reference.
    EXPECT_EQ(draws, 0);
    const SSparkMeshPick none = PickMesh({}, 0, [] { return 0u; });
    // An empty list gives no mesh but still a usable scale of 1 and a unit axis.
    EXPECT_EQ(none.m_pMesh, nullptr);
    EXPECT_FLOAT_EQ(none.m_fScale, 1.0f);
    EXPECT_FLOAT_EQ(none.m_Axis[2], 1.0f);

    // Random axis: short vectors are drawn again; the axis is normalised.
    const uint32_t middle = 0x80000000u;  // randomSigned ~ 0
    // The first three numbers give a vector of nearly zero length, which cannot be normalised. The
    // next three give about (1, 0, -1), which is kept, and the last, a quarter of the 32-bit
    // range, sets the angle.
    std::vector<uint32_t> sequence = {middle, middle, middle, 0xFFFFFFFFu, middle, 0u, 0x40000000u};
    size_t next = 0;
    // The modulo keeps the index inside the list if more numbers are asked for than expected; the
    // count below would then report it.
    const SSparkMeshPick axis = PickMesh({{&a, 1, 3.0f, true}}, 1, [&] { return sequence[next++ % sequence.size()]; });
    EXPECT_EQ(next, 7u) << "three draws refused, three kept, one for the angle";
    const float length = std::sqrt(axis.m_Axis[0] * axis.m_Axis[0] + axis.m_Axis[1] * axis.m_Axis[1] +
                                   axis.m_Axis[2] * axis.m_Axis[2]);
    EXPECT_NEAR(length, 1.0f, 1e-5);
    // (1, 0, -1) has length sqrt(2), so its outer components become about 0.7071 and -0.7071.
    EXPECT_NEAR(axis.m_Axis[0], 1.0f / std::sqrt(2.0f), 1e-4);
    EXPECT_NEAR(axis.m_Axis[2], -1.0f / std::sqrt(2.0f), 1e-4);
    // A quarter of a full turn, in radians: about 1.5708.
    EXPECT_NEAR(axis.m_fAngle, 0.25f * 6.2831853f, 1e-4);
    EXPECT_FLOAT_EQ(axis.m_fScale, 3.0f);
}
