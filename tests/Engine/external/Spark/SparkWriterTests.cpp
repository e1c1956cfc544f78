// The effect-file writer: its bytes against buffers assembled field by field
// in the test, for every section and every version-dependent field, and the
// XML description form.

#include "SparkWriter.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace sparkwriter;

namespace {

// An expected file, assembled by hand: every field is appended with its name
// so a mismatch reports the field it falls in.
class Expected {
public:
    // Grown through the append methods below, which note its current size as the start of the
    // named field. Bytes pushed from outside would go in without a name, and a mismatch there
    // would be blamed on the field before them.
    std::vector<uint8_t> bytes;

    void u8(const std::string& field, uint8_t v)
    {
        // The mark comes before the byte because it records the current size as the field's start.
        // Done afterwards, this field would seem to begin one byte late and its own byte would be
        // reported under the previous name.
        mark(field);
        bytes.push_back(v);
    }
    void u16(const std::string& field, uint16_t v)
    {
        mark(field);
        // Low byte first, spelled out with shifts so that the expectation doesn't depend on the
        // byte order of the machine running the test. The length 300 is 0x012C and becomes 2C 01.
        bytes.push_back(uint8_t(v & 0xFF));
        bytes.push_back(uint8_t(v >> 8));
    }
    void u32(const std::string& field, uint32_t v)
    {
        mark(field);
        // Byte i holds bits 8i to 8i+7, so version 0x28000 becomes 00 80 02 00.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t((v >> (8 * i)) & 0xFF));
    }
    // The cast wraps modulo 2^32, which gives the two's complement pattern: -3 is written as FD FF
    // FF FF.
    void i32(const std::string& field, int32_t v) { u32(field, uint32_t(v)); }
    void f32(const std::string& field, float v)
    {
        // The bit pattern is copied, not the value converted. 1.0f is 0x3F800000 and ends up as 00
        // 00 80 3F, whereas a plain cast to uint32_t would write the integer 1.
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        u32(field, bits);
    }
    // Writes neither a length nor a terminator. The caller puts the length in front where the
    // format has one; the signature has none.
    void chars(const std::string& field, const std::string& s)
    {
        mark(field);
        bytes.insert(bytes.end(), s.begin(), s.end());
    }
    void data(const std::string& field, const std::vector<uint8_t>& d)
    {
        mark(field);
        bytes.insert(bytes.end(), d.begin(), d.end());
    }
    // A short string: one length byte, then the characters.
    void shortString(const std::string& field, const std::string& s)
    {
        // The length byte 255 is the marker of the long form, which KeysAndLongStrings spells out
        // by hand, so 254 characters is the limit here. A failed ASSERT leaves just this helper:
        // the test goes on with the string absent from the expected bytes and then reports a
        // second mismatch.
        ASSERT_LT(s.size(), 255u);
        u8(field + ".length", uint8_t(s.size()));
        chars(field, s);
    }
    // A curve of one key at time 0.
    void constant(const std::string& field, float value)
    {
        // Count, time, value, five words and the smooth word make nine 32-bit fields, so a
        // constant curve takes 36 bytes. A curve that is left out or added by mistake shifts what
        // follows by that amount.
        u32(field + ".count", 1);
        f32(field + ".time", 0.0f);
        f32(field + ".value", value);
        for (int w = 0; w < 5; ++w)
            u32(field + ".word", 0);
        u32(field + ".smooth", 0);
    }

