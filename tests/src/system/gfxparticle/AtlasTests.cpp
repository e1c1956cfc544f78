// Particle atlases on real GL and real files: the name hash, frames found
// by name, the texture made from the file's pixels, the loader's cache and
// reference counts, and damaged files refused.
#include "AtlasBytes.h"
#include "ParticleDeviceFixture.h"

#include "system/gfxparticle/SparkBitmapsFileLoader.h"

#include "support/LogCapture.h"

#include <cstdio>

using namespace atlastest;
using namespace particletest;
using namespace spritetest;

namespace {

// 64 x 32 pixels, left half red, right half green; "fire" has 2 frames,
// "smoke" 1, "spark" 3.
std::string goodAtlas()
{
    // Frames form one flat table and a shape owns a run of it: "fire" takes entries 0 and 1,
    // "smoke" entry 2, "spark" entries 3 to 5.
    const std::vector<sFrame> frames = {
        {0.0f, 0.0f, 0.5f, 1.0f},     // fire 0
        {0.5f, 0.0f, 1.0f, 1.0f},     // fire 1
        {0.0f, 0.25f, 0.25f, 1.0f},   // smoke 0
        {0.1f, 0.1f, 0.2f, 0.2f},     // spark 0..2
        {0.2f, 0.2f, 0.3f, 0.3f},
        {0.3f, 0.3f, 0.9f, 0.4f},
    };
    return header(shapesOf({{"fire", 2}, {"smoke", 1}, {"spark", 3}}), frames, 64, 32) +
           pixels(64, 32, [](uint32_t x, uint32_t) {
               return x < 32 ? std::vector<uint8_t>{255, 0, 0, 255} : std::vector<uint8_t>{0, 255, 0, 255};
           });
}

} // namespace

class AtlasTest : public ParticleDeviceFixture {
protected:
    void SetUp() override
    {
        m_files["particles/good.atlas"] = goodAtlas();
        // The smallest atlas that still loads: no shapes, no frames, and one pixel of four bytes.
        m_files["particles/other.atlas"] = header({}, {}, 1, 1) + std::string(4, '\x7F');
        ParticleDeviceFixture::SetUp();
        loader = std::make_unique<SparkBitmapsFileLoader>(&device);
    }
    void TearDown() override
    {
        // Same order as in SetUp, reversed: the loader works on device and must be gone before the
        // base class tears down.
        loader.reset();
        ParticleDeviceFixture::TearDown();
    }
    std::unique_ptr<SparkBitmapsFileLoader> loader;
};

TEST(AtlasNameHash, JenkinsOneAtATimeOverSignedBytes)
{
    struct sCase {
        const char* name;
        uint32_t hash;
    };
    // The empty name gives 0 because the closing shifts and adds leave a zero hash at zero. The
    // "\xFF" case pins the signedness, which would otherwise follow the platform's plain char and
    // make names with high bytes hash differently.
    const sCase cases[] = {
        {"", 0u},
        {"a", 0xCA2E9442u},
        {"The quick brown fox jumps over the lazy dog", 0x519E91F5u},
        {"\xFF", 0xAE65A494u},  // the byte taken as -1 (0xC7B20F1D as 255)
    };
    for (const sCase& c : cases)
        EXPECT_EQ(SparkBitmapsFile::hashName(c.name), c.hash) << c.name;
    // A null name is accepted and hashes like the empty one.
    EXPECT_EQ(SparkBitmapsFile::hashName(nullptr), 0u);
}

