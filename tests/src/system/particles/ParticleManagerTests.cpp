// The particle manager over real effect files (written with the effect
// writer into a temporary documents folder) and the headless GL frame: the
// table, spawning and creating by name, holiday variants, the particle time
// rule, the loop and pause schedule, roll-out unloading, drawing into the
// particle batch, and frames of the game's own effects.
#include "src/system/SpriteFixture.h"

#include "SparkWriter.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "game/world/cWorld.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"

#include "SparkParticles/SparkParticles.h"
#include "external/Spark/Particles/CRandom.h"

#include "support/LogCapture.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace spritetest;

namespace {

// A w x h TGA (32 bits, top row first) of one colour.
std::vector<uint8_t> tga(int w, int h, sRGBA c)
{
    // The 18-byte header says uncompressed true colour, then gives width and height low byte
    // first, so a width of 300 becomes 44, 1. The last byte, 0x28, combines the top-row-first bit
    // with 8 bits of alpha. Without that bit, readers would take the first row as the bottom one.
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                uint8_t(w & 0xFF), uint8_t(w >> 8), uint8_t(h & 0xFF), uint8_t(h >> 8), 32, 0x28};
    // TGA stores 32-bit pixels as blue, green, red, alpha. Pushing them in sRGBA order would swap
    // red and blue, and the checks for kRed would fail.
    for (int i = 0; i < w * h; ++i) {
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(c.a);
    }
    return out;
}

// One layer of square white particles, 2 * size units wide, that stand still.
sparkwriter::LayerPrototype still(float size, float lifeTicks)
{
    sparkwriter::LayerPrototype layer;
    // This must equal the id that effect() gives its only shape, since the layer finds its picture
    // by that number.
    layer.shapeId = 1;
    // Life counts in ticks, not seconds: the 25 ticks used below are half a second, so there are
    // 50 ticks to a second.
    layer.life = sparkwriter::Curve(lifeTicks);
    layer.sizeX = sparkwriter::Curve(size);
    layer.speed = sparkwriter::Curve(0.0f);
    return layer;
}

// An effect file whose first (played) emitter has the given layers, drawn
// with a frame of one colour.
std::string effect(const std::string& emitterName, const std::vector<sparkwriter::LayerPrototype>& layers,
                   sRGBA colour = kWhite)
{
    // The description holds one shape with one 4 x 4 frame and two emitters. The order of
    // d.emitters matters: the manager plays the first one, so the emitter under test has to be
    // pushed before the spare.
    sparkwriter::SparkDescription d;
    sparkwriter::Shape shape;
    shape.name = "white";
    shape.id = 1;
    shape.frames.push_back(sparkwriter::Frame{tga(4, 4, colour), 1.0f, 1.0f});
    d.shapes.push_back(shape);
    sparkwriter::EmitterPrototype emitter;
    emitter.name = emitterName;
    emitter.layers = layers;
    d.emitters.push_back(emitter);
    // A second prototype that is never played.
    sparkwriter::EmitterPrototype other;
    // The name makes a wrong choice visible: an effect taken from this prototype would answer
    // "unused" to GetName(), and the name checks in the tests would fail.
    other.name = "unused";
    other.layers.push_back(still(1.0f, 10.0f));
    d.emitters.push_back(other);
    const std::vector<uint8_t> bytes = sparkwriter::writeSpark(d);
    // The string is built from iterators because the file is binary: a constructor that stops at
    // the first zero byte would cut it short.
    return std::string(bytes.begin(), bytes.end());
}

// Five particles born at once that live half a second.
std::string burstEffect(const std::string& name = "burst", float size = 4.0f)
{
    // A size of 4 gives squares 8 units wide. They stand still, so all five lie on top of each
    // other and cover one 8 x 8 area, which the pixel checks rely on.
    sparkwriter::LayerPrototype layer = still(size, 25.0f);
    layer.burstOnce = true;
    layer.burstCount = 5;
    return effect(name, {layer});
}

// Twenty particles a second for as long as it runs.
std::string streamEffect(sRGBA colour = kWhite)
{
    // At 20 births a second and half a second of life, about 10 particles are alive once the
    // stream has settled. Tests that ask for more than 5 after one second build on this.
    sparkwriter::LayerPrototype layer = still(2.0f, 25.0f);
    layer.birthRate = sparkwriter::Curve(20.0f);
    return effect("stream", {layer}, colour);
}

