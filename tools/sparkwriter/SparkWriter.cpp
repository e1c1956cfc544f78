/*
 * Turns a SparkDescription into the bytes of a versioned little-endian binary and reports what is
 * inconsistent in one. writeSparkFromXml chains the steps: parse, check, then write if no problem
 * was found. The write functions share one ByteWriter, which carries the version, so nested
 * writers can decide which fields that version holds. Nothing written is tagged with a name, so
 * the order of the write calls is the format itself. Checker walks the same tree and collects
 * problems as text instead of stopping at the first.
 */
#include "SparkWriter.h"

#include <cstring>
#include <limits>
#include <set>

namespace sparkwriter {

// Keeps the keys in the order given, without sorting or checking them. An empty list gives a curve
// that checkDescription reports wherever the curve is evaluated.
Curve Curve::linear(std::vector<Key> keys, bool smooth)
{
    Curve c;
    c.keys = std::move(keys);
    c.smooth = smooth;
    return c;
}

// Packs six booleans into one word, one bit each, so every bit position is part of the format. For
// example, burstOnce with separateY gives 1 + 32 = 33.
uint32_t LayerPrototype::flagsWord() const
{
    return (burstOnce ? 1u : 0u) | (ageless ? 2u : 0u) | (randomSpin ? 4u : 0u) | (reservedFlag ? 8u : 0u)
        | (randomOrbit ? 16u : 0u) | (separateY ? 32u : 0u);
}

namespace {

// Little-endian bytes appended to a vector.
class ByteWriter {
public:
    explicit ByteWriter(uint32_t version) : m_Version(version) {}

    // Fixed at construction; the write functions compare against it to include, leave out or move
    // fields.
    uint32_t version() const { return m_Version; }
    std::vector<uint8_t>& bytes() { return m_Bytes; }