TEST_F(AtlasTest, FramesAreFoundByNameAndSizedInAtlasPixels)
{
    SparkParticles::ISparkBitmapsFile* atlas = loader->Load("particles/good.atlas", "fire");
    ASSERT_NE(atlas, nullptr);
    // The atlas is named by the path passed to Load, not by the shape asked for.
    EXPECT_STREQ(atlas->GetName(), "particles/good.atlas");
    auto* file = static_cast<SparkBitmapsFile*>(atlas);
    EXPECT_EQ(file->getWidth(), 64u);
    EXPECT_EQ(file->getHeight(), 32u);

    struct sCase {
        const char* name;
        int32_t frame;
        int32_t frames;
        sFrame rect;
        int32_t width, height;
    };
    // A size is the rectangle's extent times the atlas side: "smoke" is 0.25 * 64 = 16 wide and
    // 0.75 * 32 = 24 high.
    const sCase cases[] = {
        {"fire", 0, 2, {0.0f, 0.0f, 0.5f, 1.0f}, 32, 32},
        {"fire", 1, 2, {0.5f, 0.0f, 1.0f, 1.0f}, 32, 32},
        {"smoke", 0, 1, {0.0f, 0.25f, 0.25f, 1.0f}, 16, 24},
        {"spark", 2, 3, {0.3f, 0.3f, 0.9f, 0.4f}, 38, 3},  // 38.4 and 3.2 pixels, integer parts
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.frame);
        EXPECT_EQ(atlas->GetNumFrames(c.name), c.frames);
        // The outputs start at -1, a value that is not expected in any case, so an output left
        // unwritten fails.
        int32_t w = -1, h = -1;
        float uA = -1, vA = -1, uB = -1, vB = -1;
        // Frames have no textures of their own. Each lookup here returns the one atlas texture,
        // and only the coordinates tell the frames apart.
        EXPECT_EQ(atlas->GetFrame(c.name, c.frame, &w, &h, &uA, &vA, &uB, &vB), file->getTexture());
        EXPECT_FLOAT_EQ(uA, c.rect.uA);
        EXPECT_FLOAT_EQ(vA, c.rect.vA);
        EXPECT_FLOAT_EQ(uB, c.rect.uB);
        EXPECT_FLOAT_EQ(vB, c.rect.vB);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
    }
    ASSERT_NE(file->getTexture(), nullptr);

    // The texture holds the file's pixels: left half red, right half green.
    sg::IVertexBuffer2* quads = buffer({{0, 0, 128, 64, kWhite}});
    drawFrame([&] {
        device.SetTexture(0, file->getTexture());
        device.RenderQuads2(quads, 0, 1, 0);
    });
    // The quad doubles the atlas, so pixel 16 reads near texel 8 and pixel 112 near texel 56, both
    // far from the seam at texel 32 where filtering mixes the halves.
    EXPECT_EQ(pixel(16, 32), kRed);
    EXPECT_EQ(pixel(112, 32), kGreen);
    loader->Release(atlas);
}

TEST_F(AtlasTest, AMissLeavesTheOutputsUntouched)
{
    SparkParticles::ISparkBitmapsFile* atlas = loader->Load("particles/good.atlas", "fire");
    SparkParticles::ISparkBitmapsFile* empty = loader->Load("particles/other.atlas", "x");
    ASSERT_TRUE(atlas && empty);
    struct sCase {
        SparkParticles::ISparkBitmapsFile* atlas;
        const char* name;
        int32_t frame;
    };
    // Frame 2 of "fire" is one past its count but would hit the entry of "smoke" in the flat
    // table, so the index has to be checked against the shape. 0x7FFFFFFF would overflow a signed
    // 32-bit sum once the shape's first entry is added. "Fire" shows that case matters.
    const sCase cases[] = {
        {atlas, "water", 0}, {atlas, "Fire", 0}, {atlas, "fire", 2}, {atlas, "fire", -1},
        {atlas, "smoke", 0x7FFFFFFF}, {atlas, nullptr, 0}, {empty, "fire", 0},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.name ? c.name : "(null)") << " " << c.frame);
        // Six different start values, so that a write to any output shows, even one that lands in
        // the wrong variable.
        int32_t w = -7, h = -8;
        float uA = -1, vA = -2, uB = -3, vB = -4;
        EXPECT_EQ(c.atlas->GetFrame(c.name, c.frame, &w, &h, &uA, &vA, &uB, &vB), nullptr);
        EXPECT_EQ(w, -7);
        EXPECT_EQ(h, -8);
        EXPECT_EQ(uA, -1);
        EXPECT_EQ(vA, -2);
        EXPECT_EQ(uB, -3);
        EXPECT_EQ(vB, -4);
    }
    // An unknown or null name counts as having no frames, so a caller that loops over the count
    // does nothing.
    EXPECT_EQ(atlas->GetNumFrames("water"), 0);
    EXPECT_EQ(atlas->GetNumFrames(nullptr), 0);
    EXPECT_EQ(empty->GetNumFrames("fire"), 0);
    loader->Release(atlas);
    loader->Release(empty);
}

