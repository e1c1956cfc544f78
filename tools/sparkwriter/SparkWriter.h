#pragma once
// Writes particle effect library files (".spark") from a description.
//
// The description is either built in memory (the structs below; every field
// has a default) or read from XML:
//
//   <spark version="0x28000">               version 0x24000..0x28000, default 0x28000
//     <shape name="dot" id="1" rate="5" loops="0" reverse="0" pingpong="0" random_start="0">
//       <frame image="dot.tga" width="1" height="1"/>   image: a file, relative to the XML file
//       <frame hex="00 0a ff ..." width="1" height="1"/> or the image bytes in hexadecimal
//     </shape>
//     <shape name="star" id="2" atlas="particles.atlas"/> frames from an atlas (version 0x28000 only)
//     <emitter name="sparks" shape_kind="line" tint="0.5,0.5,0.5,1" ...>
//       <shapeWidth value="40"/>                one key at time 0
//       <emissionSpread keys="0:0 50:3.14" smooth="1"/>  time:value pairs
//       <layer name="core" shape="dot" additive="1">     shape: a shape id or name
//         <birthRate value="20"/>
//         <sizeXOverLife><key time="0" value="1"/><key time="1" value="0" w1="7"/></sizeXOverLife>
//         <color keys="0:1,1,1,1 1:1,0.5,0,0" repeat="1" random="0"/>  time:r,g,b,a
//         <mesh id="1" weight="1" scale="1" random_axis="0"/>
//         <emitter name="trail" attach="death"> ... </emitter>  child prototypes
//       </layer>
//     </emitter>
//     <meshes>
//       <image id="1" name="tex" image="tex.png"/>      or hex="..."
//       <material id="1" words="13 numbers"><map1 image="1" words="5 numbers"/><map2 .../></material>
//       <object id="1" name="tri" matrix="12 numbers" material="1">
//         <vertices>x y z ...</vertices><faces>a b c ...</faces>
//         <channel><uv>u v ...</uv><faces>a b c ...</faces></channel>
//       </object>
//       <mesh id="1" object="1" scale="1,1,1"/>
//     </meshes>
//     <trailer words="13 numbers"/>
//   </spark>
//
// Curves are named as the prototype fields below (lifeFactor, birthRate,
// sizeXOverLife, ...); key times are the stored ones: ticks (50 a second) for
// the curves read at the emitter's time, 0..1 for the over-life and colour
// curves. A curve element takes "value" (one key at time 0), or "keys", or
// <key time value [w1..w5]> children, and "smooth". Emitter attributes:
// name, tint, force ("x,y"), uniform, grid_x, grid_y (default grid_x),
// reverse, both_sides, shape_kind (0..4 or point, line, ellipse,
// ellipse_area, rectangle), three_d, flags (further prototype flag bits),
// attach (0/birth, 1/death), spare. Layer attributes: name, shape,
// additive, alpha_source, rotation_mode (0/aligned, 1/random, 2/fixed),
// rotation_angle (degrees), flip_u, flip_v, burst_once, burst_count,
// ageless, random_spin, random_orbit, separate_y, reserved_flag, follow,
// reverse_order, orientation, rotation ("x,y,z" radians), pivot ("x,y").
// Booleans are 0/1 (or true/false); numbers are decimal or 0x-hexadecimal.
// Unknown elements or attributes are errors, so typing mistakes are caught.
//
// Fields that the chosen version does not store are left out of the file
// (for example shapeHeight and grid_y below 0x25000, the sizeY curves below
// 0x26000, visibilityVar below 0x27000).

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace sparkwriter {

constexpr uint32_t kSignature = 0x4B525053; // "SPRK"
constexpr uint32_t kOldestVersion = 0x24000;
constexpr uint32_t kNewestVersion = 0x28000;

// A description that cannot be read or written.
class SparkWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Key {
    float time = 0.0f;
    float value = 0.0f;
    // The five further words, w1..w5 (stored in the order w1, w2, w4, w3, w5).
    std::array<uint32_t, 5> words{};
};

struct Curve {
    std::vector<Key> keys;
    bool smooth = false;

    Curve() = default;
    // One key at time 0.
    Curve(float constant) : keys{Key{0.0f, constant, {}}} {}
    static Curve linear(std::vector<Key> keys, bool smooth = false);
};

struct ColorKey {
    float time = 0.0f;
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

struct ColorCurve {
    std::vector<ColorKey> keys{ColorKey{}};
    uint32_t repeat = 1;
    bool randomPick = false;
};

struct Frame {
    std::vector<uint8_t> image; // one complete image file
    float width = 1.0f;
    float height = 1.0f;
};

struct Shape {
    std::string name;
    int32_t id = 0;
    std::string atlas; // not empty: frames come from this atlas (version 0x28000)
    std::vector<Frame> frames;
    uint32_t loops = 0;
    float frameRate = 5.0f;
    bool reverse = false;
    bool pingPong = false;
    bool randomStart = false;
};

struct MeshReference {
    uint32_t meshId = 0;
    uint32_t weight = 1;
    float scale = 1.0f;
    bool randomAxis = false;
};

struct EmitterPrototype;

struct LayerPrototype {
    std::optional<int32_t> shapeId;
    std::string name;
    bool additive = true;
    int32_t rotationMode = 0;
    int32_t rotationAngle = 0;
    bool flipU = false;
    bool flipV = false;
    bool burstOnce = false;
    bool ageless = false;
    bool randomSpin = false;
    bool reservedFlag = false;
    bool randomOrbit = false;
    bool separateY = false; // stored inverted: y size follows x unless set
    ColorCurve color;
    Curve life{50.0f};
    Curve sizeX{1.0f};
    Curve spin{0.0f};
    Curve speed{0.0f};
    Curve birthRate{10.0f};
    Curve visibility{1.0f};
    Curve motionRand{0.0f};
    Curve lifeVar{0.0f};
    Curve sizeXVar{0.0f};
    Curve rateVar{0.0f};
    Curve motionRandVar{0.0f};
    Curve speedVar{0.0f};
    Curve sizeXOverLife{1.0f};
    Curve motionRandOverLife{1.0f};
    Curve speedOverLife{1.0f};
    Curve spinOverLife{1.0f};
    Curve sizeY{1.0f};
    Curve sizeYVar{0.0f};
    Curve sizeYOverLife{1.0f};
    Curve weight{0.0f};
    Curve weightOverLife{1.0f};
    Curve weightVar{0.0f};
    Curve forceInfluence{0.0f};
    Curve forceInfluenceVar{0.0f};
    Curve forceInfluenceOverLife{1.0f};
    Curve visibilityOverLife{1.0f};
    Curve visibilityVar{0.0f};
    float follow = 0.0f;
    bool reverseOrder = false;
    Curve extra{0.0f};
    Curve extraVar{0.0f};
    Curve spareOverLife{1.0f};
    std::vector<EmitterPrototype> children;
    int32_t orientation = 1;
    float rotationX = 0.0f, rotationY = 0.0f, rotationZ = 0.0f;
    Curve elevationMin{0.0f};
    Curve elevationMax{0.0f};
    Curve orbit{0.0f};
    Curve attraction{0.0f};
    Curve spare1{0.0f};
    Curve spare2{0.0f};
    Curve orbitOverLife{1.0f};
    Curve attractionOverLife{1.0f};
    Curve spinVar{0.0f};
    std::vector<MeshReference> meshes;
    bool alphaSource = true;
    int32_t burstCount = 1;
    Curve meshSpin{0.0f};
    Curve meshSpinVar{0.0f};
    Curve meshSpinOverLife{1.0f};
    float pivotX = 0.0f, pivotY = 0.0f;

    uint32_t flagsWord() const;
};

struct EmitterPrototype {
    Curve lifeFactor{1.0f};
    Curve sizeFactor{1.0f};
    Curve rateFactor{1.0f};
    Curve spinFactor{1.0f};
    Curve speedFactor{1.0f};
    Curve visibilityFactor{1.0f};
    Curve motionRandFactor{1.0f};
    Curve emissionAngle{0.0f};
    Curve emissionSpread{0.0f};
    Curve weightFactor{1.0f};
    Curve particleScale{1.0f};
    Curve shapeAngle{0.0f};
    Curve shapeWidth{0.0f};
    Curve shapeHeight{0.0f};
    Curve tintBlend{0.0f};
    Curve forceFactor{1.0f};
    float forceX = 0.0f, forceY = 0.0f;
    Curve extraFactor{1.0f};
    std::vector<LayerPrototype> layers;
    std::string name;
    std::array<float, 4> tint{0.5f, 0.5f, 0.5f, 1.0f};
    bool uniform = false;
    int32_t gridX = 1;
    int32_t gridY = 1;
    bool reverse = false;
    bool bothSides = true;
    int32_t shapeKind = 0; // 0 point, 1 line, 2 ellipse outline, 3 ellipse area, 4 rectangle
    bool threeD = false;
    uint32_t otherFlags = 0; // prototype flag bits beyond bit 0
    Curve orbitFactor{1.0f};
    Curve attractionFactor{1.0f};
    Curve meshSpinFactor{1.0f};
    int32_t attachMode = 0; // child prototypes: 0 at the parent's birth, 1 at its death
    float spareValue = 100.0f;

    uint32_t flagsWord() const { return (otherFlags & ~1u) | (threeD ? 1u : 0u); }
};

struct MeshImage {
    uint32_t id = 0;
    std::string name;
    std::vector<uint8_t> bytes;
};

struct MeshMap {
    std::array<uint32_t, 5> words{};
    uint32_t imageId = 0;
};

struct MeshMaterial {
    uint32_t id = 0;
    std::array<uint32_t, 13> words{};
    std::optional<MeshMap> map1;
    std::optional<MeshMap> map2;
};

struct MeshChannel {
    std::vector<std::array<float, 2>> uv;
    std::vector<std::array<uint32_t, 3>> faces;
};

struct MeshObject {
    uint32_t kind = 1; // geometry object
    uint32_t id = 0;
    std::string name;
    std::array<float, 12> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
    std::vector<MeshChannel> channels;
    uint32_t materialId = 0; // 0: none
};

struct MeshEntry {
    uint32_t meshId = 0;
    uint32_t objectId = 0;
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

struct Meshes {
    std::vector<MeshImage> images;
    std::vector<MeshMaterial> materials;
    std::vector<MeshObject> objects;
    std::vector<MeshEntry> entries;
};

struct SparkDescription {
    uint32_t signature = kSignature;
    uint32_t version = kNewestVersion;
    Meshes meshes;
    std::vector<Shape> shapes;
    std::vector<EmitterPrototype> emitters;
    std::array<uint32_t, 13> trailer{};
};

// The file's bytes, laid out for the description's version. Writes what it
// is given, broken references included (tests build bad files with it);
// throws SparkWriterError only for what the layout cannot hold (an atlas
// shape below version 0x28000, a count beyond 32 bits).
std::vector<uint8_t> writeSpark(const SparkDescription& description);

// The prototypes' curves by their description names, in no file order.
struct EmitterCurve {
    const char* name;
    Curve EmitterPrototype::*member;
};
const std::vector<EmitterCurve>& emitterCurves();
// evaluated is false for the spares the runtime never reads (they may stay
// without keys).
struct LayerCurve {
    const char* name;
    Curve LayerPrototype::*member;
    bool evaluated;
};
const std::vector<LayerCurve>& layerCurves();

// Problems a reader would meet: version out of range, layers naming absent
// shapes, mesh references, objects, materials or images that do not exist,
// curves without keys, more than 128 texture channels, face indices out of
// range. Empty when the description is sound.
std::vector<std::string> checkDescription(const SparkDescription& description);

// Reads the XML form; relative image files are taken from baseDirectory.
// Throws SparkWriterError (with the line) for malformed or unknown content.
SparkDescription parseDescription(const std::string& xmlText, const std::string& baseDirectory = "");

// parseDescription, checkDescription (problems throw), then writeSpark.
std::vector<uint8_t> writeSparkFromXml(const std::string& xmlText, const std::string& baseDirectory = "");

} // namespace sparkwriter