    void u8(uint8_t v) { m_Bytes.push_back(v); }
    // Low byte first by shifting, so the result doesn't depend on the host's byte order: 0x1234
    // becomes 34 12.
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void i32(int32_t v) { u32(uint32_t(v)); }
    // Copies the bit pattern through memcpy, because reading a float through an integer pointer is
    // undefined behaviour. The value 1.0 has the bits 0x3F800000 and is written as 00 00 80 3F.
    void f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // Booleans come in two widths. This one takes four bytes and flag8 takes one; swapping them at
    // a call shifts every field that follows.
    void flag32(bool v) { u32(v ? 1u : 0u); }
    void flag8(bool v) { u8(v ? 1 : 0); }
    // Counts take 32 bits in the file. A larger size_t throws here, since the cast would otherwise
    // drop its high bits and the count would no longer match the elements after it.
    void count(size_t n)
    {
        if (n > std::numeric_limits<uint32_t>::max())
            throw SparkWriterError("count beyond 32 bits");
        u32(uint32_t(n));
    }
    // A byte block has a plain 32-bit length in front, unlike string, whose length prefix varies
    // in size.
    void raw(const std::vector<uint8_t>& data)
    {
        count(data.size());
        m_Bytes.insert(m_Bytes.end(), data.begin(), data.end());
    }
    // The length prefix grows with the string: one byte up to 254, then the marker 255 with 16
    // bits, then 255 and 0xFFFF with 32 bits. Length is in bytes and no terminator is written. A
    // 300-byte string starts with FF 2C 01.
    void string(const std::string& s)
    {
        size_t n = s.size();
        if (n <= 254) {
            // 255 is the marker for a longer form, so 254 is the longest length that fits in the
            // single byte.
            u8(uint8_t(n));
        } else if (n <= 0xFFFD) {
            u8(255);
            u16(uint16_t(n));
        } else {
            if (n > std::numeric_limits<uint32_t>::max())
                throw SparkWriterError("string beyond 32 bits");
            // Lengths from 0xFFFE upward land here. 0xFFFF in the 16-bit slot says that the real
            // length follows in 32 bits, so it can't stand for a length itself.
            u8(255);
            u16(0xFFFF);
            u32(uint32_t(n));
        }
        m_Bytes.insert(m_Bytes.end(), s.begin(), s.end());
    }

private:
    uint32_t m_Version;
    std::vector<uint8_t> m_Bytes;
};

void writeCurve(ByteWriter& w, const Curve& c)
{
    w.count(c.keys.size());
    for (const Key& k : c.keys) {
        w.f32(k.time);
        w.f32(k.value);
        // The five words don't go out in array order: index 3 comes before index 2. Folding these
        // calls into a plain loop would swap two words in every key of every curve.
        w.u32(k.words[0]);
        w.u32(k.words[1]);
        w.u32(k.words[3]);
        w.u32(k.words[2]);
        w.u32(k.words[4]);
    }
    w.flag32(c.smooth);
}

void writeColorCurve(ByteWriter& w, const ColorCurve& c)
{
    w.count(c.keys.size());
    for (const ColorKey& k : c.keys) {
        w.f32(k.time);
        w.f32(k.r);
        w.f32(k.g);
        w.f32(k.b);
        w.f32(k.a);
    }
    w.u32(c.repeat);
    w.flag32(c.randomPick);
}

// Writes a shape in one of two layouts. Before 0x28000 the frame count comes ahead of the name;
// from 0x28000 on, a word after the id says whether an atlas name or a frame count follows.
void writeShape(ByteWriter& w, const Shape& s)
{
    const bool newest = w.version() >= 0x28000;
    const bool fromAtlas = !s.atlas.empty();
    // The older layout has no place for an atlas name, so the shape is refused rather than written
    // without its picture source.
    if (fromAtlas && !newest)
        throw SparkWriterError("shape '" + s.name + "': atlas frames need version 0x28000");
    if (!newest)
        w.count(s.frames.size());
    w.string(s.name);
    w.i32(s.id);
    if (newest) {
        w.u32(fromAtlas ? 1u : 0u);
        if (fromAtlas)
            w.string(s.atlas);
        else
            w.count(s.frames.size());
    }
    // With an atlas set, no frame count was written, so any frames also held by the shape must be
    // left out as well.
    if (!fromAtlas) {
        for (const Frame& f : s.frames) {
            w.raw(f.image);
            w.f32(f.width);
            w.f32(f.height);
        }
    }
    w.u32(s.loops);
    w.f32(s.frameRate);
    w.flag8(s.reverse);
    w.flag8(s.pingPong);
    if (w.version() >= 0x25000)
        w.flag8(s.randomStart);
}

// Declared ahead because the two writers call each other: an emitter holds layers, and a layer may
// hold child emitters.
void writeEmitter(ByteWriter& w, const EmitterPrototype& e);

// Writes a layer field by field, with child emitters embedded in the middle. The curve lists below
// fix the file order, so a new curve can't just be appended to one of them without changing the
// layout for every version that reaches it.
void writeLayer(ByteWriter& w, const LayerPrototype& l)
{
    const uint32_t v = w.version();
    // The presence word is always written, but the id follows only when there is one. A layer
    // without a shape is therefore four bytes shorter here.
    w.flag32(l.shapeId.has_value());
    if (l.shapeId)
        w.i32(*l.shapeId);
    w.string(l.name);
    w.flag32(l.additive);
    w.i32(l.rotationMode);
    w.i32(l.rotationAngle);
    w.flag32(l.flipU);
    w.flag32(l.flipV);
    w.u32(l.flagsWord());
    writeColorCurve(w, l.color);
    for (const Curve* c : {&l.life, &l.sizeX, &l.spin, &l.speed, &l.birthRate, &l.visibility, &l.motionRand,
                           &l.lifeVar, &l.sizeXVar, &l.rateVar, &l.motionRandVar, &l.speedVar, &l.sizeXOverLife,
                           &l.motionRandOverLife, &l.speedOverLife, &l.spinOverLife})
        writeCurve(w, *c);
    // Below 0x26000 these three curves are left out without an error, even if they hold keys. A
    // version of 0x25000 thus goes straight from spinOverLife to weight.
    if (v >= 0x26000) {
        writeCurve(w, l.sizeY);
        writeCurve(w, l.sizeYVar);
        writeCurve(w, l.sizeYOverLife);
    }
    for (const Curve* c : {&l.weight, &l.weightOverLife, &l.weightVar, &l.forceInfluence, &l.forceInfluenceVar,
                           &l.forceInfluenceOverLife, &l.visibilityOverLife})
        writeCurve(w, *c);
    if (v >= 0x27000)
        writeCurve(w, l.visibilityVar);
    w.f32(l.follow);
    w.flag32(l.reverseOrder);
    writeCurve(w, l.extra);
    writeCurve(w, l.extraVar);
    writeCurve(w, l.spareOverLife);
    w.count(l.children.size());
    // Each child is written whole, including its own layers, before the rest of this layer
    // continues. The recursion ends at layers whose child list is empty.
    for (const EmitterPrototype& child : l.children)
        writeEmitter(w, child);
    w.i32(l.orientation);
    w.f32(l.rotationX);
    w.f32(l.rotationY);
    w.f32(l.rotationZ);
    for (const Curve* c : {&l.elevationMin, &l.elevationMax, &l.orbit, &l.attraction, &l.spare1, &l.spare2,
                           &l.orbitOverLife, &l.attractionOverLife, &l.spinVar})
        writeCurve(w, *c);
    w.count(l.meshes.size());
    for (const MeshReference& m : l.meshes) {
        w.u32(m.meshId);
        w.u32(m.weight);
        w.f32(m.scale);
        w.flag32(m.randomAxis);
    }
    w.flag32(l.alphaSource);
    w.i32(l.burstCount);
    writeCurve(w, l.meshSpin);
    writeCurve(w, l.meshSpinVar);
    writeCurve(w, l.meshSpinOverLife);
    w.f32(l.pivotX);
    w.f32(l.pivotY);
}

// Writes an emitter and, through writeLayer, everything nested in it. The same layout serves
// top-level emitters and children. Fields that the version lacks are skipped without a
// placeholder, so each version test must stay at its position.
void writeEmitter(ByteWriter& w, const EmitterPrototype& e)
{
    const uint32_t v = w.version();
    for (const Curve* c : {&e.lifeFactor, &e.sizeFactor, &e.rateFactor, &e.spinFactor, &e.speedFactor,
                           &e.visibilityFactor, &e.motionRandFactor, &e.emissionAngle, &e.emissionSpread,
                           &e.weightFactor, &e.particleScale, &e.shapeAngle, &e.shapeWidth})
        writeCurve(w, *c);
    if (v >= 0x25000)
        writeCurve(w, e.shapeHeight);
    writeCurve(w, e.tintBlend);
    writeCurve(w, e.forceFactor);
    w.f32(e.forceX);
    w.f32(e.forceY);
    writeCurve(w, e.extraFactor);
    w.count(e.layers.size());
    for (const LayerPrototype& l : e.layers)
        writeLayer(w, l);
    w.string(e.name);
    for (float c : e.tint)
        w.f32(c);
    w.flag32(e.uniform);
    w.i32(e.gridX);
    if (v >= 0x25000)
        w.i32(e.gridY);
    w.flag32(e.reverse);
    w.flag32(e.bothSides);
    w.i32(e.shapeKind);
    w.u32(e.flagsWord());
    writeCurve(w, e.orbitFactor);
    writeCurve(w, e.attractionFactor);
    writeCurve(w, e.meshSpinFactor);
    // These tests also matter for versions older than checkDescription accepts, because writeSpark
    // can be called without that check.
    if (v >= 0x16000)
        w.i32(e.attachMode);
    if (v >= 0x24000)
        w.f32(e.spareValue);
}

void writeMap(ByteWriter& w, const MeshMap& m)
{
    for (uint32_t word : m.words)
        w.u32(word);
    w.u32(m.imageId);
}

// Writes images, materials, objects and entries in that order, each list led by its count. They
// refer to each other by id, not by position; checkDescription verifies that those ids exist.
void writeMeshes(ByteWriter& w, const Meshes& m)
{
    w.count(m.images.size());
    for (const MeshImage& image : m.images) {
        w.u32(image.id);
        w.string(image.name);
        w.raw(image.bytes);
    }
    w.count(m.materials.size());
    for (const MeshMaterial& material : m.materials) {
        w.u32(material.id);
        for (uint32_t word : material.words)
            w.u32(word);
        // Each map slot has its own presence word, so a material with only the second map writes
        // 0, then 1, then that map.
        w.flag32(material.map1.has_value());
        if (material.map1)
            writeMap(w, *material.map1);
        w.flag32(material.map2.has_value());
        if (material.map2)
            writeMap(w, *material.map2);
    }
    w.count(m.objects.size());
    for (const MeshObject& o : m.objects) {
        w.u32(o.kind);
        w.u32(o.id);
        w.string(o.name);
        for (float f : o.matrix)
            w.f32(f);
        w.count(o.vertices.size());
        for (const auto& vertex : o.vertices)
            for (float f : vertex)
                w.f32(f);
        w.count(o.faces.size());
        for (const auto& face : o.faces)
            for (uint32_t i : face)
                w.u32(i);
        // Each channel has its own coordinates and its own faces, whose indices point into that
        // channel's uv list and not into the object's vertices.
        w.count(o.channels.size());
        for (const MeshChannel& channel : o.channels) {
            w.count(channel.uv.size());
            for (const auto& uv : channel.uv) {
                w.f32(uv[0]);
                w.f32(uv[1]);
            }
            w.count(channel.faces.size());
            for (const auto& face : channel.faces)
                for (uint32_t i : face)
                    w.u32(i);
        }
        w.u32(o.materialId);
    }
    w.count(m.entries.size());
    for (const MeshEntry& e : m.entries) {
        w.u32(e.meshId);
        w.u32(e.objectId);
        for (float f : e.scale)
            w.f32(f);
    }
}

} // namespace

// Pairs each curve's name with its member pointer, so code can visit the curves in a loop. Checker
// uses it, while writeEmitter names the curves itself: a new curve has to be added in both places.
const std::vector<EmitterCurve>& emitterCurves()
{
    using E = EmitterPrototype;
    // Built once on the first call and kept until the program ends, so the returned reference
    // stays valid.
    static const std::vector<EmitterCurve> curves = {
        {"lifeFactor", &E::lifeFactor}, {"sizeFactor", &E::sizeFactor}, {"rateFactor", &E::rateFactor},
        {"spinFactor", &E::spinFactor}, {"speedFactor", &E::speedFactor}, {"visibilityFactor", &E::visibilityFactor},
        {"motionRandFactor", &E::motionRandFactor}, {"emissionAngle", &E::emissionAngle},
        {"emissionSpread", &E::emissionSpread}, {"weightFactor", &E::weightFactor},
        {"particleScale", &E::particleScale}, {"shapeAngle", &E::shapeAngle}, {"shapeWidth", &E::shapeWidth},
        {"shapeHeight", &E::shapeHeight}, {"tintBlend", &E::tintBlend}, {"forceFactor", &E::forceFactor},
        {"extraFactor", &E::extraFactor}, {"orbitFactor", &E::orbitFactor},
        {"attractionFactor", &E::attractionFactor}, {"meshSpinFactor", &E::meshSpinFactor},
    };
    return curves;
}

// The layer counterpart of emitterCurves. The last value says whether the curve is evaluated; it
// is false for spareOverLife, spare1 and spare2, which Checker therefore lets be empty. writeLayer
// doesn't read this table and still writes those three.
const std::vector<LayerCurve>& layerCurves()
{
    using L = LayerPrototype;
    static const std::vector<LayerCurve> curves = {
        {"life", &L::life, true}, {"sizeX", &L::sizeX, true}, {"spin", &L::spin, true}, {"speed", &L::speed, true},
        {"birthRate", &L::birthRate, true}, {"visibility", &L::visibility, true},
        {"motionRand", &L::motionRand, true}, {"lifeVar", &L::lifeVar, true}, {"sizeXVar", &L::sizeXVar, true},
        {"rateVar", &L::rateVar, true}, {"motionRandVar", &L::motionRandVar, true}, {"speedVar", &L::speedVar, true},
        {"sizeXOverLife", &L::sizeXOverLife, true}, {"motionRandOverLife", &L::motionRandOverLife, true},
        {"speedOverLife", &L::speedOverLife, true}, {"spinOverLife", &L::spinOverLife, true},
        {"sizeY", &L::sizeY, true}, {"sizeYVar", &L::sizeYVar, true}, {"sizeYOverLife", &L::sizeYOverLife, true},
        {"weight", &L::weight, true}, {"weightOverLife", &L::weightOverLife, true},
        {"weightVar", &L::weightVar, true}, {"forceInfluence", &L::forceInfluence, true},
        {"forceInfluenceVar", &L::forceInfluenceVar, true},
        {"forceInfluenceOverLife", &L::forceInfluenceOverLife, true},
        {"visibilityOverLife", &L::visibilityOverLife, true}, {"visibilityVar", &L::visibilityVar, true},
        {"extra", &L::extra, true}, {"extraVar", &L::extraVar, true}, {"spareOverLife", &L::spareOverLife, false},
        {"elevationMin", &L::elevationMin, true}, {"elevationMax", &L::elevationMax, true},
        {"orbit", &L::orbit, true}, {"attraction", &L::attraction, true}, {"spare1", &L::spare1, false},
        {"spare2", &L::spare2, false}, {"orbitOverLife", &L::orbitOverLife, true},
        {"attractionOverLife", &L::attractionOverLife, true}, {"spinVar", &L::spinVar, true},
        {"meshSpin", &L::meshSpin, true}, {"meshSpinVar", &L::meshSpinVar, true},
        {"meshSpinOverLife", &L::meshSpinOverLife, true},
    };
    return curves;
}

// Writes header, meshes, shapes, emitters and trailer. It doesn't run checkDescription; what it
// refuses itself is an atlas in an older version and a size beyond 32 bits, both by throwing
// SparkWriterError.
std::vector<uint8_t> writeSpark(const SparkDescription& d)
{
    ByteWriter w(d.version);
    w.u32(d.signature);
    w.u32(d.version);
    writeMeshes(w, d.meshes);
    w.count(d.shapes.size());
    for (const Shape& s : d.shapes)
        writeShape(w, s);
    w.count(d.emitters.size());
    for (const EmitterPrototype& e : d.emitters)
        writeEmitter(w, e);
    // The trailer grows with the version: none below 0x16000, its first word from there, and all
    // its words from 0x23000.
    if (d.version >= 0x16000)
        w.u32(d.trailer[0]);
    if (d.version >= 0x23000)
        for (size_t i = 1; i < d.trailer.size(); ++i)
            w.u32(d.trailer[i]);
    // bytes() returns a reference to the writer's buffer, so without the move the whole output
    // would be copied. The writer isn't used afterwards.
    return std::move(w.bytes());
}

// --- checking ---

namespace {

// Holds the description by reference, so it must not outlive it. run() fills the id sets before it
// visits the emitters, because the layers look their shapes and meshes up there.
struct Checker {
    const SparkDescription& d;
    std::vector<std::string> problems;
    std::set<int32_t> shapeIds;
    std::set<uint32_t> meshIds;