    // Starts are stored in rising order because the buffer only grows, so the last start not
    // beyond the offset belongs to the wanted field. After header() the starts are 0 and 4, and
    // offset 5 gives "version". Where an empty field shares its start with the next one, the later
    // name wins. An offset past the end gives the last field.
    std::string fieldAt(size_t offset) const
    {
        std::string name = "(none)";
        for (const auto& [start, field] : m_Fields)
            if (start <= offset)
                name = field;
        return name;
    }

private:
    void mark(const std::string& field) { m_Fields.emplace_back(bytes.size(), field); }
    std::vector<std::pair<size_t, std::string>> m_Fields;
};

// Compares the common part first and the sizes after it. It reports one difference and stops,
// since a missing or extra field shifts the rest and would otherwise bring a failure for nearly
// every later byte.
void expectBytes(const std::vector<uint8_t>& actual, const Expected& expected)
{
    // The shorter size bounds the loop, so neither buffer is read past its end when the lengths
    // differ.
    const size_t n = std::min(actual.size(), expected.bytes.size());
    for (size_t i = 0; i < n; ++i) {
        if (actual[i] != expected.bytes[i]) {
            ADD_FAILURE() << "first difference at byte " << i << " in field " << expected.fieldAt(i) << ": got "
                          << int(actual[i]) << ", expected " << int(expected.bytes[i]);
            return;
        }
    }
    // Reached when the common part agrees. If the writer stopped early, n is the first byte it
    // didn't produce and the name is the field that is missing. If it wrote too much, n is the
    // expected size and the name is the last expected field.
    EXPECT_EQ(actual.size(), expected.bytes.size()) << "the bytes agree up to " << n << "; field at the end: "
                                                    << expected.fieldAt(n);
}

// Eight bytes in all. The signature stands without a length byte, so the version always starts at
// offset 4.
void header(Expected& x, uint32_t version)
{
    x.chars("signature", "SPRK");
    x.u32("version", version);
}

// A description without meshes still has its four counts, 16 bytes of zeros, ahead of the shape
// count.
void emptyMeshes(Expected& x)
{
    x.u32("image count", 0);
    x.u32("material count", 0);
    x.u32("object count", 0);
    x.u32("mesh count", 0);
}

// Thirteen words, 52 bytes, close the file. The first is the description's trailer[0]; the other
// twelve stay zero in the tests that use this helper.
void trailer(Expected& x, uint32_t first = 0)
{
    x.u32("trailer", first);
    for (int i = 0; i < 12; ++i)
        x.u32("trailer group", 0);
}

// Every curve of an emitter prototype gets base + the row of its field, so a
// field written out of order is caught.
EmitterPrototype numberedEmitter(float b, const std::string& name)
{
    // The base b keeps the prototypes of one test apart. The nested test uses 0, 1000, 2000 and
    // 3000, and the offsets stay below 60, so a wrong value names both its owner and its row: 2002
    // is the child's sizeFactor. Adding a curve here needs the matching entry in expectEmitter.
    EmitterPrototype e;
    e.lifeFactor = b + 1;
    e.sizeFactor = b + 2;
    e.rateFactor = b + 3;
    e.spinFactor = b + 4;
    e.speedFactor = b + 5;
    e.visibilityFactor = b + 6;
    e.motionRandFactor = b + 7;
    e.emissionAngle = b + 8;
    e.emissionSpread = b + 9;
    e.weightFactor = b + 10;
    e.particleScale = b + 11;
    e.shapeAngle = b + 12;
    e.shapeWidth = b + 13;
    e.shapeHeight = b + 14;
    e.tintBlend = b + 15;
    e.forceFactor = b + 16;
    e.forceX = b + 17;
    // The half step keeps the two force components different while both stay between rows 16 and
    // 18. Halves and quarters of this size are exact in a float, so the byte comparison has no
    // rounding to deal with.
    e.forceY = b + 17.5f;
    e.extraFactor = b + 18;
    e.name = name;
    // Four different values, so two exchanged channels would show.
    e.tint = {0.25f, 0.5f, 0.75f, 0.125f};
    // From here on the plain fields get values other than the defaults listed in
    // KeysAndLongStrings: bothSides is false where the default is 1, and gridX is 24 where it is
    // 1. A writer that put out a default instead of the field would therefore fail.
    e.uniform = true;
    e.gridX = 24;
    e.gridY = 25;
    e.reverse = true;
    e.bothSides = false;
    e.shapeKind = 3;
    // threeD and otherFlags end up in one word. expectEmitter wants 3 there, that is 1 for threeD
    // combined with the 2 given to otherFlags.
    e.threeD = true;
    e.otherFlags = 2;
    e.orbitFactor = b + 30;
    e.attractionFactor = b + 31;
    e.meshSpinFactor = b + 32;
    e.attachMode = 1;
    e.spareValue = b + 34;
    return e;
}

LayerPrototype numberedLayer(float b, const std::string& name)
{
    LayerPrototype l;
    // The id of twoFrameShape, the one shape in the test's description.
    l.shapeId = 7;
    l.name = name;
    l.additive = false;
    l.rotationMode = 2;
    l.rotationAngle = 45;
    l.flipU = true;
    l.flipV = false;
    l.burstOnce = true;
    l.randomOrbit = true;
    // XML attributes that set burst_once and separate_y together with two other flags give 0x27
    // further down. The bits common to both words are 0x21, which leaves 0x10 for randomOrbit.
    l.separateY = true; // flags 0x31
    // Each key is a time followed by red, green, blue and alpha. The ten numbers differ within
    // each key, and expectLayer lists them flat in the same order.
    l.color.keys = {ColorKey{0.0f, 0.1f, 0.2f, 0.3f, 0.4f}, ColorKey{1.0f, 0.5f, 0.6f, 0.7f, 0.8f}};
    l.color.repeat = 3;
    l.color.randomPick = true;
    l.life = b + 11;
    l.sizeX = b + 12;
    l.spin = b + 13;
    l.speed = b + 14;
    l.birthRate = b + 15;
    l.visibility = b + 16;
    l.motionRand = b + 17;
    l.lifeVar = b + 18;
    l.sizeXVar = b + 19;
    l.rateVar = b + 20;
    l.motionRandVar = b + 21;
    l.speedVar = b + 22;
    l.sizeXOverLife = b + 23;
    l.motionRandOverLife = b + 24;
    l.speedOverLife = b + 25;
    l.spinOverLife = b + 26;
    l.sizeY = b + 27;
    // The three sizeY curves share row 27 by quarter steps. They are present from 0x26000 on, and
    // giving them one row lets the later rows keep the same numbers at every version.
    l.sizeYVar = b + 27.25f;
    l.sizeYOverLife = b + 27.5f;
    l.weight = b + 28;
    l.weightOverLife = b + 29;
    l.weightVar = b + 30;
    l.forceInfluence = b + 31;
    l.forceInfluenceVar = b + 32;
    l.forceInfluenceOverLife = b + 33;
    l.visibilityOverLife = b + 34;
    l.visibilityVar = b + 35;
    l.follow = 0.375f;
    l.reverseOrder = true;
    l.extra = b + 38;
    l.extraVar = b + 39;
    l.spareOverLife = b + 40;
    l.orientation = 2;
    l.rotationX = 0.5f;
    l.rotationY = 1.5f;
    l.rotationZ = 2.5f;
    l.elevationMin = b + 45;
    l.elevationMax = b + 46;
    l.orbit = b + 47;
    l.attraction = b + 48;
    l.spare1 = b + 49;
    l.spare2 = b + 49.5f;
    l.orbitOverLife = b + 50;
    l.attractionOverLife = b + 51;
    l.spinVar = b + 52;
    // Id, weight, scale and random axis. The test's description has no mesh with id 9, and
    // writeSpark is still expected to write the reference; the XML route is the one that answers
    // an unknown id with "no mesh with id".
    l.meshes = {MeshReference{9, 3, 1.5f, true}};
    l.alphaSource = false;
    l.burstCount = 55;
    l.meshSpin = b + 56;
    l.meshSpinVar = b + 57;
    l.meshSpinOverLife = b + 58;
    l.pivotX = -0.5f;
    l.pivotY = 0.25f;
    return l;
}

void expectEmitter(Expected& x, uint32_t v, float b, const std::string& name,
                   const std::function<void(Expected&)>& layers);

// Appends what numberedLayer(b, name) must turn into at version v. The callback writes the child
// count and the children themselves, because they sit in the middle of the layer, between
// spareOverLife and orientation, and not after it.
void expectLayer(Expected& x, uint32_t v, float b, const std::string& name,
                 const std::function<void(Expected&)>& children)
{
    const std::string p = "layer " + name + ": ";
    x.u32(p + "has shape", 1);
    x.i32(p + "shape id", 7);
    x.shortString(p + "name", name);
    x.u32(p + "additive", 0);
    x.i32(p + "rotation mode", 2);
    x.i32(p + "rotation angle", 45);
    x.u32(p + "flip u", 1);
    x.u32(p + "flip v", 0);
    x.u32(p + "layer flags", 0x31);
    x.u32(p + "colour key count", 2);
    for (float k : {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 1.0f, 0.5f, 0.6f, 0.7f, 0.8f})
        x.f32(p + "colour key", k);
    x.u32(p + "colour repeat", 3);
    x.u32(p + "colour random pick", 1);
    // The names serve the failure messages; the order is checked by the values. Entry i expects b
    // + 11 + i, so "spin" at index 2 wants b + 13, which is what numberedLayer gave it. A name
    // inserted here moves the expected value of those behind it.
    const char* first[] = {"life", "sizeX", "spin", "speed", "birthRate", "visibility", "motionRand", "lifeVar",
                           "sizeXVar", "rateVar", "motionRandVar", "speedVar", "sizeXOverLife",
                           "motionRandOverLife", "speedOverLife", "spinOverLife"};
    for (int i = 0; i < 16; ++i)
        x.constant(p + first[i], b + 11 + i);
    // Older layouts have no place for these curves. The prototype sets them at every version, so
    // below 0x26000 the test also proves that the writer drops them: three curves, 108 bytes.
    if (v >= 0x26000) {
        x.constant(p + "sizeY", b + 27);
        x.constant(p + "sizeYVar", b + 27.25f);
        x.constant(p + "sizeYOverLife", b + 27.5f);
    }
    // Continues at b + 28, the row after the sizeY group, whether or not that group was written.
    const char* second[] = {"weight", "weightOverLife", "weightVar", "forceInfluence", "forceInfluenceVar",
                            "forceInfluenceOverLife", "visibilityOverLife"};
    for (int i = 0; i < 7; ++i)
        x.constant(p + second[i], b + 28 + i);
    if (v >= 0x27000)
        x.constant(p + "visibilityVar", b + 35);
    // A bare float, unlike its neighbours, which are curves of 36 bytes.
    x.f32(p + "follow", 0.375f);
    x.u32(p + "reverse order", 1);
    x.constant(p + "extra", b + 38);
    x.constant(p + "extraVar", b + 39);
    x.constant(p + "spareOverLife", b + 40);
    // Nested emitters go in here, complete with their own layers, before the outer layer continues
    // with its orientation.
    children(x);
    x.i32(p + "orientation", 2);
    x.f32(p + "rotation x", 0.5f);
    x.f32(p + "rotation y", 1.5f);
    x.f32(p + "rotation z", 2.5f);
    x.constant(p + "elevationMin", b + 45);
    x.constant(p + "elevationMax", b + 46);
    x.constant(p + "orbit", b + 47);
    x.constant(p + "attraction", b + 48);
    x.constant(p + "spare1", b + 49);
    x.constant(p + "spare2", b + 49.5f);
    x.constant(p + "orbitOverLife", b + 50);
    x.constant(p + "attractionOverLife", b + 51);
    x.constant(p + "spinVar", b + 52);
    x.u32(p + "mesh reference count", 1);
    x.u32(p + "mesh id", 9);
    x.u32(p + "mesh weight", 3);
    x.f32(p + "mesh scale", 1.5f);
    x.u32(p + "mesh random axis", 1);
    x.u32(p + "alpha source", 0);
    x.i32(p + "burst count", 55);
    x.constant(p + "meshSpin", b + 56);
    x.constant(p + "meshSpinVar", b + 57);
    x.constant(p + "meshSpinOverLife", b + 58);
    x.f32(p + "pivot x", -0.5f);
    x.f32(p + "pivot y", 0.25f);
}

// Counterpart of numberedEmitter(b, name). The layers come before the emitter's name, so the name
// of an outer emitter appears in the file after its whole subtree. Together with expectLayer it
// follows a nesting of any depth through the callbacks.
void expectEmitter(Expected& x, uint32_t v, float b, const std::string& name,
                   const std::function<void(Expected&)>& layers)
{
    const std::string p = "emitter " + name + ": ";
    const char* first[] = {"lifeFactor", "sizeFactor", "rateFactor", "spinFactor", "speedFactor",
                           "visibilityFactor", "motionRandFactor", "emissionAngle", "emissionSpread",
                           "weightFactor", "particleScale", "shapeAngle", "shapeWidth"};
    for (int i = 0; i < 13; ++i)
        x.constant(p + first[i], b + 1 + i);
    // At 0x24000 the curves go straight from shapeWidth to tintBlend, and the value b + 14 set in
    // the prototype must not appear.
    if (v >= 0x25000)
        x.constant(p + "shapeHeight", b + 14);
    x.constant(p + "tintBlend", b + 15);
    x.constant(p + "forceFactor", b + 16);
    x.f32(p + "force x", b + 17);
    x.f32(p + "force y", b + 17.5f);
    x.constant(p + "extraFactor", b + 18);
    layers(x);
    x.shortString(p + "name", name);
    x.f32(p + "tint r", 0.25f);
    x.f32(p + "tint g", 0.5f);
    x.f32(p + "tint b", 0.75f);
    x.f32(p + "tint a", 0.125f);
    x.u32(p + "uniform", 1);
    x.i32(p + "grid x", 24);
    // Dropped at 0x24000 like shapeHeight, so that layout has a single grid number.
    if (v >= 0x25000)
        x.i32(p + "grid y", 25);
    x.u32(p + "reverse", 1);
    x.u32(p + "both sides", 0);
    x.i32(p + "shape kind", 3);
    x.u32(p + "prototype flags", 3);
    x.constant(p + "orbitFactor", b + 30);
    x.constant(p + "attractionFactor", b + 31);
    x.constant(p + "meshSpinFactor", b + 32);
    x.i32(p + "attach mode", 1);
    x.f32(p + "spare value", b + 34);
}

// Two embedded frames.
Shape twoFrameShape()
{
    Shape s;
    s.name = "dot";
    s.id = 7;
    // One frame with image bytes and one without. The second shows that an empty image still
    // writes its size of 0 and both dimensions.
    s.frames = {Frame{{0xAA, 0xBB, 0xCC}, 2.0f, 3.0f}, Frame{{}, 4.0f, 5.0f}};
    s.loops = 2;
    s.frameRate = 12.5f;
    s.reverse = true;
    s.pingPong = false;
    s.randomStart = true;
    return s;
}

void expectTwoFrameShape(Expected& x, uint32_t v)
{
    // The frame count moves at 0x28000: before it, the count opens the shape; from then on it
    // stands behind the id and the source flags. The flags word tells embedded frames (0) from an
    // atlas (1).
    if (v < 0x28000)
        x.u32("shape frame count (old place)", 2);
    x.shortString("shape name", "dot");
    x.i32("shape id", 7);
    if (v >= 0x28000) {
        x.u32("shape source flags", 0);
        x.u32("shape frame count", 2);
    }
    x.u32("frame 0 image size", 3);
    x.data("frame 0 image", {0xAA, 0xBB, 0xCC});
    x.f32("frame 0 width", 2.0f);
    x.f32("frame 0 height", 3.0f);
    x.u32("frame 1 image size", 0);
    x.f32("frame 1 width", 4.0f);
    x.f32("frame 1 height", 5.0f);
    x.u32("shape loop count", 2);
    x.f32("shape frame rate", 12.5f);
    // The switches at the end of a shape take one byte each, not a 32-bit word as the emitter's
    // do. Whatever follows the shapes therefore need not start at a multiple of four.
    x.u8("shape reverse", 1);
    x.u8("shape ping-pong", 0);
    if (v >= 0x25000)
        x.u8("shape random start", 1);
}

} // namespace

