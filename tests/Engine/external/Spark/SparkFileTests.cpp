// Effect library files: the library object, the ".spark" reader field by
// field, its version range and error texts, loading by path and through a
// caller's reader, and refusal of damaged files.

#include "SparkFileTestSupport.h"

#include "SparkWriter.h"
#include "external/Spark/Particles/CSparkCommon.h"
#include "external/Spark/Particles/CSparkFile.h"
#include "external/Spark/Particles/CSparkParticleEmitterPrototype.h"
#include "external/Spark/Particles/CSparkParticleLayerPrototype.h"
#include "external/Spark/Particles/CSparkParticleLibrary.h"
#include "external/Spark/Particles/CSparkParticleParam.h"
#include "external/Spark/Particles/CSparkParticleShape.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace SparkParticles;
using sparktest::ByteBuilder;
using sparktest::TinyDevice;
using sparktest::VectorReader;

namespace {

// Passing the kit's own version constant gets past the version check, so tests that are not about
// versions need only choose flags. The caller owns the library.
std::unique_ptr<CSparkParticleLibrary> makeLibrary(uint32_t flags = SPARK_FLAG_VERTEX_WITHOUT_W)
{
    return std::unique_ptr<CSparkParticleLibrary>(
        static_cast<CSparkParticleLibrary*>(createParticleLibrary(SPARK_SDK_VERSION, flags)));
}

// The reader lives on this stack frame and is gone when the file is returned, so the file has to
// be complete by then. Exceptions pass through to the caller. Tests declare the library before the
// file, so that the file is destroyed first.
std::unique_ptr<CSparkFile> loadBytes(ISparkParticleLibrary& library, const std::vector<uint8_t>& bytes)
{
    VectorReader reader(bytes);
    return std::unique_ptr<CSparkFile>(static_cast<CSparkFile*>(library.LoadSparkFile(&reader)));
}

// The message of the kit exception the action raises.
std::string sparkError(const std::function<void()>& action)
{
    // Exceptions of unrelated types are not caught here; they escape and fail the test. Callers
    // can therefore take any text but the one below as proof that the kit's own exception was
    // raised.
    try {
        action();
    } catch (const CSparkException& e) {
        return e.GetMessage();
    }
    return "(no exception)";
}

// Eight bytes: the signature in bytes 0 to 3, the version in bytes 4 to 7. The signature test
// relies on these positions when it patches a file.
void header(ByteBuilder& b, uint32_t version) { b.u32(SPARK_FILE_ID).u32(version); }
// A mesh section with nothing in it is four zero words. The first is the image count, which the
// absurd-count cases replace.
void emptyMeshes(ByteBuilder& b) { b.u32(0).u32(0).u32(0).u32(0); }
// The words that close a file, 52 bytes of zeros. They belong to the layout: a file loaded by path
// must be consumed exactly to its end, so one word more or less here would make it fail.
void trailer(ByteBuilder& b)
{
    for (int i = 0; i < 13; ++i)
        b.u32(0);
}

// 84 bytes: 8 of header, 16 of meshes, two zero counts for shapes and emitters, and 52 of trailer.
// With no shape or emitter present, no version-dependent field comes up, so the same layout serves
// for the whole accepted range.
std::vector<uint8_t> emptyFile(uint32_t version)
{
    ByteBuilder b;
    header(b, version);
    emptyMeshes(b);
    b.u32(0).u32(0);
    trailer(b);
    return b.data();
}

// Longer than 254 characters, so that the length is written as FF 2C 01 and the reader has to
// follow the 255 marker.
const std::string kLongName(300, 'n');

// One emitter with one layer over one embedded shape, every field with a
// value of its own, laid out by hand in the 0x28000 order.
std::vector<uint8_t> handAssembledFile()
{
    // The bytes are written out here instead of through the writer, so that a mistake shared by
    // writer and reader cannot hide. HandAssembledFileFieldByField looks for these same values, so
    // a change on one side needs the matching change on the other.
    ByteBuilder b;
    header(b, 0x28000);
    emptyMeshes(b);
    // Shapes.
    b.u32(1);
    // Name, id, a zero word and the frame count. Layers refer to the shape by the id 7, not by its
    // position.
    b.str("spark").i32(7).u32(0).u32(1);
    // The image's byte count comes first, then the three bytes, then width and height.
    b.u32(3).u8(1).u8(2).u8(3).f32(2.5f).f32(3.5f);
    // Loop count and frame rate, then reverse, ping-pong and random start. These flags take one
    // byte each, while the flags of emitters and layers are 32-bit words.
    b.u32(2).f32(12.5f).u8(1).u8(0).u8(1);
    // Emitters.
    b.u32(1);
    // lifeFactor: four keys, the extra words stored w1, w2, w4, w3, w5.
    b.u32(4);
    // Key 2 gets time 20 and value 2.5. The file holds the fourth extra word ahead of the third,
    // hence 14 before 13; a reader that kept file order would return 11, 12, 14, 13, 15 and fail
    // the comparison.
    for (int k = 0; k < 4; ++k)
        b.f32(float(k) * 10.0f).f32(float(k) + 0.5f).u32(11).u32(12).u32(14).u32(13).u32(15);
    // The smooth word follows the last key of a curve. It is on here, while ByteBuilder::curve
    // writes it off, so both states occur in the file.
    b.u32(1);
    // Rising values make a swapped or skipped curve show up as a wrong number in the test, which
    // walks the members in the same order.
    for (int c = 2; c <= 16; ++c)  // sizeFactor .. forceFactor
        b.curve(float(c));
    // Only x and y of the force are stored; the third component is expected to be 0.
    b.f32(0.25f).f32(-0.75f);
    b.curve(18.0f);  // extraFactor
    b.u32(1);        // one layer
    {
        // The shape id is present because the leading word is 1. With 0 there the name follows
        // directly, as layerStart in the absurd-count test does it.
        b.u32(1).i32(7).str("glow");
        // Additive, rotation mode, angle, flip u, flip v and a word of six flags. All six bits are
        // set in 0x3F, and bit 5 is stored inverted, so five flags read true and one false.
        b.u32(0).i32(2).i32(45).u32(1).u32(0).u32(0x3F);
        // Two colour keys of five floats: time, red, green, blue, alpha. Key 0 is opaque red at
        // time 0, key 1 half-transparent green at time 1. The repeat count 3 and the random-pick
        // word close the list.
        b.u32(2).f32(0).f32(1).f32(0).f32(0).f32(1).f32(1).f32(0).f32(1).f32(0).f32(0.5f).u32(3).u32(1);
        // Layer curves start at 101, clear of the emitter's values, so a curve that lands in the
        // wrong object is recognised by its number. The numbering runs on through the later groups
        // up to 142.
        for (int c = 101; c <= 127; ++c)  // life .. visibilityVar
            b.curve(float(c));
        // The follow factor and the reverse-order word sit between two groups of curves. Skipping
        // either would shift the fields behind them by four bytes.
        b.f32(0.5f).u32(1);
        for (int c = 128; c <= 130; ++c)  // extra, extraVar, spareOverLife
            b.curve(float(c));
        // With a count of 0 the orientation comes next. Otherwise whole emitter prototypes would
        // stand here, which is how the layout nests.
        b.u32(0);                                     // children
        b.i32(2).f32(0.1f).f32(0.2f).f32(0.3f);       // orientation, rotation
        for (int c = 131; c <= 139; ++c)              // elevationMin .. spinVar
            b.curve(float(c));
        b.u32(0);                                     // mesh references
        b.u32(0).i32(5);                              // alpha source, burst count
        for (int c = 140; c <= 142; ++c)              // meshSpin family
            b.curve(float(c));
        // The pivot, the last field of the layer; what follows belongs to the emitter again.
        b.f32(0.25f).f32(-0.5f);
    }
    // The emitter's name comes after its layers, so a reader that loses its place inside a layer
    // also gets the name wrong.
    b.str(kLongName);
    b.f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f);
    // Uniform, grid x and y, reverse, both sides, shape type and a flag word. In the value 3, bit
    // 0 switches 3D on and bit 1, stored inverted, leaves its flag off.
    b.u32(1).i32(3).i32(4).u32(1).u32(0).i32(4).u32(3);
    b.curve(30.0f).curve(31.0f).curve(32.0f);
    // Attach mode and prototype value end the emitter.
    b.i32(1).f32(42.5f);
    trailer(b);
    return b.data();
}

} // namespace