// Reads a file of the source tree byte for byte. A file that can't be opened gives an empty
// string, not an error, so a wrong path shows up only in later checks.
std::string readSource(const std::string& relative)
{
    std::ifstream in(std::string(BRICKGUARD_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Fixture with a manager built over the files in m_files. Constructors fill m_files, SetUp turns
// it into a running manager, and a test that needs another table destroys the manager, writes the
// table and builds a new one. Free emitters are locals of the test body, so they are gone before
// TearDown unless a test destroys the manager earlier itself.
class ParticleManager : public SpriteFixture {
protected:
    // Held by pointer so that a test can destroy and rebuild it. The table is read in the
    // constructor, so a table written later has no effect on an existing manager.
    std::unique_ptr<cExplodingManager> particles;
    // Not installed by default: cApp::m_gameState stays null until a test points it here, and so
    // pause, speed-up and holidays play no part in the other tests.
    cGameState state;
    LogCapture log;

    ParticleManager()
    {
        m_files["fx/burst.spark"] = burstEffect();
        m_files["fx/stream.spark"] = streamEffect();
        m_files["fx/big.spark"] = burstEffect("big", 8.0f);
        m_files["fx/red.spark"] = streamEffect(kRed);
        const std::string good = burstEffect();
        // Exactly four bytes are replaced, so the length and everything after the file ID stay
        // right, and the loader must reject the file for its ID alone.
        m_files["fx/broken.spark"] = "JUNK" + good.substr(4);
        // Half a file keeps its correct ID, so loading gets past that check and fails further in,
        // where the data runs out.
        m_files["fx/short.spark"] = good.substr(0, good.size() / 2);
    }

    // The table the test runs with, written before SetUp.
    void table(const std::string& children, const std::string& attributes = "max_particles=\"1500\"")
    {
        // This changes m_files only. After SetUp has run, the entry must also be written with
        // folders.writeDocumentsFile, and a new manager built, before the table counts.
        m_files["particles/particles.xml"] = "<particles " + attributes + ">" + children + "</particles>";
    }

    void SetUp() override
    {
        // A derived fixture whose constructor has already put a table into m_files keeps it; the
        // default table fills the gap only when there is none.
        if (m_files.find("particles/particles.xml") == m_files.end())
            table(kDefaultTable);
        // The base comes first because the manager's constructor needs both the files, for its
        // table, and the renderer, with which it registers as the particle batch.
        SpriteFixture::SetUp();
        // A fixed seed makes everything drawn from std::rand repeat from run to run.
        std::srand(7);
        particles = std::make_unique<cExplodingManager>();
    }

    void TearDown() override
    {
        // The manager goes while the renderer and the files of the base fixture still exist. The
        // globals below must be restored as well: m_gameState may point at this fixture's state,
        // which is about to be destroyed, and the worlds and the time scale would leak into the
        // next test.
        particles.reset();
        cApp::m_gameState = nullptr;
        cWorld::m_holidayWorlds.clear();
        particleTimeScale = 1.0f;
        SpriteFixture::TearDown();
    }

    // Draws the managed emitters and the given free ones in one frame.
    void drawParticles(const std::vector<cEmitter*>& free = {})
    {
        // Managed emitters are drawn by the manager, free ones only if they are passed in, which
        // is how an owner would do it. A budget of -1 lets an emitter draw, while 0 draws nothing.
        drawFrame([&] {
            particles->draw();
            for (cEmitter* emitter : free)
                emitter->draw(-1);
        });
    }

    // Pixels of the last frame inside [x0, x1) x [y0, y1) brighter than the
    // threshold (the sum of red, green and blue).
    int brightPixels(int x0, int y0, int x1, int y1, int threshold = 150)
    {
        // The frame is read back once per call, before the loops, as four bytes per pixel in rows
        // of m_width. The rectangle isn't checked against the frame, so callers must keep it
        // inside.
        const std::vector<uint8_t> rgba = frame();
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                // In a frame 256 wide, pixel (10, 2) starts at byte (2 * 256 + 10) * 4 = 2088.
                const uint8_t* c = &rgba[(static_cast<size_t>(y) * m_width + x) * 4];
                // Alpha is left out, and the sum must exceed the threshold: grey (50, 50, 50) adds
                // up to 150 and doesn't count with the default.
                if (c[0] + c[1] + c[2] > threshold)
                    ++n;
            }
        return n;
    }

    // "stream", "steady" and "always" play the same file and differ in their attributes, so the
    // time tests compare rules and not effects. The number 6 expected in the manager's closing log
    // line matches the six entries here; adding one means changing that check too.
    static constexpr const char* kDefaultTable =
        "<particle name=\"burst\" filename=\"fx/burst.spark\" position=\"20,30\" offset=\"2,3\"/>"
        "<particle name=\"big\" filename=\"fx/big.spark\"/>"
        "<particle name=\"red\" filename=\"fx/red.spark\"/>"
        "<particle name=\"stream\" filename=\"fx/stream.spark\" loop=\"-1\"/>"
        "<particle name=\"steady\" filename=\"fx/stream.spark\" without_acceleration=\"1\"/>"
        "<particle name=\"always\" filename=\"fx/stream.spark\" ignore_game_pause=\"1\"/>";
};

} // namespace

// ---- the table and requests by name --------------------------------------------

TEST_F(ParticleManager, TheTableGivesEveryDefinitionItsValuesAndDefaults)
{
    // The manager from SetUp has read the default table, so it is replaced by one that reads the
    // table written here.
    particles.reset();
    // The elements are called a and b on purpose of the check: only their attributes count, not
    // the tag. Two of them share a name, so they end up as two definitions under one key.
    table("<a name=\"burst\" filename=\"fx/burst.spark\" position=\"20,30\" offset=\"2,3\" loop=\"3\" period=\"2.5\""
          " random=\"1\" without_acceleration=\"1\" ignore_game_pause=\"1\" roll_out=\"1\"/>"
          "<b name=\"plain\" filename=\"fx/stream.spark\"/>"
          "<a name=\"burst\" filename=\"fx/big.spark\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();

    EXPECT_EQ(particles->getMaxParticles(), 1500);
    const auto& all = particles->getDefinitions();
    ASSERT_EQ(all.size(), 3u);
    ASSERT_EQ(all.count("burst"), 2u);
    auto it = all.find("burst");
    const cExplodingManager::sParticle& first = it->second;
    EXPECT_EQ(first.filename, "fx/burst.spark");
    EXPECT_FLOAT_EQ(first.position.x, 20.0f);
    EXPECT_FLOAT_EQ(first.position.y, 30.0f);
    EXPECT_FLOAT_EQ(first.offset.x, 2.0f);
    EXPECT_FLOAT_EQ(first.offset.y, 3.0f);
    EXPECT_EQ(first.loop, 3);
    EXPECT_FLOAT_EQ(first.period, 2.5f);
    EXPECT_TRUE(first.random && first.without_acceleration && first.ignore_game_pause && first.roll_out);
    // The index numbers the definitions of one name in table order, starting at 0. It is what
    // findParticle() and an emitter's m_index refer to.
    EXPECT_EQ(first.index, 0);
    // The increment moves the iterator to the second "burst", and the next check reads its index
    // through the same iterator, so these two lines can't be swapped.
    EXPECT_EQ((++it)->second.filename, "fx/big.spark");
    EXPECT_EQ(it->second.index, 1);

    const cExplodingManager::sParticle& plain = all.find("plain")->second;
    // A definition that gives only a name and a file runs once, without a pause and with every
    // flag off.
    EXPECT_EQ(plain.loop, 1);
    EXPECT_FLOAT_EQ(plain.period, 0.0f);
    EXPECT_FALSE(plain.random || plain.without_acceleration || plain.ignore_game_pause || plain.roll_out);
    EXPECT_EQ(plain.file, nullptr) << "files load on first use";
    EXPECT_EQ(plain.count, 0);
}

TEST_F(ParticleManager, WithoutTheTableNoNameIsKnown)
{
    // The old manager and then the old file manager go before the new pair is built, so the new
    // manager looks for its table through a file manager that was made after the table had been
    // deleted.
    particles.reset();
    ::remove((folders.documents() + "/particles/particles.xml").c_str());
    files.reset();
    files = std::make_unique<Engine::cFileManager>("", "pack");
    particles = std::make_unique<cExplodingManager>();
    EXPECT_TRUE(particles->getDefinitions().empty());
    // Without a table there is no max_particles either, and the limit reads -1 where the default
    // table gives 1500.
    EXPECT_EQ(particles->getMaxParticles(), -1);
    EXPECT_EQ(particles->spawn("burst", nullptr), nullptr);
    EXPECT_EQ(particles->createEmitter("burst", nullptr), nullptr);
}

TEST_F(ParticleManager, SpawnAndCreateHandOutEmittersOfTheDefinition)
{
    const Engine::cVector2 point(50, 60);
    // spawn() returns a pointer that the manager owns and may delete; createEmitter() hands
    // ownership to the caller, hence the unique_ptr. Deleting a spawned emitter here as well would
    // free it twice.
    cEmitter* managed = particles->spawn("burst", &point);
    ASSERT_NE(managed, nullptr);
    std::unique_ptr<cEmitter> free(particles->createEmitter("burst", nullptr));
    ASSERT_NE(free, nullptr);

    EXPECT_EQ(particles->getEmitterCount(), 1u);
    EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
    const cExplodingManager::sParticle& definition = particles->getDefinitions().find("burst")->second;
    EXPECT_NE(definition.file, nullptr);
    // The count covers managed and free emitters alike, because both play the definition's loaded
    // file.
    EXPECT_EQ(definition.count, 2);
    for (cEmitter* emitter : {managed, free.get()}) {
        EXPECT_EQ(emitter->m_name, "burst");
        EXPECT_EQ(emitter->getDefinition(), &definition);
        EXPECT_EQ(emitter->m_state, 0);
        // A new emitter is in state 0, running, with one second on the clock: the least time a run
        // lasts.
        EXPECT_FLOAT_EQ(emitter->m_remaining, 1.0f);
        ASSERT_NE(emitter->getEffect(), nullptr);
        EXPECT_STREQ(emitter->getEffect()->GetName(), "burst") << "the file's first emitter";
        // z starts at 1 so that the 0 expected below proves GetOffset wrote it; the offset in the
        // table has only x and y.
        float x = 0, y = 0, z = 1;
        emitter->getEffect()->GetOffset(&x, &y, &z);
        EXPECT_FLOAT_EQ(x, 2.0f);
        EXPECT_FLOAT_EQ(y, 3.0f);
        EXPECT_FLOAT_EQ(z, 0.0f);
    }
    EXPECT_FALSE(managed->m_free);
    EXPECT_TRUE(free->m_free);
    // The given point, else the definition's position.
    ASSERT_TRUE(managed->getFollowedPoint());
    EXPECT_FLOAT_EQ(managed->getFollowedPoint()->x, 50.0f);
    ASSERT_TRUE(free->getFollowedPoint());
    EXPECT_FLOAT_EQ(free->getFollowedPoint()->y, 30.0f);

    // Destroying a free emitter takes it off the manager's list and lowers the count of its
    // definition, from 2 to 1 here.
    free.reset();
    EXPECT_EQ(definition.count, 1);
    EXPECT_EQ(particles->getFreeEmitterCount(), 0u);
    // This deletes the emitter, so managed must not be used from here on; the checks below read
    // only the manager and the definition.
    particles->removeEmitter(managed);
    EXPECT_EQ(definition.count, 0);
    EXPECT_EQ(particles->getEmitterCount(), 0u);
    EXPECT_NE(definition.file, nullptr) << "without roll-out the file stays";
}

TEST_F(ParticleManager, RemoveAndClearTouchOnlyManagedEmitters)
{
    cEmitter* a = particles->spawn("burst", nullptr);
    cEmitter* b = particles->spawn("stream", nullptr);
    std::unique_ptr<cEmitter> free(particles->createEmitter("burst", nullptr));
    ASSERT_TRUE(a && b && free);
    // Both calls must do nothing: null is accepted, and a free emitter belongs to its owner. If
    // the second call deleted it, the unique_ptr would delete it again at the end of the test.
    particles->removeEmitter(nullptr);
    particles->removeEmitter(free.get());
    EXPECT_EQ(particles->getEmitterCount(), 2u);
    ASSERT_NE(free->getEffect(), nullptr) << "a free emitter is not the manager's to delete";
    particles->removeEmitter(a);
    EXPECT_EQ(particles->getEmitterCount(), 1u);
    particles->clear();
    EXPECT_EQ(particles->getEmitterCount(), 0u);
    EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
    // "burst" began with two emitters. Removing the managed one leaves the count at 1 for the free
    // one, which clear() doesn't touch.
    EXPECT_EQ(particles->getDefinitions().find("burst")->second.count, 1);
    EXPECT_EQ(particles->getDefinitions().find("stream")->second.count, 0);
}

TEST_F(ParticleManager, MissingNamesFilesAndBrokenFilesGiveNull)
{
    particles.reset();
    table("<p name=\"burst\" filename=\"fx/burst.spark\"/>"
          "<p name=\"absent\" filename=\"fx/absent.spark\"/>"
          "<p name=\"broken\" filename=\"fx/broken.spark\"/>"
          "<p name=\"short\" filename=\"fx/short.spark\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();
    // Messages from building the managers are dropped, so the counts below concern only the
    // requests that follow.
    log.clear();

    EXPECT_EQ(particles->spawn("nothing", nullptr), nullptr);
    // A null name is answered like an unknown one, with null, and not by a crash.
    EXPECT_EQ(particles->spawn(nullptr, nullptr), nullptr);
    EXPECT_EQ(particles->createEmitter("absent", nullptr), nullptr);
    EXPECT_EQ(log.count("can't be loaded"), 0) << "a name or file that is not there is not a read error\n"
                                                << log.text();

    EXPECT_EQ(particles->spawn("broken", nullptr), nullptr);
    EXPECT_TRUE(log.contains("** Particle 'broken' can't be loaded: Invalid .spark file ID.")) << log.text();
    EXPECT_EQ(particles->createEmitter("short", nullptr), nullptr);
    // Only the start of the message is checked, because the reason at its end depends on where the
    // reader runs out of data.
    EXPECT_TRUE(log.contains("** Particle 'short' can't be loaded: ")) << log.text();
    EXPECT_EQ(particles->getDefinitions().find("broken")->second.file, nullptr);
    EXPECT_EQ(particles->getDefinitions().find("broken")->second.count, 0);

    // The definition stays unloaded and is tried again on the next request.
    folders.writeDocumentsFile("fx/broken.spark", burstEffect());
    // A failed load leaves no mark on the definition, so the same manager picks up the mended file
    // without being rebuilt.
    std::unique_ptr<cEmitter> mended(particles->createEmitter("broken", nullptr));
    EXPECT_NE(mended, nullptr);
    EXPECT_NE(particles->spawn("burst", nullptr), nullptr) << "others are unaffected";
}

// ---- holiday variants and random picks --------------------------------------------

namespace {

// One row of the holiday rule: the game state before the request and the definition that "snow"
// should lead to.
struct HolidayCase {
    const char* label;
    bool withState;
    // The position is the world and the value its holiday: {0, 3} makes world 0 plain and gives
    // world 1 holiday 3.
    std::vector<int> holidays;   // per world
    int world;
    bool variantDefined;
    const char* expected;        // the definition's name
};

// The variant's name is "feast", the holiday number, "_" and the plain name. A world past the end
// uses the last entry, so world 5 with {0, 3} counts as world 1 and gets holiday 3. An empty list
// has no last entry and must give the plain name. Holiday 2 has no variant in the table, so it
// falls back too.
const HolidayCase kHolidayCases[] = {
    {"no game state", false, {0, 3}, 1, true, "snow"},
    {"plain world", true, {0, 3}, 0, true, "snow"},
    {"holiday world 3", true, {0, 3}, 1, true, "feast3_snow"},
    {"past the last world", true, {0, 3}, 5, true, "feast3_snow"},
    {"holiday without a variant", true, {0, 3}, 1, false, "snow"},
    {"another holiday", true, {2}, 0, true, "snow"},
    {"no worlds", true, {}, 0, true, "snow"},
};

} // namespace

TEST_F(ParticleManager, TheHolidayVariantIsPreferredAndThePlainNameIsTheFallback)
{
    for (const HolidayCase& c : kHolidayCases) {
        SCOPED_TRACE(c.label);
        // Each row needs its own manager because the variant may or may not be in the table. The
        // free emitter of the previous row has gone with its scope by now.
        particles.reset();
        table(std::string("<p name=\"snow\" filename=\"fx/stream.spark\"/>") +
              (c.variantDefined ? "<p name=\"feast3_snow\" filename=\"fx/burst.spark\"/>" : ""));
        folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
        particles = std::make_unique<cExplodingManager>();
        cWorld::m_holidayWorlds = c.holidays;
        state.m_lastWorld = c.world;
        cApp::m_gameState = c.withState ? &state : nullptr;

        cEmitter* managed = particles->spawn("snow", nullptr);
        std::unique_ptr<cEmitter> free(particles->createEmitter("snow", nullptr));
        ASSERT_TRUE(managed && free);
        EXPECT_EQ(managed->m_name, c.expected);
        EXPECT_EQ(free->m_name, c.expected);
        // The name alone could be right while the wrong file plays. The plain definition uses the
        // stream and the variant the burst, so the effect's own name tells them apart.
        EXPECT_STREQ(free->getEffect()->GetName(), std::string(c.expected) == "snow" ? "stream" : "burst");
        cApp::m_gameState = nullptr;
    }
}

// An emitter has to remember the definition it was made from. Looking "snow" up again when it is
// destroyed would lead to the definition of the world that is current then, and lower the wrong
// count.
TEST_F(ParticleManager, AHolidayChangeLowersTheCountOfTheDefinitionAnEmitterCameFrom)
{
    particles.reset();
    table("<p name=\"snow\" filename=\"fx/stream.spark\" roll_out=\"1\"/>"
          "<p name=\"feast3_snow\" filename=\"fx/burst.spark\" roll_out=\"1\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();
    cApp::m_gameState = &state;
    cWorld::m_holidayWorlds = {0, 3};
    const auto& all = particles->getDefinitions();
    const cExplodingManager::sParticle& plain = all.find("snow")->second;
    const cExplodingManager::sParticle& feast = all.find("feast3_snow")->second;

    // Both emitters are asked for as "snow"; only the world differs, so the first comes from the
    // plain definition and the second from the holiday one.
    state.m_lastWorld = 0;
    std::unique_ptr<cEmitter> plainSnow(particles->createEmitter("snow", nullptr));
    state.m_lastWorld = 1;
    std::unique_ptr<cEmitter> feastSnow(particles->createEmitter("snow", nullptr));
    ASSERT_TRUE(plainSnow && feastSnow);
    EXPECT_EQ(plain.count, 1);
    EXPECT_EQ(feast.count, 1);

    // Back on the plain world the holiday emitter still lowers its own count
    // and frees only its own file; the plain emitter keeps drawing.
    state.m_lastWorld = 0;
    feastSnow.reset();
    EXPECT_EQ(feast.count, 0);
    EXPECT_EQ(feast.file, nullptr);
    EXPECT_EQ(plain.count, 1);
    ASSERT_NE(plain.file, nullptr);
    // One second of updates brings the stream to about ten live particles. The manager advances
    // the free emitter too, and drawing it shows that its file survived the unloading of the
    // other.
    for (int i = 0; i < 10; ++i)
        particles->update(0.1f);
    drawParticles({plainSnow.get()});
    EXPECT_GT(plainSnow->getEffect()->GetNumParticles(), 0);
    // The same check the other way round: the plain emitter is destroyed while the holiday world
    // is current.
    state.m_lastWorld = 1;
    plainSnow.reset();
    EXPECT_EQ(plain.count, 0);
    EXPECT_EQ(plain.file, nullptr);
}

TEST_F(ParticleManager, OfTwoDefinitionsOfOneNameEitherIsPickedForEachRequest)
{
    particles.reset();
    table("<p name=\"pick\" filename=\"fx/burst.spark\"/><p name=\"pick\" filename=\"fx/big.spark\"/>"
          "<p name=\"one\" filename=\"fx/burst.spark\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();

    int byIndex[2] = {0, 0};
    // An even choice gives about 100 of each in 200 requests. Asking for more than 50 leaves a
    // wide margin for chance, yet fails if one definition is hardly ever picked.
    for (int i = 0; i < 200; ++i) {
        // The emitter dies at the end of each pass, so the 200 requests never pile up.
        std::unique_ptr<cEmitter> emitter(particles->createEmitter("pick", nullptr));
        ASSERT_NE(emitter, nullptr);
        ASSERT_TRUE(emitter->m_index == 0 || emitter->m_index == 1);
        ++byIndex[emitter->m_index];
        // The emitter plays the file of the definition it was counted for.
        EXPECT_STREQ(emitter->getEffect()->GetName(), emitter->m_index == 0 ? "burst" : "big");
        EXPECT_EQ(emitter->getDefinition()->index, emitter->m_index);
    }
    EXPECT_GT(byIndex[0], 50);
    EXPECT_GT(byIndex[1], 50);

    EXPECT_EQ(particles->findParticle("pick", 1)->filename, "fx/big.spark");
    EXPECT_EQ(particles->findParticle("pick", 0)->filename, "fx/burst.spark");
    // An index from 0 up names one definition exactly, and one past the last gives null instead of
    // falling back to another.
    EXPECT_EQ(particles->findParticle("pick", 2), nullptr);
    // An index of -1 leaves the choice open; with a single definition that is the same one as
    // index 0.
    EXPECT_EQ(particles->findParticle("one", 0), particles->findParticle("one", -1));
}

// ---- particle time --------------------------------------------------------------

namespace {

// One row of the time rule: the inputs of a single update and the effect time it should lead to.
struct TimeCase {
    const char* label;
    const char* name;     // stream: accelerated; steady: without acceleration; always: ignores the pause
    bool withState;
    bool speedUp;
    bool paused;
    float timeScale;
    float frameTime;
    float expected;       // effect time after one update
};

const TimeCase kTimeCases[] = {
    {"plain frame", "stream", true, false, false, 1.0f, 0.1f, 0.1f},
    {"no game state", "stream", false, true, true, 1.0f, 0.1f, 0.1f},
    {"speed-up x2", "stream", true, true, false, 1.0f, 0.1f, 0.2f},
    {"speed-up, without acceleration", "steady", true, true, false, 1.0f, 0.1f, 0.1f},
    {"paused", "stream", true, false, true, 1.0f, 0.1f, 0.0f},
    {"paused, speed-up", "stream", true, true, true, 1.0f, 0.1f, 0.0f},
    {"paused, ignores the pause", "always", true, false, true, 1.0f, 0.1f, 0.1f},
    {"paused, ignores the pause, speed-up", "always", true, true, true, 1.0f, 0.1f, 0.2f},
    {"time scale", "stream", true, false, false, 0.5f, 0.1f, 0.05f},
    {"speed-up and time scale", "stream", true, true, false, 0.25f, 0.2f, 0.1f},
    {"a one-second frame is clamped", "stream", true, false, false, 1.0f, 1.0f, 0.3f},
    {"the clamp comes after speed-up", "stream", true, true, false, 1.0f, 0.2f, 0.3f},
    {"a negative frame stands still", "stream", true, false, false, 1.0f, -0.5f, 0.0f},
};

} // namespace

TEST_F(ParticleManager, SpeedUpPauseTimeScaleAndTheClampMakeTheStep)
{
    // Without this factor the speed-up rows couldn't expect doubled times.
    state.m_speedUpFactor = 2;
    for (const TimeCase& c : kTimeCases) {
        SCOPED_TRACE(c.label);
        state.m_speedUp = c.speedUp;
        state.m_paused = c.paused;
        cApp::m_gameState = c.withState ? &state : nullptr;
        particleTimeScale = c.timeScale;
        // New emitters for every row start at time 0, so m_time after one update is the step
        // itself.
        cEmitter* managed = particles->spawn(c.name, nullptr);
        std::unique_ptr<cEmitter> free(particles->createEmitter(c.name, nullptr));
        ASSERT_TRUE(managed && free);
        particles->update(c.frameTime);
        EXPECT_NEAR(managed->m_time, c.expected, 1e-5);
        EXPECT_NEAR(free->m_time, c.expected, 1e-5) << "free emitters advance the same way";
        // Clears the managed emitter, which would otherwise stay for the next row; the free one
        // goes with its scope.
        particles->clear();
    }
}

TEST_F(ParticleManager, AZeroFrameChangesNothingAndPausedEffectsStillDraw)
{
    cEmitter* managed = particles->spawn("stream", nullptr);
    ASSERT_NE(managed, nullptr);
    const Engine::cVector2 centre(64, 64);
    managed->setPosition(&centre);
    for (int i = 0; i < 10; ++i)
        particles->update(0.1f);
    // "stream" loops without end and is the only emitter here, so the manager's total has to equal
    // the count of its effect.
    const int live = particles->getLiveParticles();
    EXPECT_GT(live, 5);
    EXPECT_EQ(live, managed->getEffect()->GetNumParticles());

    // A frame of 0 isn't the same as a paused one: here the live count must not change at all,
    // while the paused frame below reaches the effect as a step of 0 and may still drop dead
    // particles.
    particles->update(0.0f);
    EXPECT_NEAR(managed->m_time, 1.0f, 1e-4);
    EXPECT_EQ(particles->getLiveParticles(), live);

    state.m_paused = true;
    cApp::m_gameState = &state;
    particles->update(0.5f);
    EXPECT_NEAR(managed->m_time, 1.0f, 1e-4);
    // The step of 0 only lets particles that had already died go.
    const int frozen = managed->getEffect()->GetNumParticles();
    EXPECT_GT(frozen, 0);
    EXPECT_LE(frozen, live);
    // After the first paused step has dropped the dead, a second one has nothing left to remove,
    // so the count must stay exactly the same.
    particles->update(0.5f);
    EXPECT_EQ(managed->getEffect()->GetNumParticles(), frozen) << "frozen, not cleared";
    drawParticles();
    // The particles are 4 units wide and lie on one spot, so about 16 of the 64 pixels are lit; 12
    // leaves room at the edges.
    EXPECT_GE(brightPixels(60, 60, 68, 68), 12) << "a paused effect is still drawn";
}

// ---- the loop and pause schedule ------------------------------------------------

namespace {

// One stretch in which the emitter was in state 0, as runsOf() sees it from outside.
struct sRun {
    float start;      // effect-clock seconds since creation
    // Stays -1 while the run is open; runsOf() sets it when the emitter leaves state 0 or dies.
    float end;
    int particles;    // most particles seen in the run
};

// Steps an emitter by dt until it dies or the time runs out; answers the
// runs it made and when it died (-1 alive).
std::vector<sRun> runsOf(cEmitter& emitter, float dt, float limit, float& died)
{
    // The emitter is updated directly, not through the manager, so dt reaches it without speed-up,
    // pause or clamp. Starts are noted before an update and ends after it, so each time is exact
    // only to about one step.
    std::vector<sRun> runs;
    died = -1.0f;
    bool running = false;
    float clock = 0;
    for (; clock < limit; clock += dt) {
        if (emitter.m_state == 0 && !running) {
            runs.push_back({clock, -1.0f, 0});
            running = true;
        }
        const bool alive = emitter.update(dt);
        // Sampled after every update, including the one that ends the run, because a burst lives
        // only half a second and is gone again before the run is over.
        if (running)
            runs.back().particles = std::max(runs.back().particles, emitter.getEffect()->GetNumParticles());
        if (emitter.m_state != 0 && running) {
            runs.back().end = clock + dt;
            running = false;
        }
        // An emitter can die without leaving state 0 first; the open run is then closed here, or
        // its end would stay -1.
        if (!alive) {
            if (running)
                runs.back().end = clock + dt;
            died = clock + dt;
            break;
        }
    }
    return runs;
}

} // namespace

TEST_F(ParticleManager, LoopThreePeriodTwoRunsThreeTimesWithTwoSecondPauses)
{
    particles.reset();
    table("<p name=\"thrice\" filename=\"fx/burst.spark\" loop=\"3\" period=\"2\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();
    std::unique_ptr<cEmitter> emitter(particles->createEmitter("thrice", nullptr));
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->m_loops, 3);
    // The emitter keeps the period as whole seconds.
    EXPECT_EQ(emitter->m_period, 2);

    float died = 0;
    const std::vector<sRun> runs = runsOf(*emitter, 0.05f, 30.0f, died);
    ASSERT_EQ(runs.size(), 3u);
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(runs[i].particles, 5) << "every run bursts again";
        // A run lasts at least a second; the burst's particles live half of it.
        EXPECT_NEAR(runs[i].end - runs[i].start, 1.0f, 0.11f);
        if (i > 0) {
            EXPECT_NEAR(runs[i].start - runs[i - 1].end, 2.0f, 0.11f);
        }
    }
    // Three runs of one second and two pauses of two make 7 seconds. There is no pause after the
    // last run; with one, the emitter would die at about 9.
    EXPECT_NEAR(died, 1 + 2 + 1 + 2 + 1, 0.3f) << "finished once the last run's particles are gone";
    EXPECT_FALSE(emitter->isAlive());
    // Each run uses up one loop, so the three from the table have been counted down to 0.
    EXPECT_EQ(emitter->m_loops, 0);
}

TEST_F(ParticleManager, LoopMinusOneNeverFinishesAndLoopZeroFinishesAfterOneRun)
{
    particles.reset();
    table("<p name=\"forever\" filename=\"fx/burst.spark\" loop=\"-1\" period=\"1\"/>"
          "<p name=\"once\" filename=\"fx/burst.spark\" loop=\"0\" period=\"5\"/>"
          "<p name=\"default\" filename=\"fx/burst.spark\" period=\"5\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();

    std::unique_ptr<cEmitter> forever(particles->createEmitter("forever", nullptr));
    ASSERT_NE(forever, nullptr);
    float died = 0;
    std::vector<sRun> runs = runsOf(*forever, 0.1f, 60.0f, died);
    EXPECT_EQ(died, -1.0f);
    // A cycle takes about 2 seconds, so 60 seconds hold about 30 runs. 25 leaves room for the time
    // each change of state loses to the 0.1 steps.
    EXPECT_GE(runs.size(), 25u) << "a run of about 1 s, a pause of 1 s";
    // Endless loops aren't counted down: the value stays at -1, however many runs have passed.
    EXPECT_EQ(forever->m_loops, -1);

    // loop="0" and the default of 1 behave alike: one run and then the end. The period of 5 isn't
    // waited out, as the emitter dies at about 1 second and not at 6.
    for (const char* name : {"once", "default"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<cEmitter> emitter(particles->createEmitter(name, nullptr));
        ASSERT_NE(emitter, nullptr);
        runs = runsOf(*emitter, 0.1f, 60.0f, died);
        ASSERT_EQ(runs.size(), 1u);
        EXPECT_NEAR(died, 1.0f, 0.11f);
    }

    // A finished managed emitter is deleted by the next update.
    cEmitter* managed = particles->spawn("once", nullptr);
    ASSERT_NE(managed, nullptr);
    const cExplodingManager::sParticle& once = particles->getDefinitions().find("once")->second;
    EXPECT_EQ(once.count, 1);
    // A run lasts about 10 of these updates; the limit of 15 ends the loop even if the emitter
    // never finishes. Afterwards managed points to a deleted object, so only the manager and the
    // definition are read.
    for (int i = 0; i < 15 && particles->getEmitterCount() > 0; ++i)
        particles->update(0.1f);
    EXPECT_EQ(particles->getEmitterCount(), 0u);
    EXPECT_EQ(once.count, 0);
}

TEST_F(ParticleManager, ARandomScheduleStartsWithAPauseBelowThePeriod)
{
    particles.reset();
    // 4.9 is cut to 4 whole seconds, and the first pause is a whole number below that: 0, 1, 2 or
    // 3. The values are whole, so the set can compare floats exactly.
    table("<p name=\"dice\" filename=\"fx/burst.spark\" loop=\"-1\" period=\"4.9\" random=\"1\"/>"
          "<p name=\"short\" filename=\"fx/burst.spark\" loop=\"-1\" period=\"0.5\" random=\"1\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();
    std::set<float> pauses;
    // With four possible values, a hundred draws leave next to no chance that one of them never
    // turns up.
    for (int i = 0; i < 100; ++i) {
        std::unique_ptr<cEmitter> emitter(particles->createEmitter("dice", nullptr));
        ASSERT_NE(emitter, nullptr);
        // State 1 is the pause: a random schedule begins there, where other definitions begin
        // running in state 0.
        EXPECT_EQ(emitter->m_state, 1);
        EXPECT_EQ(emitter->m_period, 4) << "whole seconds";
        pauses.insert(emitter->m_remaining);
    }
    EXPECT_EQ(pauses, (std::set<float>{0, 1, 2, 3}));
    // A period of 0.5 is cut to 0, so there is no smaller whole number to draw. The pause must
    // then be 0 and creating the emitter must still work.
    std::unique_ptr<cEmitter> brief(particles->createEmitter("short", nullptr));
    ASSERT_NE(brief, nullptr);
    EXPECT_EQ(brief->m_state, 1);
    EXPECT_EQ(brief->m_remaining, 0.0f);
    brief->update(0.01f);
    EXPECT_EQ(brief->m_state, 0) << "a pause of 0 ends at the first update";
}

TEST_F(ParticleManager, AStoppedEmitterLetsItsParticlesRunOutAndNeverRestarts)
{
    std::unique_ptr<cEmitter> emitter(particles->createEmitter("stream", nullptr));
    ASSERT_NE(emitter, nullptr);
    for (int i = 0; i < 10; ++i)
        emitter->update(0.1f);
    ASSERT_GT(emitter->getEffect()->GetNumParticles(), 5);
    // State 2 stops the births. The definition loops without end, so without this the stream would
    // carry on.
    emitter->m_state = 2;
    // One second is twice the life of a particle, so all those born before the stop are gone by
    // the end.
    for (int i = 0; i < 10; ++i)
        emitter->update(0.1f);
    EXPECT_EQ(emitter->getEffect()->GetNumParticles(), 0) << "no births while stopped";
    EXPECT_EQ(emitter->m_state, 2);
    emitter->reset();
    EXPECT_EQ(emitter->m_state, 0);
    EXPECT_EQ(emitter->m_time, 0.0f);
    // At 20 births a second, 0.2 seconds give about four particles, enough to show that the births
    // have started again.
    emitter->update(0.2f);
    EXPECT_GT(emitter->getEffect()->GetNumParticles(), 0) << "an owner's reset runs it again";
}

// ---- roll-out -------------------------------------------------------------------

TEST_F(ParticleManager, RollOutUnloadsWithTheLastEmitterAndTheNextRequestLoadsAgain)
{
    particles.reset();
    // Both definitions name the same file but load and count it separately, so unloading one must
    // leave the other's copy alone.
    table("<p name=\"roll\" filename=\"fx/burst.spark\" loop=\"0\" roll_out=\"1\"/>"
          "<p name=\"keep\" filename=\"fx/burst.spark\" loop=\"0\"/>");
    folders.writeDocumentsFile("particles/particles.xml", m_files["particles/particles.xml"]);
    particles = std::make_unique<cExplodingManager>();
    const cExplodingManager::sParticle& roll = particles->getDefinitions().find("roll")->second;
    const cExplodingManager::sParticle& keep = particles->getDefinitions().find("keep")->second;

    cEmitter* managed = particles->spawn("roll", nullptr);
    std::unique_ptr<cEmitter> free(particles->createEmitter("roll", nullptr));
    ASSERT_TRUE(managed && free);
    ASSERT_NE(particles->spawn("keep", nullptr), nullptr);
    EXPECT_EQ(roll.count, 2);
    free.reset();
    // The count has gone from 2 to 1, not to 0: unloading now would take the effect's data away
    // from the managed emitter.
    EXPECT_NE(roll.file, nullptr) << "an emitter still plays it";

    // The managed emitter finishes and goes with an update.
    for (int i = 0; i < 15 && particles->getEmitterCount() > 0; ++i)
        particles->update(0.1f);
    EXPECT_EQ(particles->getEmitterCount(), 0u);
    EXPECT_EQ(roll.count, 0);
    EXPECT_EQ(roll.file, nullptr);
    EXPECT_NE(keep.file, nullptr);

    // Loaded again, and it plays.
    cEmitter* again = particles->spawn("roll", nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(roll.file, nullptr);
    const Engine::cVector2 centre(64, 64);
    again->setPosition(&centre);
    // One step is enough, since a burst bears all its particles at once.
    particles->update(0.1f);
    drawParticles();
    // The burst covers an 8 x 8 area, which is all 64 pixels looked at here; more than 40 allows
    // for losses at the edges.
    EXPECT_GT(brightPixels(60, 60, 68, 68), 40);
}

TEST_F(ParticleManager, ReloadedTexturesStillDraw)
{
    // The frame is red: without its texture a particle would draw white.
    cEmitter* managed = particles->spawn("red", nullptr);
    ASSERT_NE(managed, nullptr);
    const Engine::cVector2 centre(64, 64);
    managed->setPosition(&centre);
    for (int i = 0; i < 5; ++i)
        particles->update(0.1f);
    drawParticles();
    // Makes sure the texture works before the reload; otherwise a failure below could not be
    // blamed on reloading.
    ASSERT_EQ(pixel(64, 64), kRed);
    // The second pass reloads textures that have themselves been made by a reload.
    for (int i = 0; i < 2; ++i) {
        particles->reloadTextures();
        drawParticles();
        EXPECT_EQ(pixel(64, 64), kRed);
        // The particles reach from 62 to 66, so this point just below them stays black unless they
        // have grown or moved.
        EXPECT_EQ(pixel(64, 68), kBlack);
    }
}

// ---- lifetime of the manager ----------------------------------------------------

TEST_F(ParticleManager, TheManagerRegistersItsBatchAndStripsFreeEmittersWhenItGoes)
{
    EXPECT_EQ(gfxRenderer::getInstance()->getParticleBatch(), particles.get());
    cEmitter* managed = particles->spawn("burst", nullptr);
    std::unique_ptr<cEmitter> free(particles->createEmitter("stream", nullptr));
    std::unique_ptr<cEmitter> unregistered(particles->createEmitter("burst", nullptr));
    ASSERT_TRUE(managed && free && unregistered);
    // This only ends the updates by the manager. The emitter is still tied to its definition, so
    // it stays counted, and the manager still detaches it at the end.
    particles->unregisterFreeEmitter(unregistered.get());
    EXPECT_EQ(particles->getFreeEmitterCount(), 1u);
    particles->update(0.1f);
    EXPECT_NEAR(free->m_time, 0.1f, 1e-5);
    EXPECT_EQ(unregistered->m_time, 0.0f) << "no longer advanced";
    // The two are the managed emitter and the unregistered one; "stream" keeps its own count.
    EXPECT_EQ(particles->getDefinitions().find("burst")->second.count, 2) << "but still counted";

    log.clear();
    // The manager is destroyed before its free emitters, the reverse of the usual order. It
    // deletes its managed emitter and takes effect, manager and definition away from the others,
    // which would otherwise point into freed memory.
    particles.reset();
    EXPECT_EQ(gfxRenderer::getInstance()->getParticleBatch(), nullptr);
    EXPECT_TRUE(log.contains("~cExplodingManager() 6")) << log.text();
    EXPECT_TRUE(log.contains("Deleting burst"));
    EXPECT_TRUE(log.contains("Deleting stream"));
    EXPECT_FALSE(log.contains("Deleting steady")) << "never loaded";
    // The owners' emitters outlive the manager without their effects.
    for (cEmitter* emitter : {free.get(), unregistered.get()}) {
        EXPECT_EQ(emitter->getEffect(), nullptr);
        EXPECT_EQ(emitter->getManager(), nullptr);
        EXPECT_EQ(emitter->getDefinition(), nullptr);
        // None of these calls may assume an effect or a manager, because an owner can't tell that
        // the manager has gone. They must simply do nothing to the screen or the effect.
        emitter->update(0.1f);
        emitter->draw(-1);
        emitter->setEmissionAngle(1.0f);
        emitter->setLocalPosition(Engine::cVector2(1, 1));
    }
    // The destructors normally lower a count and leave the manager's list; here both pointers are
    // null, and that work has to be skipped.
    free.reset();
    unregistered.reset();
}

// ---- drawing --------------------------------------------------------------------

TEST_F(ParticleManager, EmittersDrawWhereTheyAreMovedAndTheFrameEndDrawsTheBatch)
{
    const Engine::cVector2 left(24, 40);
    cEmitter* managed = particles->spawn("burst", &left);
    std::unique_ptr<cEmitter> free(particles->createEmitter("burst", nullptr));
    std::unique_ptr<cEmitter> hidden(particles->createEmitter("burst", nullptr));
    ASSERT_TRUE(managed && free && hidden);
    // Placed at (0, 0) and moved by its local matrix, then by the table's offset.
    free->setPosition(nullptr);
    // With the emitter itself at the origin, the local matrix alone decides the place: (96, 88)
    // plus the offset (2, 3) puts the centre at (98, 91).
    free->setLocalPosition(Engine::cVector2(96, 88));
    const Engine::cVector2 elsewhere(24, 100);
    hidden->setPosition(&elsewhere);
    // One update gives all three emitters their particles, including the hidden one, so a black
    // spot there means it wasn't drawn, not that it was empty.
    particles->update(0.1f);

    // Nothing but particles is drawn: the end of the frame sends the batch.
    drawParticles({free.get()});
    EXPECT_EQ(pixel(24 + 2, 40 + 3), kWhite);
    EXPECT_EQ(pixel(96 + 2, 88 + 3), kWhite);
    EXPECT_EQ(pixel(24 + 2, 100 + 3), kBlack) << "a free emitter is drawn by its owner only";
    EXPECT_EQ(pixel(64, 64), kBlack);

    // A budget of 0 draws nothing.
    drawFrame([&] { managed->draw(0); });
    EXPECT_EQ(pixel(24 + 2, 40 + 3), kBlack);
    // A quarter turn takes the offset (2, 3) to (-3, 2); the translation stays.
    free->setRotation(3.14159265f / 2);
    drawParticles({free.get()});
    // The offset turns but the translation doesn't: x = 96 - 3 = 93 and y = 88 + 2 = 90.
    EXPECT_EQ(pixel(96 - 3, 88 + 2), kWhite);
    // This point was white before the turn, when the square reached from 94 to 102 across. It now
    // ends at 97, so black shows that the particles moved and weren't merely drawn a second time.
    EXPECT_EQ(pixel(96 + 4, 88 + 5), kBlack);
    // The matrix is stored row by row: the turn is in elements 0, 1, 4 and 5, and the translation
    // in 3 and 7.
    const float* m = free->getLocalMatrix();
    EXPECT_NEAR(m[0], 0.0f, 1e-6);
    EXPECT_NEAR(m[1], -1.0f, 1e-6);
    EXPECT_NEAR(m[4], 1.0f, 1e-6);
    EXPECT_FLOAT_EQ(m[3], 96.0f);
    EXPECT_FLOAT_EQ(m[7], 88.0f);
}

TEST_F(ParticleManager, ParticlesAndSpritesKeepTheirOrder)
{
    const Engine::cVector2 centre(64, 64);
    cEmitter* managed = particles->spawn("big", &centre);
    ASSERT_NE(managed, nullptr);
    particles->update(0.1f);
    // The particles (16 units wide, 56..72) are drawn over the red sprite and
    // under the green one (64..80).
    gfxSprite& under = sprite("<s texture=\"tex/red.raw\" rect=\"0,0,16,16\" position=\"48,48\"/>");
    gfxSprite& over = sprite("<s texture=\"tex/green.raw\" rect=\"0,0,16,16\" position=\"66,66\"/>");
    // Particles are collected in a batch, so the order of these calls holds on screen only if the
    // batch is sent before the next sprite is drawn. If it waited for the end of the frame, the
    // particles would cover the green sprite.
    drawFrame([&] {
        under.draw();
        particles->draw();
        over.draw();
    });
    EXPECT_EQ(pixel(52, 52), kRed);
    // The red sprite and the particles overlap here and the particles win; at (70, 70) they
    // overlap the green sprite and lose. The other two points are outside the particles and show
    // that both sprites were drawn at all.
    EXPECT_EQ(pixel(60, 60), kWhite);
    EXPECT_EQ(pixel(70, 70), kGreen);
    EXPECT_EQ(pixel(76, 76), kGreen);
}

// ---- the game's own effects ---------------------------------------------------------

namespace {

// The same fixture over the game's own particle folder. The base constructor has already filled
// m_files with the small test effects, so they are cleared first; the folder's own table then
// keeps SetUp from putting in the default one.
class GameEffects : public ParticleManager {
protected:
    GameEffects()
    {
        // The kit's generator starts from the clock: a fixed seed plays the same particles every run.
        Engine::GetRandom().Seed(20131);
        // The size has to be set in the constructor, before SetUp prepares the frame. Positions in
        // the tests below are chosen for 256 x 192, with (128, 96) as the centre.
        m_width = 256;
        m_height = 192;
        m_files.clear();
        // The pack's particle folder as it is in the source tree.
        const std::string folder = std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/particles";
        // If the folder can't be opened, m_files stays empty and SetUp falls back to the default
        // table, which has none of the names the tests below ask for.
        if (DIR* dir = opendir(folder.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string name = entry->d_name;
                if (name != "." && name != "..")
                    m_files["particles/" + name] = readSource("data/pack/particles/" + name);
            }
            closedir(dir);
        }
    }
};

} // namespace

TEST_F(GameEffects, EveryEffectOfTheTableLoadsAndPlays)
{
    const auto& all = particles->getDefinitions();
    const char* const expected[] = {"explosion", "smoke", "fire", "sparkle", "snow", "feast3_snow"};
    // These names must be there exactly once. The table may hold more, and the loop below plays
    // those as well.
    for (const char* name : expected)
        EXPECT_EQ(all.count(name), 1u) << name;
    log.clear();
    const Engine::cVector2 centre(128, 96);
    for (const auto& entry : all) {
        SCOPED_TRACE(entry.first);
        // Each effect plays the same particles whatever the table holds before it.
        Engine::GetRandom().Seed(20131);
        // No game state is installed, so "snow" isn't swapped for its holiday variant and each
        // entry plays its own definition.
        std::unique_ptr<cEmitter> emitter(particles->createEmitter(entry.first.c_str(), &centre));
        ASSERT_NE(emitter, nullptr) << log.text();
        for (int i = 0; i < 10; ++i)
            emitter->update(0.1f);
        EXPECT_GT(emitter->getEffect()->GetNumParticles(), 0);
        drawFrame([&] { emitter->draw(-1); });
        savePng("_" + entry.first);
        // The threshold is well below the default of 150, so that faint effects such as thin smoke
        // still count as visible.
        EXPECT_GT(brightPixels(0, 0, m_width, m_height, 30), 0) << "something shows";
    }
    EXPECT_FALSE(log.contains("can't be loaded")) << log.text();
}

TEST_F(GameEffects, ExplosionFrames)
{
    const Engine::cVector2 centre(128, 96);
    cEmitter* blast = particles->spawn("explosion", &centre);
    ASSERT_NE(blast, nullptr);
    // The time runs on from one picture to the next: one step up to 0.05, four more up to 0.25,
    // seven up to 0.6 and twelve up to 1.2.
    const float times[] = {0.05f, 0.25f, 0.6f, 1.2f};
    float now = 0;
    int previous = -1;
    for (float t : times) {
        // Adding 0.05 again and again leaves small rounding errors. Without the margin, a sum just
        // under t would cause one step too many.
        for (; now < t - 1e-4f; now += 0.05f)
            particles->update(0.05f);
        drawParticles();
        savePng("_" + std::to_string(int(t * 100)) + "cs");
        // A square of 128 x 128 pixels with the explosion's point in its middle.
        const int bright = brightPixels(64, 32, 192, 160);
        SCOPED_TRACE(t);
        if (t < 1.0f) {
            EXPECT_GT(bright, 40) << "the blast is visible around its point";
        }
        // The blast may still grow between 0.05 and 0.25, so only the later pictures have to be
        // darker than the one before. At 1.2 it may have vanished altogether, which is why the
        // visibility check stops before 1.
        if (previous >= 0 && t > 0.5f) {
            EXPECT_LT(bright, previous) << "and fades";
        }
        previous = bright;
        if (t < 0.1f) {
            // The strip ends 48 pixels above the explosion's point, so nothing may have flown that
            // far after a single step.
            EXPECT_EQ(brightPixels(0, 0, 256, 48), 0) << "it starts at its point";
        }
    }
}

TEST_F(GameEffects, SnowfallFrames)
{
    // The definition's own position: above the screen's top edge.
    cEmitter* snow = particles->spawn("snow", nullptr);
    ASSERT_NE(snow, nullptr);
    const float times[] = {1.0f, 3.0f, 6.0f};
    float now = 0;
    for (float t : times) {
        // The margin keeps rounding in the sum of 0.1 steps from adding an extra update, as in the
        // explosion test.
        for (; now < t - 1e-4f; now += 0.1f)
            particles->update(0.1f);
        drawParticles();
        savePng("_" + std::to_string(int(t)) + "s");
    }
    // After six seconds flakes fill the screen from top to bottom.
    EXPECT_GT(brightPixels(0, 0, 256, 64), 30);
    EXPECT_GT(brightPixels(0, 128, 256, 192), 10);
    EXPECT_TRUE(snow->isAlive());
}