TEST(SparkWriter, EmptyLibraryIsHeaderSectionsAndTrailer)
{
    SparkDescription d;
    // Four different bytes, so a reversed byte order in the trailer would be caught.
    d.trailer[0] = 0x01020304;
    Expected x;
    header(x, 0x28000);
    emptyMeshes(x);
    x.u32("shape count", 0);
    x.u32("emitter count", 0);
    trailer(x, 0x01020304);
    const std::vector<uint8_t> bytes = writeSpark(d);
    expectBytes(bytes, x);
    // 8 bytes of header, 16 of mesh counts, 8 for the shape and emitter counts and 52 of trailer.
    // The fixed total also guards against a mistake shared by the writer and the helpers above.
    EXPECT_EQ(bytes.size(), 84u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "SPRK");
}

// The parameter is the format version to write.
class SparkWriterVersions : public ::testing::TestWithParam<uint32_t> {};

// One shape with frames and one emitter whose layer holds a child emitter
// (with a layer of its own), at each version that changes the layout.
TEST_P(SparkWriterVersions, EveryFieldInOrder)
{
    const uint32_t v = GetParam();
    SparkDescription d;
    d.version = v;
    d.shapes.push_back(twoFrameShape());
    // The tree is built from the inside out. push_back stores a copy, so the child needs its inner
    // layer before it goes into the outer one, and the outer layer has to be complete before it
    // joins the top emitter.
    EmitterPrototype top = numberedEmitter(0, "top");
    LayerPrototype layer = numberedLayer(1000, "outer");
    EmitterPrototype child = numberedEmitter(2000, "child");
    child.layers.push_back(numberedLayer(3000, "inner"));
    layer.children.push_back(child);
    top.layers.push_back(layer);
    d.emitters.push_back(top);

    Expected x;
    header(x, v);
    emptyMeshes(x);
    x.u32("shape count", 1);
    expectTwoFrameShape(x, v);
    x.u32("emitter count", 1);
    // The innermost layer has no children but still writes a count of 0.
    auto none = [](Expected& e) { e.u32("child count", 0); };
    // The nested callbacks mirror the file: each count is written just before its items, at the
    // point where the enclosing emitter or layer calls back. They capture by reference, which
    // works because they run before expectEmitter returns.
    expectEmitter(x, v, 0, "top", [&](Expected& e) {
        e.u32("layer count", 1);
        expectLayer(e, v, 1000, "outer", [&](Expected& c) {
            c.u32("child count", 1);
            expectEmitter(c, v, 2000, "child", [&](Expected& l) {
                l.u32("layer count", 1);
                expectLayer(l, v, 3000, "inner", none);
            });
        });
    });
    trailer(x);
    expectBytes(writeSpark(d), x);
}