TEST(SparkLibrary, RefusesAnotherKitVersionWithBothTriples)
{
    // The version is packed with one byte for each part: 0x10110 is 1, 1 and 0x10, printed as
    // 1.1.16. The caller's number appears as the DLL version and the kit's own as the SDK version.
    // The delete matters only if no exception comes, so that such a failure does not leak.
    EXPECT_EQ(sparkError([] { delete createParticleLibrary(0x10110, 0); }),
              "Incompatible Spark.dll and SDK version (DLL = 1.1.16, SDK = 1.1.15)");
    EXPECT_EQ(sparkError([] { delete createParticleLibrary(0x20304, 0); }),
              "Incompatible Spark.dll and SDK version (DLL = 2.3.4, SDK = 1.1.15)");
}

TEST(SparkLibrary, CountsLibrariesAndFreesThePoolWithTheLast)
{
    // The count is shared by the whole process, so the test compares with the value found at the
    // start instead of assuming zero.
    const int32_t before = CSparkCommon::GetLibraryCount();
    {
        auto a = makeLibrary();
        auto b = makeLibrary();
        EXPECT_EQ(CSparkCommon::GetLibraryCount(), before + 2);
        void* node = CSparkCommon::CreateParticle();
        ASSERT_NE(node, nullptr);
        // The node has to go back before the libraries do, as the pool is freed with the last of
        // them. The check below shows that returning a node does not give up its block at once.
        CSparkCommon::FreeParticle(node);
        EXPECT_GE(CSparkCommon::GetNumParticleBlocks(), 1u);
        EXPECT_EQ(a->GetMaxParticles(), 2048);
    }
    EXPECT_EQ(CSparkCommon::GetLibraryCount(), before);
    // The pool is released only with the last library. If one was alive before this test, blocks
    // may rightly remain, so the check is made only from zero.
    if (before == 0) {
        EXPECT_EQ(CSparkCommon::GetNumParticleBlocks(), 0u);
    }
}

TEST(SparkLibrary, InitAsksForTheBatchBufferOfItsVertexLayout)
{
    struct Case {
        uint32_t flags;
        uint32_t size, format;
    };
    // The flag selects the shorter vertex of 24 bytes; without it a vertex takes 28. Each layout
    // also has its own format code, so size and format must change together.
    for (const Case& c : {Case{SPARK_FLAG_VERTEX_WITHOUT_W, 24, 0x10009}, Case{0, 28, 0x1000D}}) {
        // Declared outside the inner block, so that its log can still be read once the library has
        // been destroyed.
        TinyDevice device;
        {
            auto library = makeLibrary(c.flags);
            library->Init(&device, nullptr);
            ASSERT_EQ(device.log.bufferRequests.size(), 1u);
            // Four vertices for each of 2048 particles, the default maximum: 8192 vertices, or
            // 196608 bytes in the 24-byte layout.
            EXPECT_EQ(device.log.bufferRequests[0].count, 4u * 2048u);
            EXPECT_EQ(device.log.bufferRequests[0].size, c.size);
            EXPECT_EQ(device.log.bufferRequests[0].format, c.format);
            EXPECT_NE(library->m_pBatchMemory, nullptr);
            EXPECT_EQ(library->m_nBatchedVertices, 0);
        }
        EXPECT_EQ(device.log.buffersDeleted, 1) << "the destructor runs Done";
    }
}

TEST(SparkLibrary, RefusedBatchBufferRaisesTheDeviceCode)
{
    TinyDevice device;
    // An unusual negative value, so that finding it in the exception proves that the device's code
    // was passed on and not replaced by a general one.
    device.bufferResult = -7;
    auto library = makeLibrary();
    // Caught by hand because sparkError keeps only the text, and the error code has to be checked
    // too.
    try {
        library->Init(&device, nullptr);
        FAIL() << "no exception";
    } catch (const SparkGraphics::CSparkGraphicsException& e) {
        EXPECT_STREQ(e.GetMessage(), "Can't particles vertex buffer");
        EXPECT_EQ(e.GetErrorCode(), -7);
    }
    // After the failed Init the library is still destroyed at the end of the test, so it must not
    // hold on to a buffer it never received.
    EXPECT_EQ(library->m_pVertexBuffer, nullptr);
}