    void curve(const std::string& where, const char* name, const Curve& c)
    {
        if (c.keys.empty())
            problems.push_back(where + ": curve " + name + " has no key");
    }

    // Checks one emitter, then its layers, which call back here for their children. The location
    // text grows on the way down, as in "emitter 'A' layer 'B' emitter 'C'", so a problem shows
    // its full path.
    void emitter(const std::string& parent, const EmitterPrototype& e, int depth)
    {
        const std::string where = parent + "emitter '" + e.name + "'";
        // Top-level emitters have depth 0, so sixteen levels of children pass and the seventeenth
        // is reported.
        if (depth > 16)
            problems.push_back(where + ": child prototypes nested deeper than 16");
        if (e.shapeKind < 0 || e.shapeKind > 4)
            problems.push_back(where + ": shape kind " + std::to_string(e.shapeKind) + " is not 0..4");
        if (e.gridX < 1 || e.gridY < 1)
            problems.push_back(where + ": grid below 1");
        // Covers every curve in the table whatever the version, so shapeHeight needs a key even
        // when the version is too old for it to be written.
        for (const EmitterCurve& c : emitterCurves())
            curve(where, c.name, e.*c.member);
        for (const LayerPrototype& l : e.layers)
            layer(where + " ", l, depth);
    }