// 0x24000 lies below every cut-off tested in the helpers, and the other four are the cut-offs
// themselves. A new version test in the helpers needs its number added here.
INSTANTIATE_TEST_SUITE_P(Layouts, SparkWriterVersions,
                         ::testing::Values(0x24000u, 0x25000u, 0x26000u, 0x27000u, 0x28000u),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             // Gives names such as v24000. Test names may hold letters, digits and
                             // underscores only; "v", at most eight hex digits and the terminator
                             // fit into the 16 characters.
                             char name[16];
                             std::snprintf(name, sizeof name, "v%X", info.param);
                             return std::string(name);
                         });

TEST(SparkWriter, AtlasShapesNeedTheNewestVersion)
{
    SparkDescription d;
    Shape s;
    s.name = "star";
    // A negative id, which shows that ids are signed.
    s.id = -3;
    s.atlas = "fx.atlas";
    d.shapes.push_back(s);

    Expected x;
    header(x, 0x28000);
    emptyMeshes(x);
    x.u32("shape count", 1);
    x.shortString("shape name", "star");
    x.i32("shape id", -3);
    // With an atlas the flags are 1 and its name follows at once. There is neither a frame count
    // nor a frame before the loop count.
    x.u32("shape source flags", 1);
    x.shortString("atlas name", "fx.atlas");
    x.u32("shape loop count", 0);
    // The shape's defaults: 0 loops, 5 frames per second and the three switches off.
    x.f32("shape frame rate", 5.0f);
    x.u8("shape reverse", 0);
    x.u8("shape ping-pong", 0);
    x.u8("shape random start", 0);
    x.u32("emitter count", 0);
    trailer(x);
    expectBytes(writeSpark(d), x);

    // The same description under the version before. That layout has no source flags word to
    // announce an atlas, so the writer must throw rather than drop the atlas name.
    d.version = 0x27000;
    EXPECT_THROW(writeSpark(d), SparkWriterError);
}