TEST(SparkFileReader, VersionBoundsAndSignature)
{
    struct Case {
        uint32_t signature, version;
        const char* error;  // null: loads
    };
    // The accepted range includes both ends, 0x24000 and 0x28000, and the values just outside fail
    // with different texts. The wrong signatures carry an accepted version, so the signature alone
    // can be the reason for refusal.
    const Case cases[] = {
        {SPARK_FILE_ID, 0x23FFF, "File was saved using old Spark editor. Please, update this .spark file."},
        {SPARK_FILE_ID, 0x24000, nullptr},
        {SPARK_FILE_ID, 0x26000, nullptr},
        {SPARK_FILE_ID, 0x28000, nullptr},
        {SPARK_FILE_ID, 0x28001,
         "File was saved using new Spark editor. Please, make sure your are using SDK from the same distribution."},
        {0x4B525054, 0x28000, "Invalid .spark file ID"},
        {0x53505242, 0x28000, "Invalid .spark file ID"},  // the bytes in the other order
    };
    auto library = makeLibrary();
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = emptyFile(c.version);
        // emptyFile writes the valid signature, so the one from the case is put over it
        // afterwards, low byte first.
        bytes[0] = uint8_t(c.signature);
        bytes[1] = uint8_t(c.signature >> 8);
        bytes[2] = uint8_t(c.signature >> 16);
        bytes[3] = uint8_t(c.signature >> 24);
        // Declared outside the lambda so that a loaded file survives the call and can be examined.
        std::unique_ptr<CSparkFile> file;
        const std::string error = sparkError([&] { file = loadBytes(*library, bytes); });
        if (c.error) {
            EXPECT_EQ(error, c.error) << std::hex << c.version;
        } else {
            EXPECT_EQ(error, "(no exception)") << std::hex << c.version;
            ASSERT_NE(file, nullptr);
            EXPECT_EQ(file->GetNumEmitters(), 0) << "a file without prototypes is an empty library";
            EXPECT_EQ(file->FindEmitter("anything"), nullptr);
        }
    }
}

TEST(SparkFileReader, ByPathTheWholeFileMustBeRead)
{
    TempFolders folders;
    const std::vector<uint8_t> bytes = handAssembledFile();
    // The path that comes back from writing is used for loading and also appears in the expected
    // error texts.
    const std::string exact = writeWholeFile(folders.documents() + "/exact.spark", std::string(bytes.begin(), bytes.end()));
    std::vector<uint8_t> longer = bytes;
    // A single zero byte beyond the trailer is enough to make the load by path fail.
    longer.push_back(0);
    const std::string extra = writeWholeFile(folders.documents() + "/extra.spark", std::string(longer.begin(), longer.end()));

    auto library = makeLibrary();
    std::unique_ptr<ISparkFile> file(library->LoadSparkFile(exact.c_str()));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->GetNumEmitters(), 1);

    EXPECT_EQ(sparkError([&] { delete library->LoadSparkFile(extra.c_str()); }),
              "Invalid or corrupted .spark file '" + extra + "'");
    // The same bytes through a caller's reader: no end-of-file test.
    EXPECT_EQ(loadBytes(*library, longer)->GetNumEmitters(), 1);

    const std::string missing = folders.documents() + "/missing.spark";
    EXPECT_EQ(sparkError([&] { delete library->LoadSparkFile(missing.c_str()); }),
              "Unable to open .spark file '" + missing + "'");
}