// The second Load must not read: the file is gone from the disk by then.
// After the last Release the atlas is gone too, and a Load reads again.
TEST_F(AtlasTest, TheLoaderReadsOnceAndDeletesOnTheLastRelease)
{
    // The capture has to be in place before the Release calls whose message is looked for below.
    LogCapture log;
    SparkParticles::ISparkBitmapsFile* first = loader->Load("particles/good.atlas", "fire");
    ASSERT_NE(first, nullptr);
    // An ASSERT, because with the file still on disk a second read would succeed and the test
    // would prove nothing.
    ASSERT_EQ(std::remove((folders.documents() + "/particles/good.atlas").c_str()), 0);
    // Another shape name with the same path must give the same atlas: the cache goes by path
    // alone.
    SparkParticles::ISparkBitmapsFile* second = loader->Load("particles/good.atlas", "smoke");
    EXPECT_EQ(second, first);
    EXPECT_EQ(static_cast<SparkBitmapsFile*>(first)->getRefCount(), 2);
    SparkParticles::ISparkBitmapsFile* other = loader->Load("particles/other.atlas", "x");
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, first);
    // This counts atlases, not Load calls: three loads have left two.
    EXPECT_EQ(loader->getLoadedCount(), 2u);

    // Atlases the loader does not hold are left alone.
    SparkBitmapsFile stranger("particles/good.atlas", nullptr, 1);
    // The stranger bears the name of a held atlas and a count of 1, so the loader must compare the
    // object and not the name. Matching by name would lower the count of the real atlas, and
    // deleting the stranger would free an object on the stack.
    loader->Release(&stranger);
    loader->Release(nullptr);
    EXPECT_EQ(stranger.getRefCount(), 1);
    EXPECT_EQ(static_cast<SparkBitmapsFile*>(first)->getRefCount(), 2);
    EXPECT_TRUE(log.contains("released but not held")) << log.text();

    loader->Release(first);
    // One reference is left, so the atlas stays loaded and the read through first on the next line
    // is still valid.
    EXPECT_EQ(loader->getLoadedCount(), 2u);
    EXPECT_EQ(static_cast<SparkBitmapsFile*>(first)->getRefCount(), 1);
    // first and second are the same object; this drops its last reference, and neither pointer may
    // be used after it.
    loader->Release(second);
    EXPECT_EQ(loader->getLoadedCount(), 1u);
    // The cache entry is gone and so is the file, so Load has to try the disk and fails.
    EXPECT_EQ(loader->Load("particles/good.atlas", "fire"), nullptr);
    loader->Release(other);
    EXPECT_EQ(loader->getLoadedCount(), 0u);
}

// Writes each damaged file before the loader exists. The list is built twice, in SetUp and in the
// test, and a file is matched to its case by position, so cases() must return the same order each
// time.
class DamagedAtlasTest : public AtlasTest {
protected:
    struct sCase {
        const char* what;
        std::string bytes;
    };
    static std::vector<sCase> cases()
    {
        const std::vector<sFrame> two = {{0, 0, 1, 1}, {0, 0, 1, 1}};
        const std::string px = std::string(4, '\x01');
        const auto sorted = shapesOf({{"a", 1}, {"b", 1}});
        // Reversing the two sorted records breaks the hash order while their frame ranges stay
        // valid, so the order alone is at fault.
        std::vector<sShape> unsorted(sorted.rbegin(), sorted.rend());
        // Promises three shapes and then ends.
        std::string shapeCountOnly;
        put32(shapeCountOnly, 3);
        std::string hugeShapeCount;
        // 0x20000000 * 12 is 0x180000000, which cut to 32 bits leaves 0x80000000, a negative
        // number if taken as signed.
        put32(hugeShapeCount, 0x20000000u);  // x 12 passes 32 bits
        hugeShapeCount += std::string(64, '\0');
        // The first four bytes of an empty atlas are its shape count of zero, so the number added
        // next is read as the frame count.
        std::string hugeFrameCount = header({}, {}, 1, 1).substr(0, 4);
        // 0x10000000 * 16 is exactly 2^32. In 32 bits that is 0, and a size check done there would
        // find that no data is needed.
        put32(hugeFrameCount, 0x10000000u);  // x 16 passes 32 bits
        hugeFrameCount += std::string(64, '\0');
        // Shape records hold hash, first frame and frame count. Frames 1 + 2 end at 3 in a table
        // of two; 0xFFFFFFFF + 2 wraps to 1 and would look valid. 0x8000 * 0x8000 * 4 wraps to 0
        // bytes. The file with a side past the largest carries all its pixels, so the side is what
        // fails.
        return {
            {"an empty file", ""},
            {"shape records missing", shapeCountOnly},
            {"a shape count past the data", hugeShapeCount},
            {"a frame count past the data", hugeFrameCount},
            {"no size", header({}, {}, 1, 1).substr(0, 12)},
            {"a shape past the frame table", header({{1, 1, 2}}, two, 1, 1) + px},
            {"a shape whose frame range wraps 32 bits", header({{1, 0xFFFFFFFFu, 2}}, two, 1, 1) + px},
            {"shapes out of hash order", header(unsorted, two, 1, 1) + px},
            {"no width", header({}, {}, 0, 1)},
            {"no height", header({}, {}, 1, 0)},
            {"a side past the largest", header({}, {}, SparkBitmapsFile::kMaxSide + 1, 1) +
                                            std::string(4 * (SparkBitmapsFile::kMaxSide + 1), '\0')},
            {"sides whose byte count wraps 32 bits", header({}, {}, 0x8000, 0x8000) + px},
            {"pixels one byte short", header({}, {}, 2, 2) + std::string(15, '\x01')},
        };
    }
    void SetUp() override
    {
        // The number in the file name is the case's position, counted the same way in the test.
        int i = 0;
        for (const sCase& c : cases())
            m_files["bad/" + std::to_string(i++) + ".atlas"] = c.bytes;
        AtlasTest::SetUp();
    }
};