TEST(SparkWriter, MeshesSectionLayout)
{
    SparkDescription d;
    d.meshes.images.push_back(MeshImage{5, "tex", {1, 2}});
    MeshMaterial material;
    material.id = 6;
    // Consecutive numbers from 100 to 112, so two exchanged words are visible.
    for (uint32_t i = 0; i < 13; ++i)
        material.words[i] = 100 + i;
    // map1 stays unset so that both cases occur in one material: an absent map is a single 0, a
    // present one is a 1, its five words and the image id.
    material.map2 = MeshMap{{11, 12, 13, 14, 15}, 5};
    d.meshes.materials.push_back(material);
    MeshObject object;
    object.id = 8;
    object.name = "tri";
    for (int i = 0; i < 12; ++i)
        object.matrix[size_t(i)] = float(i) * 0.5f;
    object.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    object.faces = {{0, 1, 2}};
    // The texture face runs 2, 1, 0 against the object's 0, 1, 2, so writing one face list in
    // place of the other would fail.
    object.channels.push_back(MeshChannel{{{0, 0}, {1, 0}, {0, 1}}, {{2, 1, 0}}});
    object.materialId = 6;
    d.meshes.objects.push_back(object);
    d.meshes.entries.push_back(MeshEntry{9, 8, {1.0f, 2.0f, 3.0f}});

    Expected x;
    header(x, 0x28000);
    x.u32("image count", 1);
    x.u32("image id", 5);
    x.shortString("image name", "tex");
    x.u32("image byte count", 2);
    x.data("image bytes", {1, 2});
    x.u32("material count", 1);
    x.u32("material id", 6);
    for (uint32_t i = 0; i < 13; ++i)
        x.u32("material word", 100 + i);
    x.u32("map 1 present", 0);
    x.u32("map 2 present", 1);
    for (uint32_t w = 11; w <= 15; ++w)
        x.u32("map word", w);
    x.u32("map image id", 5);
    x.u32("object count", 1);
    // The test sets no kind on its object, yet a 1 is expected ahead of the id.
    x.u32("object kind", 1);
    x.u32("object id", 8);
    x.shortString("object name", "tri");
    for (int i = 0; i < 12; ++i)
        x.f32("object matrix", float(i) * 0.5f);
    x.u32("vertex count", 3);
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
        x.f32("vertex", f);
    x.u32("face count", 1);
    for (uint32_t i : {0u, 1u, 2u})
        x.u32("face", i);
    x.u32("texture channel count", 1);
    x.u32("texture vertex count", 3);
    for (float f : {0.f, 0.f, 1.f, 0.f, 0.f, 1.f})
        x.f32("texture vertex", f);
    x.u32("texture face count", 1);
    for (uint32_t i : {2u, 1u, 0u})
        x.u32("texture face", i);
    x.u32("object material id", 6);
    x.u32("mesh count", 1);
    x.u32("mesh id", 9);
    x.u32("mesh object id", 8);
    x.f32("mesh scale x", 1.0f);
    x.f32("mesh scale y", 2.0f);
    x.f32("mesh scale z", 3.0f);
    x.u32("shape count", 0);
    x.u32("emitter count", 0);
    trailer(x);
    expectBytes(writeSpark(d), x);
}