// The hand-assembled file pins the field order: every value lands where it belongs.
TEST(SparkFileReader, HandAssembledFileFieldByField)
{
    auto library = makeLibrary(SPARK_FLAG_KEEP_ALL_SHAPES);
    auto file = loadBytes(*library, handAssembledFile());

    ASSERT_EQ(file->GetNumShapes(), 1);
    CSparkParticleShape& shape = *file->GetShape(0);
    EXPECT_STREQ(shape.m_Name.c_str(), "spark");
    EXPECT_EQ(shape.m_nId, 7);
    ASSERT_EQ(shape.GetNumFrames(), 1);
    // The reader keeps the encoded image bytes as they stand. Three arbitrary bytes do for this,
    // as no device is attached in this test.
    EXPECT_EQ(shape.GetFrame(0)->m_pFile, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(shape.GetFrame(0)->m_nFileBytes, 3u);
    EXPECT_FLOAT_EQ(shape.GetFrame(0)->m_fWidth, 2.5f);
    EXPECT_FLOAT_EQ(shape.GetFrame(0)->m_fHeight, 3.5f);
    EXPECT_EQ(shape.m_nLoopCount, 2u);
    EXPECT_FLOAT_EQ(shape.m_fFrameRate, 12.5f);
    EXPECT_TRUE(shape.m_bReverse);
    EXPECT_FALSE(shape.m_bPingPong);
    EXPECT_TRUE(shape.m_bRandomStart);

    ASSERT_EQ(file->GetNumEmitters(), 1);
    auto& emitter = *static_cast<CSparkParticleEmitterPrototype*>(file->GetEmitter(0));
    EXPECT_STREQ(emitter.GetName(), kLongName.c_str()) << "a 300-byte name behind the 255 marker";
    ASSERT_EQ(emitter.lifeFactor.GetNumKeys(), 4);
    // Four keys exceed the three that fit inside the curve, so this one is held on the heap. The
    // curves of one key checked below stay inline.
    EXPECT_FALSE(emitter.lifeFactor.IsInline());
    EXPECT_TRUE(emitter.lifeFactor.m_bSmooth);
    for (int k = 0; k < 4; ++k) {
        const CSparkParticleParam::SKey& key = emitter.lifeFactor.GetKey(k);
        EXPECT_FLOAT_EQ(key.time, float(k) * 10.0f);
        EXPECT_FLOAT_EQ(key.value, float(k) + 0.5f);
        // The words come out in ascending order although the file holds the third and fourth
        // exchanged.
        EXPECT_EQ(std::vector<uint32_t>(key.extra, key.extra + 5), (std::vector<uint32_t>{11, 12, 13, 14, 15}));
    }
    // Pointers to members, listed in file order and not in declaration order, so that one loop can
    // compare them with the rising values 2 to 16. A curve added to the format needs its entry at
    // the matching place.
    CSparkParticleParam CSparkParticleEmitterPrototype::*const emitterCurves[] = {
        &CSparkParticleEmitterPrototype::sizeFactor,      &CSparkParticleEmitterPrototype::rateFactor,
        &CSparkParticleEmitterPrototype::spinFactor,      &CSparkParticleEmitterPrototype::speedFactor,
        &CSparkParticleEmitterPrototype::visibilityFactor, &CSparkParticleEmitterPrototype::motionRandFactor,
        &CSparkParticleEmitterPrototype::emissionAngle,   &CSparkParticleEmitterPrototype::emissionSpread,
        &CSparkParticleEmitterPrototype::weightFactor,    &CSparkParticleEmitterPrototype::particleScale,
        &CSparkParticleEmitterPrototype::shapeAngle,      &CSparkParticleEmitterPrototype::shapeWidth,
        &CSparkParticleEmitterPrototype::shapeHeight,     &CSparkParticleEmitterPrototype::tintBlend,
        &CSparkParticleEmitterPrototype::forceFactor,
    };
    // Small whole numbers are exact in a float, so adding 1 repeatedly brings no drift. The value
    // is also printed on failure and so tells which curve was wrong.
    float expected = 2.0f;
    for (auto member : emitterCurves) {
        const CSparkParticleParam& curve = emitter.*member;
        ASSERT_EQ(curve.GetNumKeys(), 1) << expected;
        EXPECT_TRUE(curve.IsInline());
        EXPECT_FLOAT_EQ(curve.GetKey(0).value, expected);
        expected += 1.0f;
    }
    EXPECT_FLOAT_EQ(emitter.extraFactor.GetKey(0).value, 18.0f);
    EXPECT_FLOAT_EQ(emitter.orbitFactor.GetKey(0).value, 30.0f);
    EXPECT_FLOAT_EQ(emitter.attractionFactor.GetKey(0).value, 31.0f);
    EXPECT_FLOAT_EQ(emitter.meshSpinFactor.GetKey(0).value, 32.0f);
    EXPECT_FLOAT_EQ(emitter.m_Force[0], 0.25f);
    EXPECT_FLOAT_EQ(emitter.m_Force[1], -0.75f);
    EXPECT_FLOAT_EQ(emitter.m_Force[2], 0.0f);
    // Exact comparison is right here: the stored bits come from the same literals and no
    // arithmetic is done on them.
    EXPECT_EQ(std::vector<float>(emitter.m_TintColor, emitter.m_TintColor + 4),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_TRUE(emitter.m_bUniform);
    EXPECT_EQ(emitter.m_nGridX, 3);
    EXPECT_EQ(emitter.m_nGridY, 4);
    EXPECT_TRUE(emitter.m_bReverse);
    EXPECT_FALSE(emitter.m_bBothSides);
    EXPECT_EQ(emitter.m_nShapeType, SPARK_SHAPE_RECTANGLE);
    EXPECT_TRUE(emitter.m_b3D);
    EXPECT_FALSE(emitter.m_bKeptFlag) << "bit 1 is stored inverted";
    EXPECT_TRUE(emitter.GetRootFlag());
    EXPECT_EQ(emitter.m_nAttachMode, SPARK_ATTACH_AT_DEATH);
    EXPECT_FLOAT_EQ(emitter.GetPrototypeValue(), 42.5f);

    ASSERT_EQ(emitter.GetNumLayers(), 1);
    const CSparkParticleLayerPrototype& layer = *emitter.GetLayer(0);
    EXPECT_EQ(layer.GetEmitter(), &emitter);
    EXPECT_TRUE(layer.m_bHasShape);
    // The layer stored only the id 7; after loading it has to point at the very shape object the
    // file owns, not at a copy.
    EXPECT_EQ(layer.m_pShape, &shape);
    EXPECT_STREQ(layer.m_Name.c_str(), "glow");
    EXPECT_FALSE(layer.m_bAdditive);
    EXPECT_EQ(layer.m_nRotationMode, SPARK_ROTATION_FIXED);
    EXPECT_EQ(layer.m_nRotationAngle, 45);
    EXPECT_TRUE(layer.m_bFlipU);
    EXPECT_FALSE(layer.m_bFlipV);
    EXPECT_TRUE(layer.m_bBurstOnce && layer.m_bAgeless && layer.m_bRandomSpinDirection && layer.m_bReservedFlag &&
                layer.m_bRandomOrbitDirection);
    EXPECT_FALSE(layer.m_bYSizeFollowsX) << "bit 5 is stored inverted";
    EXPECT_TRUE(emitter.HasFlaggedLayer());
    // The list length is asserted first, because the indexing below is not range-checked.
    ASSERT_EQ(layer.color.m_Keys.size(), 2u);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[1].time, 1.0f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[1].r, 0.0f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[1].g, 1.0f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[1].b, 0.0f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[1].a, 0.5f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[0].r, 1.0f);
    EXPECT_FLOAT_EQ(layer.color.m_Keys[0].a, 1.0f);
    EXPECT_EQ(layer.color.m_nRepeat, 3u);
    EXPECT_TRUE(layer.color.m_bRandomPick);

    using L = CSparkParticleLayerPrototype;
    // Again in file order, grouped where other fields come between the curves. The 27, 3, 9 and 3
    // entries match the four loops of the builder, 42 curves with the values 101 to 142.
    CSparkParticleParam L::*const layerCurves[] = {
        &L::life,          &L::sizeX,              &L::spin,          &L::speed,
        &L::birthRate,     &L::visibility,         &L::motionRand,    &L::lifeVar,
        &L::sizeXVar,      &L::rateVar,            &L::motionRandVar, &L::speedVar,
        &L::sizeXOverLife, &L::motionRandOverLife, &L::speedOverLife, &L::spinOverLife,
        &L::sizeY,         &L::sizeYVar,           &L::sizeYOverLife, &L::weight,
        &L::weightOverLife, &L::weightVar,         &L::forceInfluence, &L::forceInfluenceVar,
        &L::forceInfluenceOverLife, &L::visibilityOverLife, &L::visibilityVar,
        // follow, reverse order
        &L::extra,         &L::extraVar,           &L::spareOverLife,
        // children, orientation, rotation
        &L::elevationMin,  &L::elevationMax,       &L::orbit,         &L::attraction,
        &L::spare1,        &L::spare2,             &L::orbitOverLife, &L::attractionOverLife,
        &L::spinVar,
        // mesh references, alpha source, burst count
        &L::meshSpin,      &L::meshSpinVar,        &L::meshSpinOverLife,
    };
    expected = 101.0f;
    for (auto member : layerCurves) {
        const CSparkParticleParam& curve = layer.*member;
        ASSERT_EQ(curve.GetNumKeys(), 1) << expected;
        EXPECT_FLOAT_EQ(curve.GetKey(0).value, expected);
        expected += 1.0f;
    }
    EXPECT_FLOAT_EQ(layer.m_fFollow, 0.5f);
    EXPECT_TRUE(layer.m_bReverseOrder);
    EXPECT_FALSE(layer.HasChildren());
    EXPECT_EQ(layer.m_OrientationType, SPARK_ORIENTATION_TYPE_LOCAL);
    EXPECT_FLOAT_EQ(layer.m_Rotation[0], 0.1f);
    EXPECT_FLOAT_EQ(layer.m_Rotation[2], 0.3f);
    EXPECT_TRUE(layer.m_MeshReferences.empty());
    EXPECT_FALSE(layer.m_bAlphaSource);
    EXPECT_EQ(layer.m_nBurstCount, 5);
    EXPECT_FLOAT_EQ(layer.m_Pivot[0], 0.25f);
    EXPECT_FLOAT_EQ(layer.m_Pivot[1], -0.5f);
}

// Fields that appear with later editor versions, through the writer across
// the accepted range. Loaded by path, so a field too many or too few fails.
TEST(SparkFileReader, VersionDependentFields)
{
    TempFolders folders;
    auto library = makeLibrary(SPARK_FLAG_KEEP_ALL_SHAPES);
    // Each limit is tried from both sides, such as 0x24FFF and 0x25000, so a comparison that is
    // off by one fails.
    for (uint32_t version : {0x24000u, 0x24FFFu, 0x25000u, 0x25FFFu, 0x26000u, 0x26FFFu, 0x27000u, 0x28000u}) {
        SCOPED_TRACE(testing::Message() << std::hex << version);
        sparkwriter::SparkDescription d;
        d.version = version;
        sparkwriter::Shape shape;
        shape.name = "dot";
        shape.id = 3;
        shape.randomStart = true;
        shape.frames.push_back({{9, 9}, 1.0f, 1.0f});
        d.shapes.push_back(shape);
        sparkwriter::EmitterPrototype e;
        e.name = "e";
        // Two keys show that doubling applies to the values and not to the times. Height and the
        // grid sides get numbers unlike those of width, so a copied field cannot pass for a stored
        // one.
        e.shapeWidth = sparkwriter::Curve::linear({{0, 10.0f, {}}, {50, 20.0f, {}}});
        e.shapeHeight = 7.0f;
        e.gridX = 5;
        e.gridY = 6;
        sparkwriter::LayerPrototype l;
        l.shapeId = 3;
        l.sizeX = 2.0f;
        l.sizeXVar = 0.25f;
        // Four keys, so that copying this curve to the y size in older versions also goes through
        // heap storage.
        l.sizeXOverLife = sparkwriter::Curve::linear({{0, 1.0f, {}}, {1, 0.0f, {}}, {0.5f, 0.5f, {}}, {0.7f, 0.1f, {}}});
        l.sizeY = 3.0f;
        l.sizeYVar = 0.5f;
        l.sizeYOverLife = 0.75f;
        l.visibilityVar = 0.4f;
        e.layers.push_back(l);
        d.emitters.push_back(e);
        const std::vector<uint8_t> bytes = sparkwriter::writeSpark(d);
        // The same file name is used for every version; each turn writes the file anew before
        // loading it.
        const std::string path = writeWholeFile(folders.documents() + "/v.spark", std::string(bytes.begin(), bytes.end()));

        std::unique_ptr<CSparkFile> file(static_cast<CSparkFile*>(library->LoadSparkFile(path.c_str())));
        auto& emitter = *static_cast<CSparkParticleEmitterPrototype*>(file->GetEmitter(0));
        const CSparkParticleLayerPrototype& layer = *emitter.GetLayer(0);

        // Before 0x25000 the width 10 to 20 loads as 20 to 40, and the height takes those doubled
        // keys although the description says 7. Grid y becomes 5 instead of 6, and random start
        // reads false.
        if (version < 0x25000) {
            // Width keys doubled, height a copy of them; grid y follows grid x.
            ASSERT_EQ(emitter.shapeWidth.GetNumKeys(), 2);
            EXPECT_FLOAT_EQ(emitter.shapeWidth.GetKey(0).value, 20.0f);
            EXPECT_FLOAT_EQ(emitter.shapeWidth.GetKey(1).value, 40.0f);
            ASSERT_EQ(emitter.shapeHeight.GetNumKeys(), 2);
            EXPECT_FLOAT_EQ(emitter.shapeHeight.GetKey(1).value, 40.0f);
            EXPECT_FLOAT_EQ(emitter.shapeHeight.GetKey(1).time, 50.0f);
            EXPECT_EQ(emitter.m_nGridY, 5);
            EXPECT_FALSE(file->GetShape(0)->m_bRandomStart);
        } else {
            EXPECT_FLOAT_EQ(emitter.shapeWidth.GetKey(1).value, 20.0f);
            ASSERT_EQ(emitter.shapeHeight.GetNumKeys(), 1);
            EXPECT_FLOAT_EQ(emitter.shapeHeight.GetKey(0).value, 7.0f);
            EXPECT_EQ(emitter.m_nGridY, 6);
            EXPECT_TRUE(file->GetShape(0)->m_bRandomStart);
        }
        // Before 0x26000 the three y-size curves repeat the x-size ones: 2 instead of 3, 0.25
        // instead of 0.5, and four keys instead of one.
        if (version < 0x26000) {
            EXPECT_FLOAT_EQ(layer.sizeY.GetKey(0).value, 2.0f);
            EXPECT_FLOAT_EQ(layer.sizeYVar.GetKey(0).value, 0.25f);
            ASSERT_EQ(layer.sizeYOverLife.GetNumKeys(), 4);
            EXPECT_FALSE(layer.sizeYOverLife.IsInline());
            EXPECT_FLOAT_EQ(layer.sizeYOverLife.GetKey(3).value, 0.1f);
        } else {
            EXPECT_FLOAT_EQ(layer.sizeY.GetKey(0).value, 3.0f);
            EXPECT_FLOAT_EQ(layer.sizeYVar.GetKey(0).value, 0.5f);
            EXPECT_FLOAT_EQ(layer.sizeYOverLife.GetKey(0).value, 0.75f);
        }
        ASSERT_EQ(layer.visibilityVar.GetNumKeys(), 1);
        // Before 0x27000 the curve is filled with a single key of 0. It is not left without keys,
        // which the count asserted above would reveal.
        EXPECT_FLOAT_EQ(layer.visibilityVar.GetKey(0).value, version < 0x27000 ? 0.0f : 0.4f);
        EXPECT_EQ(layer.m_pShape, file->GetShape(0));
    }
}

TEST(SparkFileReader, EmittersByExactNameOnlyAtTheTop)
{
    sparkwriter::SparkDescription d;
    sparkwriter::EmitterPrototype smoke, fire, child;
    smoke.name = "Smoke";
    fire.name = "fire";
    child.name = "spark";
    sparkwriter::LayerPrototype layer;
    // The child goes into the layer, and the layer into its emitter, before the list is put
    // together, because each step stores a copy.
    layer.children.push_back(child);
    fire.layers.push_back(layer);
    d.emitters = {smoke, fire, smoke};
    // Renaming the third emitter gives two that are called fire, which is what the first-match
    // check needs.
    d.emitters[2].name = "fire";
    auto library = makeLibrary();
    auto file = loadBytes(*library, sparkwriter::writeSpark(d));

    EXPECT_EQ(file->GetNumEmitters(), 3);
    EXPECT_EQ(file->FindEmitter("Smoke"), file->GetEmitter(0));
    EXPECT_EQ(file->FindEmitter("fire"), file->GetEmitter(1)) << "the first of that name";
    EXPECT_EQ(file->FindEmitter("smoke"), nullptr);
    EXPECT_EQ(file->FindEmitter("spark"), nullptr) << "child prototypes are not searched";
    // A null name and an index out of range give null and raise nothing.
    EXPECT_EQ(file->FindEmitter(nullptr), nullptr);
    EXPECT_EQ(file->GetEmitter(3), nullptr);
    EXPECT_EQ(file->GetEmitter(-1), nullptr);

    auto& parent = *static_cast<CSparkParticleEmitterPrototype*>(file->GetEmitter(1));
    const CSparkParticleEmitterPrototype* spark = parent.GetLayer(0)->m_Children.GetObject(0);
    ASSERT_NE(spark, nullptr);
    // The links back must lead to objects of the loaded file: a child knows both the layer that
    // holds it and the emitter above that.
    EXPECT_EQ(spark->GetParentLayer(), parent.GetLayer(0));
    EXPECT_EQ(spark->GetParentEmitter(), &parent);

    std::unique_ptr<ISparkParticleEmitter> instance(file->CreateEmitter("fire"));
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->GetName(), "fire");
    // FindEmitter answers an unknown name with null, but CreateEmitter raises an exception. The
    // same names are used for both, so case and nesting are judged alike.
    EXPECT_EQ(sparkError([&] { delete file->CreateEmitter("smoke"); }), "Unable to find Spark emitter 'smoke'");
    EXPECT_EQ(sparkError([&] { delete file->CreateEmitter("spark"); }), "Unable to find Spark emitter 'spark'");
}