    void layer(const std::string& parent, const LayerPrototype& l, int depth)
    {
        const std::string where = parent + "layer '" + l.name + "'";
        if (l.shapeId && !shapeIds.count(*l.shapeId))
            problems.push_back(where + ": no shape with id " + std::to_string(*l.shapeId));
        if (l.orientation < 0 || l.orientation > 2)
            problems.push_back(where + ": orientation " + std::to_string(l.orientation) + " is not 0..2");
        if (l.color.keys.empty())
            problems.push_back(where + ": colour curve has no key");
        for (const MeshReference& m : l.meshes)
            if (!meshIds.count(m.meshId))
                problems.push_back(where + ": no mesh with id " + std::to_string(m.meshId));
        // The kept spares may be empty.
        for (const LayerCurve& c : layerCurves())
            if (c.evaluated)
                curve(where, c.name, l.*c.member);
        for (const EmitterPrototype& child : l.children) {
            // Tested for children only; the attach mode of a top-level emitter is written without
            // a check.
            if (child.attachMode != 0 && child.attachMode != 1)
                problems.push_back(where + ": child attach mode is not 0 or 1");
            emitter(where + " ", child, depth + 1);
        }
    }

    // Visits the lists in the order of their references: images before the materials that use
    // them, materials before objects, objects before entries. Each id set is complete by the time
    // it is searched.
    void meshes()
    {
        const Meshes& m = d.meshes;
        std::set<uint32_t> images, materials, objects;
        for (const MeshImage& i : m.images)
            images.insert(i.id);
        auto map = [&](const std::string& where, const std::optional<MeshMap>& map) {
            if (map && !images.count(map->imageId))
                problems.push_back(where + ": no image with id " + std::to_string(map->imageId));
        };
        for (const MeshMaterial& mat : m.materials) {
            materials.insert(mat.id);
            map("material " + std::to_string(mat.id), mat.map1);
            map("material " + std::to_string(mat.id), mat.map2);
        }
        for (const MeshObject& o : m.objects) {
            const std::string where = "object " + std::to_string(o.id);
            objects.insert(o.id);
            if (o.kind != 1)
                problems.push_back(where + ": kind " + std::to_string(o.kind) + " is not 1");
            // Material id 0 passes without a matching material; any other id must exist.
            if (o.materialId != 0 && !materials.count(o.materialId))
                problems.push_back(where + ": no material with id " + std::to_string(o.materialId));
            if (o.channels.size() > 128)
                problems.push_back(where + ": more than 128 texture channels");
            for (const auto& face : o.faces)
                for (uint32_t i : face)
                    if (i >= o.vertices.size())
                        problems.push_back(where + ": face index " + std::to_string(i) + " out of range");
            for (const MeshChannel& c : o.channels)
                for (const auto& face : c.faces)
                    for (uint32_t i : face)
                        if (i >= c.uv.size())
                            problems.push_back(where + ": texture face index " + std::to_string(i)
                                               + " out of range");
        }
        for (const MeshEntry& e : m.entries) {
            // Recorded before the object is looked up, so an entry with a missing object gives one
            // problem here and not a further one for each layer that uses the mesh.
            meshIds.insert(e.meshId);
            if (!objects.count(e.objectId)) {
                problems.push_back("mesh " + std::to_string(e.meshId) + ": no object with id "
                                   + std::to_string(e.objectId));
                continue;
            }
            for (const MeshObject& o : m.objects) {
                if (o.id != e.objectId)
                    continue;
                // Compares the number of faces only, as the indices were checked above. An object
                // with 12 faces needs at least 12 texture faces in channel 0; extra ones pass, and
                // an object without faces needs no channel.
                if (!o.faces.empty() && (o.channels.empty() || o.channels[0].faces.size() < o.faces.size()))
                    problems.push_back("mesh " + std::to_string(e.meshId)
                                       + ": its object needs a texture face for every face in channel 0");
                break;
            }
        }
    }