TEST(SparkWriter, KeysAndLongStrings)
{
    SparkDescription d;
    EmitterPrototype e;
    // 300 characters are too many for the one-byte length, which forces the long form: the marker
    // 255, then the length in 16 bits.
    e.name = std::string(300, 'n');
    Key k1{0.0f, 1.0f, {1, 2, 3, 4, 5}};
    Key k2{10.0f, -2.0f, {}};
    e.lifeFactor = Curve::linear({k1, k2}, true);
    // A curve without keys is allowed. It is written as a count of 0 followed directly by the
    // smooth word, eight bytes in total.
    e.sizeFactor = Curve(); // no key
    d.emitters.push_back(e);

    const std::vector<uint8_t> bytes = writeSpark(d);
    Expected x;
    header(x, 0x28000);
    emptyMeshes(x);
    x.u32("shape count", 0);
    x.u32("emitter count", 1);
    x.u32("lifeFactor count", 2);
    x.f32("key 0 time", 0.0f);
    x.f32("key 0 value", 1.0f);
    // The third and fourth words change places in the file: 1, 2, 3, 4, 5 in memory becomes 1, 2,
    // 4, 3, 5. Elsewhere the words are zero, so this is the one test that would notice the
    // exchange.
    for (uint32_t w : {1u, 2u, 4u, 3u, 5u}) // w1, w2, w4, w3, w5
        x.u32("key 0 word", w);
    x.f32("key 1 time", 10.0f);
    x.f32("key 1 value", -2.0f);
    for (int w = 0; w < 5; ++w)
        x.u32("key 1 word", 0);
    x.u32("lifeFactor smooth", 1);
    x.u32("sizeFactor count", 0);
    x.u32("sizeFactor smooth", 0);
    // The rest of the emitter with its defaults.
    const float defaults[] = {1, 1, 1, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 1};
    const char* names[] = {"rateFactor", "spinFactor", "speedFactor", "visibilityFactor", "motionRandFactor",
                           "emissionAngle", "emissionSpread", "weightFactor", "particleScale", "shapeAngle",
                           "shapeWidth", "shapeHeight", "tintBlend", "forceFactor"};
    // Defaults and names are paired by index: entry 5 is emissionAngle with 0, entry 8
    // particleScale with 1. Changing a default in the prototype changes the bytes expected here.
    for (int i = 0; i < 14; ++i)
        x.constant(names[i], defaults[i]);
    x.f32("force x", 0);
    x.f32("force y", 0);
    x.constant("extraFactor", 1);
    x.u32("layer count", 0);
    x.u8("name marker", 255);
    x.u16("name length", 300);
    x.chars("name", std::string(300, 'n'));
    for (float t : {0.5f, 0.5f, 0.5f, 1.0f})
        x.f32("tint", t);
    x.u32("uniform", 0);
    x.i32("grid x", 1);
    x.i32("grid y", 1);
    x.u32("reverse", 0);
    x.u32("both sides", 1);
    x.i32("shape kind", 0);
    x.u32("prototype flags", 0);
    x.constant("orbitFactor", 1);
    x.constant("attractionFactor", 1);
    x.constant("meshSpinFactor", 1);
    x.i32("attach mode", 0);
    x.f32("spare value", 100.0f);
    trailer(x);
    expectBytes(bytes, x);
}

// --- the XML form ---

TEST(SparkDescriptionXml, SmallEffectTakesDefaults)
{
    const std::string xml = R"(<spark>
      <shape name="dot" id="3"><frame hex="01 02 0a" width="2" height="2"/></shape>
      <emitter name="puff">
        <layer name="core" shape="dot"><birthRate value="20"/></layer>
      </emitter>
    </spark>)";
    // The same effect built by hand. Comparing the written bytes checks the given attributes and,
    // in the same stroke, that fields the XML leaves out keep the prototype's defaults.
    SparkDescription d;
    Shape s;
    s.name = "dot";
    s.id = 3;
    s.frames.push_back(Frame{{1, 2, 10}, 2, 2});
    d.shapes.push_back(s);
    EmitterPrototype e;
    e.name = "puff";
    LayerPrototype l;
    l.name = "core";
    // The XML names the shape "dot"; the layer must end up with that shape's id, 3.
    l.shapeId = 3;
    l.birthRate = 20.0f;
    e.layers.push_back(l);
    d.emitters.push_back(e);
    EXPECT_EQ(writeSparkFromXml(xml), writeSpark(d));
}