TEST(SparkFileReader, UserDataIsKept)
{
    auto library = makeLibrary();
    auto file = loadBytes(*library, emptyFile(0x28000));
    // A newly loaded file starts with 0, so a caller can tell that nothing has been set.
    EXPECT_EQ(file->GetUserData(), 0);
    file->SetUserData(1234);
    EXPECT_EQ(file->GetUserData(), 1234);
}

// A file with every section, cut at every byte: always the kit's exception.
TEST(SparkFileReader, TruncationAtEveryOffsetRaisesTheKitException)
{
    sparkwriter::SparkDescription d;
    // The mesh parts form a chain of ids: image 1 is used by material 2, that by object 5, that by
    // entry 9, and the layer refers to 9. The whole file has to load before the cuts mean
    // anything, so the ids must keep matching.
    d.meshes.images.push_back({1, "tex", {1, 2, 3, 4}});
    sparkwriter::MeshMaterial material;
    material.id = 2;
    material.map1 = sparkwriter::MeshMap{{}, 1};
    d.meshes.materials.push_back(material);
    sparkwriter::MeshObject object;
    object.id = 5;
    object.name = "tri";
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.faces = {{0, 1, 2}};
    object.channels.push_back({{{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}});
    object.materialId = 2;
    d.meshes.objects.push_back(object);
    d.meshes.entries.push_back({9, 5, {1, 1, 1}});
    sparkwriter::Shape shape;
    shape.name = "dot";
    shape.id = 1;
    shape.frames.push_back({{1, 2, 3, 4, 5}, 1, 1});
    d.shapes.push_back(shape);
    sparkwriter::EmitterPrototype e;
    e.name = "e";
    sparkwriter::LayerPrototype l;
    l.shapeId = 1;
    l.meshes.push_back({9, 1, 1.0f, true});
    sparkwriter::EmitterPrototype child;
    child.name = "c";
    // The child gets a layer of its own, so that cuts also fall inside a nested prototype.
    child.layers.push_back(sparkwriter::LayerPrototype{});
    l.children.push_back(child);
    e.layers.push_back(l);
    d.emitters.push_back(e);
    const std::vector<uint8_t> bytes = sparkwriter::writeSpark(d);

    TempFolders folders;
    TinyDevice device;
    auto library = makeLibrary();
    // With a device attached, mesh buffers are really made during a load, and a failed load can be
    // checked for leftovers.
    library->Init(&device, nullptr);
    ASSERT_EQ(loadBytes(*library, bytes)->GetNumEmitters(), 1);
    // Init has already made the batch buffer, which is not part of the file.
    const int buffersOfWholeFile = device.log.buffersMade - 1;
    EXPECT_EQ(buffersOfWholeFile, 1) << "one mesh vertex buffer";

    // Stops short of the full size, since the complete file loads. Cut 0 is the empty file, and
    // the last cuts fall in the closing zeros.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + long(cut));
        // Both ways of loading are tried, because the one by path also tests for the end of the
        // file. Only the kind of exception matters: the text depends on where the cut falls.
        EXPECT_NE(sparkError([&] { loadBytes(*library, part); }), "(no exception)") << "reader, cut at " << cut;
        const std::string path =
            writeWholeFile(folders.documents() + "/cut.spark", std::string(part.begin(), part.end()));
        EXPECT_NE(sparkError([&] { delete library->LoadSparkFile(path.c_str()); }), "(no exception)")
            << "path, cut at " << cut;
    }
    // The one buffer still alive is the library's batch buffer. Any other surplus would be a mesh
    // buffer that a failed load did not release.
    EXPECT_EQ(device.log.buffersMade, device.log.buffersDeleted + 1) << "half-made files leave nothing behind";
}