    void run()
    {
        if (d.signature != kSignature)
            problems.push_back("signature is not SPRK");
        if (d.version < kOldestVersion || d.version > kNewestVersion)
            problems.push_back("version outside 0x24000..0x28000");
        meshes();
        for (const Shape& s : d.shapes) {
            shapeIds.insert(s.id);
            // writeShape throws for the same case. Finding it here lets it be listed together with
            // the other problems.
            if (!s.atlas.empty() && d.version < 0x28000)
                problems.push_back("shape '" + s.name + "': atlas frames need version 0x28000");
            if (s.atlas.empty() && s.frames.empty())
                problems.push_back("shape '" + s.name + "' has no frame");
        }
        for (const EmitterPrototype& e : d.emitters)
            emitter("", e, 0);
    }
};

} // namespace

// Returns the problems in the order found; an empty list means that none of the tests failed.
// Nothing is thrown for a bad description.
std::vector<std::string> checkDescription(const SparkDescription& description)
{
    Checker checker{description, {}, {}, {}};
    checker.run();
    return checker.problems;
}

// Joins all problems into one exception, a line for each, so that the author of the XML can
// correct them in one pass. No bytes are produced unless the list is empty.
std::vector<uint8_t> writeSparkFromXml(const std::string& xmlText, const std::string& baseDirectory)
{
    SparkDescription description = parseDescription(xmlText, baseDirectory);
    std::vector<std::string> problems = checkDescription(description);
    if (!problems.empty()) {
        std::string text = problems.front();
        for (size_t i = 1; i < problems.size(); ++i)
            text += "\n" + problems[i];
        throw SparkWriterError(text);
    }
    return writeSpark(description);
}

} // namespace sparkwriter