TEST(SparkDescriptionXml, AttributesAndCurvesReachTheirFields)
{
    TempFolders folders;
    // The file lies under /fx, while the XML says img/a.tga, so the image is found only if the
    // folder passed to parseDescription is put in front.
    writeWholeFile(folders.root() + "/fx/img/a.tga", std::string("\x05\x06\x07", 3));
    const std::string xml = R"(<?xml version="1.0"?>
    <spark version="0x25000">
      <trailer words="9 8"/>
      <meshes>
        <image id="2" name="t" image="img/a.tga"/>
        <material id="4" words="1 2 0xFFFFFFFF"><map1 image="2" words="5"/></material>
        <object id="1" name="o" material="4" matrix="1 0 0 7 0 1 0 8 0 0 1 9">
          <vertices>0 0 0  1 0 0  0 1 0</vertices><faces>0 1 2</faces>
          <channel><uv>0 0 1 0 0 1</uv><faces>0 1 2</faces></channel>
        </object>
        <mesh id="3" object="1" scale="1,2,3"/>
      </meshes>
      <shape name="s" id="9" rate="2.5" loops="4" reverse="1" pingpong="true" random_start="1">
        <frame image="img/a.tga" width="0.5" height="0.25"/>
      </shape>
      <emitter name="e" tint="1,0,0,0.5" force="3,-4" uniform="1" grid_x="3" reverse="1" both_sides="0"
               shape_kind="rectangle" three_d="1" spare="7">
        <shapeWidth keys="0:10 50:20" smooth="1"/>
        <emissionAngle><key time="1" value="2" w1="1" w3="3" w4="4"/></emissionAngle>
        <layer name="l" shape="9" additive="0" alpha_source="0" rotation_mode="random" rotation_angle="-30"
               flip_u="1" burst_once="1" burst_count="12" ageless="1" random_spin="1" separate_y="1"
               follow="0.5" reverse_order="1" orientation="0" rotation="1,2,3" pivot="0.5,-0.5">
          <color keys="0:1,1,1,1 1:0,0,0,0" repeat="2" random="1"/>
          <sizeXOverLife value="3"/>
          <mesh id="3" weight="2" scale="0.5" random_axis="1"/>
          <emitter name="c" attach="death"/>
        </layer>
      </emitter>
    </spark>)";
    const SparkDescription d = parseDescription(xml, folders.root() + "/fx");
    EXPECT_EQ(d.version, 0x25000u);
    EXPECT_EQ(d.trailer[0], 9u);
    EXPECT_EQ(d.trailer[1], 8u);
    ASSERT_EQ(d.meshes.images.size(), 1u);
    EXPECT_EQ(d.meshes.images[0].bytes, (std::vector<uint8_t>{5, 6, 7}));
    ASSERT_EQ(d.meshes.materials.size(), 1u);
    // Words may be decimal or hexadecimal, and the full 32 bits must survive: reading them as
    // signed numbers would fail on this one.
    EXPECT_EQ(d.meshes.materials[0].words[2], 0xFFFFFFFFu);
    ASSERT_TRUE(d.meshes.materials[0].map1.has_value());
    EXPECT_EQ(d.meshes.materials[0].map1->imageId, 2u);
    EXPECT_EQ(d.meshes.materials[0].map1->words[0], 5u);
    EXPECT_FALSE(d.meshes.materials[0].map2.has_value());
    ASSERT_EQ(d.meshes.objects.size(), 1u);
    // Twelve numbers in rows of four: index 7 is the last number of the second row, the 8 in "0 1
    // 0 8".
    EXPECT_EQ(d.meshes.objects[0].matrix[7], 8.0f);
    // Nine numbers make three vertices; the six of the channel make three pairs.
    EXPECT_EQ(d.meshes.objects[0].vertices.size(), 3u);
    EXPECT_EQ(d.meshes.objects[0].channels.at(0).uv.size(), 3u);
    EXPECT_EQ(d.meshes.entries.at(0).scale[2], 3.0f);

    const Shape& s = d.shapes.at(0);
    EXPECT_EQ(s.frameRate, 2.5f);
    EXPECT_EQ(s.loops, 4u);
    EXPECT_TRUE(s.reverse && s.pingPong && s.randomStart);
    EXPECT_EQ(s.frames.at(0).image, (std::vector<uint8_t>{5, 6, 7}));
    EXPECT_EQ(s.frames.at(0).height, 0.25f);

    const EmitterPrototype& e = d.emitters.at(0);
    EXPECT_EQ(e.tint[3], 0.5f);
    EXPECT_EQ(e.forceY, -4.0f);
    EXPECT_TRUE(e.uniform && e.reverse && e.threeD);
    EXPECT_FALSE(e.bothSides);
    EXPECT_EQ(e.gridX, 3);
    EXPECT_EQ(e.gridY, 3); // follows grid_x
    EXPECT_EQ(e.shapeKind, 4);
    EXPECT_EQ(e.spareValue, 7.0f);
    ASSERT_EQ(e.shapeWidth.keys.size(), 2u);
    EXPECT_TRUE(e.shapeWidth.smooth);
    // A pair is time, colon, value, so "50:20" is the value 20 at time 50.
    EXPECT_EQ(e.shapeWidth.keys[1].time, 50.0f);
    EXPECT_EQ(e.shapeWidth.keys[1].value, 20.0f);
    ASSERT_EQ(e.emissionAngle.keys.size(), 1u);
    // w2 and w5 were not given and stay 0. The array keeps the order w1 to w5; the exchange of the
    // third and fourth happens on writing.
    EXPECT_EQ(e.emissionAngle.keys[0].words, (std::array<uint32_t, 5>{1, 0, 3, 4, 0}));

    const LayerPrototype& l = e.layers.at(0);
    // shape="9" is a number and is taken as an id, where the small effect above used the shape's
    // name.
    EXPECT_EQ(l.shapeId, 9);
    EXPECT_FALSE(l.additive || l.alphaSource);
    EXPECT_EQ(l.rotationMode, 1);
    EXPECT_EQ(l.rotationAngle, -30);
    // burst_once, ageless, random_spin and separate_y add up to 0x27.
    EXPECT_EQ(l.flagsWord(), 0x1u | 0x2u | 0x4u | 0x20u);
    EXPECT_EQ(l.burstCount, 12);
    EXPECT_EQ(l.follow, 0.5f);
    EXPECT_TRUE(l.reverseOrder && l.flipU);
    EXPECT_EQ(l.orientation, 0);
    EXPECT_EQ(l.rotationZ, 3.0f);
    EXPECT_EQ(l.pivotY, -0.5f);
    ASSERT_EQ(l.color.keys.size(), 2u);
    EXPECT_EQ(l.color.keys[1].a, 0.0f);
    EXPECT_EQ(l.color.repeat, 2u);
    EXPECT_TRUE(l.color.randomPick);
    EXPECT_EQ(l.sizeXOverLife.keys.at(0).value, 3.0f);
    ASSERT_EQ(l.meshes.size(), 1u);
    EXPECT_EQ(l.meshes[0].weight, 2u);
    EXPECT_TRUE(l.meshes[0].randomAxis);
    ASSERT_EQ(l.children.size(), 1u);
    EXPECT_EQ(l.children[0].attachMode, 1);
    EXPECT_TRUE(checkDescription(d).empty());
    // Parses again and also writes, at version 0x25000, which shows that the description fits that
    // older layout too.
    EXPECT_NO_THROW(writeSparkFromXml(xml, folders.root() + "/fx"));
}