// Counts and lengths beyond the bytes left, and nesting beyond the limit,
// are refused before anything of that size is allocated.
TEST(SparkFileReader, AbsurdCountsAreRefused)
{
    // Loading through a reader supplies no path, so the quotes are empty.
    const std::string corrupted = "Invalid or corrupted .spark file ''";
    // A file up to and into its first emitter prototype; `inside` writes the rest.
    const auto withEmitter = [](const std::function<void(ByteBuilder&)>& inside) {
        ByteBuilder b;
        header(b, 0x28000);
        emptyMeshes(b);
        b.u32(0).u32(1);
        inside(b);
        // 256 zero bytes stand behind the count under test, so the data does not end right at the
        // count.
        for (int i = 0; i < 64; ++i)
            b.u32(0);
        return b.data();
    };
    const auto layerStart = [](ByteBuilder& b) {
        // Sixteen emitter curves, the force, extraFactor and a layer count of 1. The next line
        // begins a layer without a shape and stops right before its colour keys, where the cases
        // below carry on.
        b.curves(16, 1.0f).f32(0).f32(0).curve(1.0f).u32(1);
        b.u32(0).str("l").u32(1).i32(0).i32(0).u32(0).u32(0).u32(0);
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string error;
    };
    ByteBuilder shapes, images, imageBytes, frames, frameBytes, longName, objects, channels;
    header(shapes, 0x28000);
    emptyMeshes(shapes);
    shapes.u32(0xFFFFFFFF);
    header(images, 0x28000);
    images.u32(0xFFFFFFFF);
    header(imageBytes, 0x28000);
    // One image with id and name whose data claims almost 4 GB, with four bytes following.
    imageBytes.u32(1).u32(1).str("i").u32(0xFFFFFFF0).u32(0);
    header(frames, 0x27000);
    emptyMeshes(frames);
    // In this version the frame count stands before the shape's name. In the 0x28000 layout it
    // comes after the id, so the two frame cases must keep the older version.
    frames.u32(1).u32(0xFFFFFFFF).str("s").i32(1);
    header(frameBytes, 0x27000);
    emptyMeshes(frameBytes);
    frameBytes.u32(1).u32(1).str("s").i32(1).u32(0x7FFFFFFF).u32(0);
    header(longName, 0x28000);
    emptyMeshes(longName);
    // The marker 255 leads to the 16-bit length, and 0xFFFF there leads on to a 32-bit one. The
    // expected message names 2147483647 bytes, the largest signed 32-bit value, although the file
    // says 0xFFFFFFFF.
    longName.u32(1).u8(255).u16(0xFFFF).u32(0xFFFFFFFF);
    for (int i = 0; i < 8; ++i)
        longName.u32(0);
    header(objects, 0x28000);
    objects.u32(0).u32(0).u32(1).u32(1).u32(1).str("o");
    for (int i = 0; i < 12; ++i)
        objects.f32(0);
    // The vertex count follows the twelve floats of the object. The case after this one sets it to
    // 0 and puts its large number into the channel count instead.
    objects.u32(0x20000000).u32(0).u32(0);
    header(channels, 0x28000);
    channels.u32(0).u32(0).u32(1).u32(1).u32(1).str("o");
    for (int i = 0; i < 12; ++i)
        channels.f32(0);
    // 129 is small beside the other counts, and 1200 bytes of zeros follow it.
    channels.u32(0).u32(0).u32(129);
    for (int i = 0; i < 300; ++i)
        channels.u32(0);

    const Case cases[] = {
        {"shape count", shapes.data(), corrupted},
        {"image count", images.data(), corrupted},
        {"image bytes", imageBytes.data(), corrupted},
        {"frame count", frames.data(), corrupted},
        {"frame image size", frameBytes.data(), corrupted},
        {"32-bit string length", longName.data(), "Archive serialization error: Cannot read 2147483647 bytes"},
        {"vertex count", objects.data(), corrupted},
        {"texture channels", channels.data(), corrupted},
        {"emitter count", [] {
             ByteBuilder b;
             header(b, 0x28000);
             emptyMeshes(b);
             b.u32(0).u32(0x7FFFFFFF);
             return b.data();
         }(), corrupted},
        {"key count", withEmitter([](ByteBuilder& b) { b.u32(0x40000000); }), corrupted},
        {"layer count", withEmitter([](ByteBuilder& b) { b.curves(16, 1.0f).f32(0).f32(0).curve(1.0f).u32(0x10000000); }),
         corrupted},
        {"colour keys", withEmitter([&](ByteBuilder& b) {
             layerStart(b);
             b.u32(0x30000000);
         }), corrupted},
        {"child count", withEmitter([&](ByteBuilder& b) {
             // To reach the child count the layer goes on with an empty colour list, 27 curves,
             // follow, reverse order and three more curves, all with acceptable values.
             layerStart(b);
             b.u32(0).u32(1).u32(0).curves(27, 1.0f).f32(0).u32(0).curves(3, 1.0f).u32(0xFFFFFFFF);
         }), corrupted},
        {"burst count", withEmitter([&](ByteBuilder& b) {
             layerStart(b);
             b.u32(0).u32(1).u32(0).curves(27, 1.0f).f32(0).u32(0).curves(3, 1.0f).u32(0);
             // The burst count is a plain number and no list length, yet it is refused by its size
             // alone.
             b.i32(1).f32(0).f32(0).f32(0).curves(9, 1.0f).u32(0).u32(1).i32(0x7FFFFFFF);
         }), corrupted},
        {"orientation kind", withEmitter([&](ByteBuilder& b) {
             layerStart(b);
             b.u32(0).u32(1).u32(0).curves(27, 1.0f).f32(0).u32(0).curves(3, 1.0f).u32(0);
             // The value 2 is accepted in the hand-assembled file; 3 lies beyond the known kinds.
             b.i32(3);
         }), corrupted},
    };
    auto library = makeLibrary();
    for (const Case& c : cases) {
        // Only the beginning of the message is compared, so further text after the expected part
        // does not matter.
        const std::string error = sparkError([&] { loadBytes(*library, c.bytes); });
        EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.what << ": " << error;
    }
}