TEST_F(DamagedAtlasTest, AreRefusedWithALogLine)
{
    int i = 0;
    for (const sCase& c : cases()) {
        SCOPED_TRACE(c.what);
        // A fresh capture for each case, so that a line logged for an earlier file cannot satisfy
        // this one.
        LogCapture log;
        const std::string name = "bad/" + std::to_string(i++) + ".atlas";
        EXPECT_EQ(loader->Load(name.c_str(), "a"), nullptr);
        EXPECT_TRUE(log.contains("(EE) Particle atlas '" + name + "'")) << log.text();
    }
    LogCapture log;
    EXPECT_EQ(loader->Load("particles/missing.atlas", "a"), nullptr);
    EXPECT_TRUE(log.contains("'particles/missing.atlas' cannot be opened")) << log.text();
    EXPECT_EQ(loader->Load(nullptr, "a"), nullptr);
    // Failed loads leave nothing in the cache.
    EXPECT_EQ(loader->getLoadedCount(), 0u);

    // The same bytes with one more pixel byte read well: the cases fail on what they break.
    SparkBitmapsFile atlas("direct", &device);
    // 16 bytes of counts and sizes plus 16 of pixels; the refused case above has 15.
    const std::string good = header({}, {}, 2, 2) + std::string(16, '\x01');
    // A file held in memory, so that read() can be called without the loader or the disk.
    struct sReader : SparkParticles::ISparkFileIO {
        std::string bytes;
        int32_t pos = 0;
        int32_t Read(void* b, int32_t n) override
        {
            // Gives as many bytes as are left: with 32 bytes and pos at 28, a request for 16
            // returns 4. The outer max turns a position past the end into 0 instead of a negative
            // length for memcpy.
            const int32_t k = std::max(0, std::min(n, int32_t(bytes.size()) - pos));
            std::memcpy(b, bytes.data() + pos, size_t(k));
            pos += k;
            return k;
        }
        int32_t Write(const void*, int32_t) override { return 0; }
        int32_t Seek(int32_t o, int32_t origin) override
        {
            // Origins count as in fseek: 0 from the start, 1 from the current position, 2 from the
            // end. Seek(0, 2) followed by Tell() therefore gives the size.
            pos = (origin == 2 ? int32_t(bytes.size()) : origin == 1 ? pos : 0) + o;
            return 0;
        }
        int32_t Tell() override { return pos; }
        bool Open(const char*) override { return true; }
        bool IsOpen() override { return true; }
    } reader;
    reader.bytes = good;
    EXPECT_TRUE(atlas.read(reader));
    // A true result must also mean that the texture was made, which is why the atlas was given the
    // device.
    EXPECT_NE(atlas.getTexture(), nullptr);
}