TEST(SparkDescriptionXml, MistakesAreReportedWithTheirLine)
{
    // The fragment needs to occur somewhere in the message, so the rest of the wording can change
    // without touching this table.
    struct Case {
        const char* xml;
        const char* fragment;
    };
    const Case cases[] = {
        {"<spark><emitter nmae='x'/></spark>", "no attribute 'nmae'"},
        {"<spark><emitter><lifeFactr value='1'/></emitter></spark>", "<lifeFactr> is not known here"},
        {"<spark><emitter grid_x='many'/></spark>", "grid_x: bad value 'many'"},
        {"<spark><emitter><lifeFactor/></emitter></spark>", "has no key"},
        {"<spark><emitter><lifeFactor keys='0-1'/></emitter></spark>", "bad pair '0-1'"},
        {"<spark><emitter><lifeFactor value='1' keys='0:1'/></emitter></spark>", "takes one of"},
        {"<spark><emitter><layer shape='nothing'/></emitter></spark>", "no shape named 'nothing'"},
        {"<spark><emitter><layer shape='4'/></emitter></spark>", "no shape with id 4"},
        {"<spark><shape name='a' id='1'/></spark>", "has no frame"},
        {"<spark version='0x27000'><shape name='a' id='1' atlas='x'/></spark>", "need version 0x28000"},
        {"<spark version='0x30000'/>", "version outside"},
        {"<spark><emitter><layer><mesh id='5'/></layer></emitter></spark>", "no mesh with id 5"},
        {"<spark><meshes><mesh id='1' object='2'/></meshes></spark>", "no object with id 2"},
        {"<spark><meshes><object id='1'><faces>0 1 5</faces></object></meshes></spark>", "face index 5"},
        {"<spark><shape name='a' id='1'><frame hex='abc'/></shape></spark>", "odd number of digits"},
        {"<spark><shape name='a' id='1'><frame image='missing.tga'/></shape></spark>", "cannot read image"},
        {"<spark><emitter>\n<layer>\n<color keys='0:1,1,1'/></layer></emitter></spark>", "line 3"},
        {"<effect/>", "root element must be <spark>"},
        {"<spark><emitter></spark>", "line 1"},
    };
    for (const Case& c : cases) {
        try {
            // The folder doesn't exist, so the case with missing.tga cannot find an image by
            // accident.
            writeSparkFromXml(c.xml, "/nonexistent-folder");
            // Reached when nothing was thrown. An exception of another type is not caught here; it
            // ends the test as a failure and skips the remaining cases.
            ADD_FAILURE() << "accepted: " << c.xml;
        } catch (const SparkWriterError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
                << c.xml << "\n  gave: " << e.what();
        }
    }
}