TEST(SparkFileReader, ChildPrototypesNestOnlySoDeep)
{
    // Makes a chain in which each emitter has one layer and that layer one child. With levels = 2
    // there are three emitters, the top one included.
    const auto nested = [](int levels) {
        sparkwriter::EmitterPrototype top;
        top.name = "top";
        sparkwriter::EmitterPrototype* at = &top;
        for (int i = 0; i < levels; ++i) {
            at->layers.emplace_back();
            at->layers[0].children.emplace_back();
            // The pointer stays valid because the vectors it leads through are not touched again
            // once it has moved down.
            at = &at->layers[0].children[0];
        }
        sparkwriter::SparkDescription d;
        d.emitters.push_back(top);
        return sparkwriter::writeSpark(d);
    };
    auto library = makeLibrary();
    // The limit counts children below the top emitter: kMaxDepth levels still load and one more is
    // refused. Using the reader's constant keeps the test right if the limit changes.
    EXPECT_EQ(loadBytes(*library, nested(CSparkReadContext::kMaxDepth))->GetNumEmitters(), 1);
    EXPECT_EQ(sparkError([&] { loadBytes(*library, nested(CSparkReadContext::kMaxDepth + 1)); }),
              "Invalid or corrupted .spark file ''");
}

TEST(SparkFileReader, UniformGridsBeyondTheLimitAreRefused)
{
    struct Case {
        bool uniform;
        int32_t gridX, gridY;
        bool loads;
    };
    // The product counts, not the single side: 256 by 256 is 65536 and loads, while 257 by 256
    // gives 65792 and 65537 by 1 gives 65537, both too many. The last case would be 10000000000
    // cells and loads because emission is not uniform.
    const Case cases[] = {
        {true, 256, 256, true}, {true, 257, 256, false}, {true, 65537, 1, false},
        {false, 100000, 100000, true},  // grids matter only for uniform emission
    };
    auto library = makeLibrary();
    for (const Case& c : cases) {
        sparkwriter::SparkDescription d;
        d.emitters.emplace_back();
        d.emitters[0].uniform = c.uniform;
        d.emitters[0].gridX = c.gridX;
        d.emitters[0].gridY = c.gridY;
        const std::string error = sparkError([&] { loadBytes(*library, sparkwriter::writeSpark(d)); });
        EXPECT_EQ(error, c.loads ? "(no exception)" : "Invalid or corrupted .spark file ''") << c.gridX << "x" << c.gridY;
    }
}

// Curve storage: up to three keys in the curve itself, more on the heap.
TEST(SparkCurveStorage, InlineRoomCopiesAndOneKey)
{
    // The counts lie on both sides of the change from three to four keys, with 0 and a larger list
    // as extremes.
    for (int32_t count : {0, 1, 3, 4, 9}) {
        CSparkParticleParam curve;
        ASSERT_TRUE(curve.CreateKeyList(count));
        EXPECT_EQ(curve.IsInline(), count <= 3) << count;
        // A held list is not replaced by a second request, even when it was created with 0 keys.
        EXPECT_FALSE(curve.CreateKeyList(2)) << "a list is held already";
        for (int32_t i = 0; i < count; ++i)
            curve.GetKey(i) = {float(i), float(i * i), {1, 2, 3, 4, uint32_t(i)}};
        curve.m_bSmooth = true;

        CSparkParticleParam copy;
        // The target already has a list, and creating another would be refused, so the copy has to
        // drop the old one first.
        copy.CreateOneKey(5.0f);
        copy.CopyKeysFrom(curve);
        EXPECT_EQ(copy.GetNumKeys(), count);
        EXPECT_EQ(copy.IsInline(), count <= 3);
        EXPECT_TRUE(copy.m_bSmooth);
        for (int32_t i = 0; i < count; ++i) {
            EXPECT_FLOAT_EQ(copy.GetKey(i).value, float(i * i));
            EXPECT_EQ(copy.GetKey(i).extra[4], uint32_t(i));
        }
        // A copied curve does not share storage with its source.
        if (count > 0) {
            // Key 0 was copied with value 0, so 99 turning up in the copy would mean shared
            // memory.
            curve.GetKey(0).value = 99.0f;
            EXPECT_FLOAT_EQ(copy.GetKey(0).value, 0.0f);
        }
    }

    // A curve that never had a list is copied as such: the target gives up its five keys on the
    // heap and ends without a list, not with an empty one.
    CSparkParticleParam empty, target;
    target.CreateKeyList(5);
    target.CopyKeysFrom(empty);
    EXPECT_EQ(target.GetNumKeys(), 0);
    EXPECT_FALSE(target.HasKeyList());

    CSparkParticleParam one;
    ASSERT_TRUE(one.CreateOneKey(2.5f));
    ASSERT_EQ(one.GetNumKeys(), 1);
    EXPECT_FLOAT_EQ(one.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(one.GetKey(0).value, 2.5f);
    // The combined value is 0 only if both words are 0.
    EXPECT_EQ(one.GetKey(0).extra[0] | one.GetKey(0).extra[4], 0u);
    EXPECT_FALSE(one.m_bSmooth);
    EXPECT_FALSE(one.CreateOneKey(1.0f));
}

TEST(SparkFileReader, CurveWithoutKeysHasNoList)
{
    sparkwriter::SparkDescription d;
    d.emitters.emplace_back();
    // The curve is written with a key count of 0. Reading it must leave no list at all, unlike
    // CreateKeyList(0), after which a list counts as held.
    d.emitters[0].tintBlend = sparkwriter::Curve{};
    auto library = makeLibrary();
    auto file = loadBytes(*library, sparkwriter::writeSpark(d));
    auto& emitter = *static_cast<CSparkParticleEmitterPrototype*>(file->GetEmitter(0));
    EXPECT_FALSE(emitter.tintBlend.HasKeyList());
    EXPECT_EQ(emitter.tintBlend.GetNumKeys(), 0);
}
