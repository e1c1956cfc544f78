// The atlas tool's packer, read back by the game's loader: every frame is
// found by its shape's name with its own pixels, frames do not overlap, a
// border of edge pixels keeps filtering inside a frame, and what cannot be
// packed is refused.
#include "sparkatlas/SparkAtlasPacker.h"

#include "ParticleDeviceFixture.h"

#include "system/gfxparticle/SparkBitmapsFileLoader.h"

using namespace particletest;
using namespace spritetest;

namespace {

// An image whose pixel (x, y) is {seed, x, y, 255}.
sparkatlas::Image pattern(uint8_t seed, uint32_t width, uint32_t height)
{
    sparkatlas::Image image;
    image.width = width;
    image.height = height;
    // Rows are stored top to bottom with no padding, so pixel (x, y) starts at byte (y * width +
    // x) * 4, the formula the read-back test uses. The casts keep coordinates unique up to 256
    // pixels a side.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.rgba.insert(image.rgba.end(), {seed, uint8_t(x), uint8_t(y), 255});
    return image;
}

sparkatlas::Image solidImage(sRGBA c, uint32_t width, uint32_t height)
{
    sparkatlas::Image image;
    image.width = width;
    image.height = height;
    for (uint32_t i = 0; i < width * height; ++i)
        image.rgba.insert(image.rgba.end(), {c.r, c.g, c.b, c.a});
    return image;
}

// Four shapes with five frames in all; the layout check below counts on exactly these numbers.
// Each frame has its own first byte, so two swapped frames would show. "dot" is one solid colour
// because the filtering check compares against a single value.
const std::vector<sparkatlas::ShapeInput> kShapes = {
    {"dot", {solidImage(kRed, 3, 3)}},
    {"ring", {pattern(10, 5, 2), pattern(11, 2, 7)}},
    {"spark", {pattern(20, 4, 4)}},
    {"wide", {pattern(30, 40, 1)}},
};

// Puts a 32-bit number together from four bytes, lowest first, whatever the byte order of the
// host. The caller must keep at + 3 inside the vector.
uint32_t word(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

} // namespace

class AtlasPackerTest : public ParticleDeviceFixture {
protected:
    void SetUp() override
    {
        // The packed bytes go into m_files before the base SetUp runs, and the same bytes stay in
        // m_bytes so that the test can compare the page directly instead of through the texture.
        m_bytes = sparkatlas::packAtlas(kShapes);
        m_files["particles/packed.atlas"] = std::string(m_bytes.begin(), m_bytes.end());
        ParticleDeviceFixture::SetUp();
        loader = std::make_unique<SparkBitmapsFileLoader>(&device);
    }
    void TearDown() override
    {
        // The loader was given the address of device, so it goes before the base TearDown takes
        // the rest down.
        loader.reset();
        ParticleDeviceFixture::TearDown();
    }
    std::vector<uint8_t> m_bytes;
    std::unique_ptr<SparkBitmapsFileLoader> loader;
};

TEST_F(AtlasPackerTest, EveryFrameComesBackWithItsOwnPixels)
{
    SparkParticles::ISparkBitmapsFile* atlas = loader->Load("particles/packed.atlas", "dot");
    ASSERT_NE(atlas, nullptr);
    const auto* file = static_cast<SparkBitmapsFile*>(atlas);
    const uint32_t W = file->getWidth(), H = file->getHeight();
    // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47 is 32.
    EXPECT_EQ(W & (W - 1), 0u);
    EXPECT_EQ(H & (H - 1), 0u);
    // The page is the tail of the file, four bytes for each pixel, so its start is found by
    // counting back from the end.
    const uint8_t* page = m_bytes.data() + m_bytes.size() - size_t(W) * H * 4;
    // What precedes the pixels, less 8 bytes for width and height, must be two 4-byte counts, four
    // 12-byte shape records and five 16-byte frames: 8 + 48 + 80 = 136 bytes.
    ASSERT_EQ(m_bytes.size() - size_t(W) * H * 4 - 8, 8 + 12 * 4 + 16 * 5u);
    EXPECT_EQ(word(m_bytes, m_bytes.size() - size_t(W) * H * 4 - 8), W);

    // A frame's place on the page in pixels; x1 and y1 are the first column and row past it.
    struct sRect {
        uint32_t x0, y0, x1, y1;
    };
    std::vector<sRect> rects;
    for (const auto& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        ASSERT_EQ(atlas->GetNumFrames(shape.name.c_str()), int32_t(shape.frames.size()));
        for (size_t f = 0; f < shape.frames.size(); ++f) {
            const sparkatlas::Image& image = shape.frames[f];
            int32_t w = 0, h = 0;
            float uA, vA, uB, vB;
            ASSERT_NE(atlas->GetFrame(shape.name.c_str(), int32_t(f), &w, &h, &uA, &vA, &uB, &vB), nullptr);
            EXPECT_EQ(w, int32_t(image.width));
            EXPECT_EQ(h, int32_t(image.height));
            // The casts cut off fractions. Multiplying a float by a power of two is exact, so a
            // coordinate stored as 1/64 comes back as 1 on a 64-pixel side.
            const sRect r{uint32_t(uA * W), uint32_t(vA * H), uint32_t(uB * W), uint32_t(vB * H)};
            ASSERT_LE(r.x1, W);
            ASSERT_LE(r.y1, H);
            // One free column and row must lie before the frame, because the loop below starts at
            // -1. These are ASSERTs since the page is read through these numbers.
            ASSERT_GE(r.x0, 1u);
            ASSERT_GE(r.y0, 1u);
            rects.push_back(r);
            // The frame's pixels, and a border that repeats its edges.
            for (int32_t y = -1; y <= int32_t(image.height); ++y)
                for (int32_t x = -1; x <= int32_t(image.width); ++x) {
                    // Clamping sends a border position to the nearest edge pixel: in a frame 3
                    // wide, x = -1 reads column 0 and x = 3 reads column 2.
                    const uint32_t sx = uint32_t(std::clamp<int32_t>(x, 0, int32_t(image.width) - 1));
                    const uint32_t sy = uint32_t(std::clamp<int32_t>(y, 0, int32_t(image.height) - 1));
                    // The sum is unsigned, so -1 wraps: with y0 = 1 the row is 1 + 0xFFFFFFFF = 0.
                    // That holds only for y0 and x0 of at least 1.
                    const uint8_t* got = page + (size_t(r.y0 + y) * W + (r.x0 + x)) * 4;
                    const uint8_t* want = &image.rgba[(size_t(sy) * image.width + sx) * 4];
                    ASSERT_EQ(std::memcmp(got, want, 4), 0) << "frame " << f << " at " << x << ", " << y;
                }
        }
    }
    for (size_t i = 0; i < rects.size(); ++i)
        for (size_t j = i + 1; j < rects.size(); ++j) {
            const sRect& a = rects[i];
            const sRect& b = rects[j];
            // Two rectangles are apart if one ends before the other starts on either axis. Ends
            // are exclusive, so touching frames pass.
            EXPECT_TRUE(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0) << i << " overlaps " << j;
        }

    // The red dot magnified with linear filtering stays red to its edges.
    int32_t w, h;
    float uA, vA, uB, vB;
    sg::ITexture* texture = atlas->GetFrame("dot", 0, &w, &h, &uA, &vA, &uB, &vB);
    // The 3 x 3 dot is stretched to 96 x 96, 32 pixels to a texel. Pixel 1 samples about 0.05
    // texels inside the frame's edge, where linear filtering takes nearly half its colour from the
    // border.
    const std::vector<particletest::sVertex> v = {
        {0, 0, 0, 1, 0xFFFFFFFFu, uA, vA},    {96, 0, 0, 1, 0xFFFFFFFFu, uB, vA},
        {96, 96, 0, 1, 0xFFFFFFFFu, uB, vB},  {0, 96, 0, 1, 0xFFFFFFFFu, uA, vB},
    };
    // The quad given here just sizes the buffer for four vertices; SetData then replaces them with
    // ones that carry the atlas coordinates.
    sg::IVertexBuffer2* quad = buffer({{0, 0, 1, 1, kWhite}});
    ASSERT_NE(quad, nullptr);
    quad->SetData(v.data(), 0, uint32_t(v.size() * sizeof(v[0])), 1);
    drawFrame([&] {
        device.SetRenderState(sg::RENDER_STATE_BLEND, 0);
        device.SetTexture(0, texture);
        device.RenderQuads2(quad, 0, 1, 0);
    });
    for (const auto& p : {std::pair<int, int>{1, 1}, {94, 1}, {1, 94}, {94, 94}, {48, 48}})
        EXPECT_EQ(pixel(p.first, p.second), kRed) << p.first << ", " << p.second;
    loader->Release(atlas);
}

TEST(AtlasPacker, RefusesWhatItCannotPack)
{
    // A 4 x 4 image needs 64 bytes, and this one has 63.
    sparkatlas::Image torn = pattern(1, 4, 4);
    torn.rgba.pop_back();
    struct sCase {
        const char* what;
        std::vector<sparkatlas::ShapeInput> shapes;
        sparkatlas::Options options;
    };
    // In {1, 16} the border is 1 and the page side at most 16. A frame 15 wide needs 15 + 2 = 17
    // and cannot fit, and 6 x 6 frames take 8 x 8 cells, of which the page holds four, so the
    // fifth fails.
    const sCase cases[] = {
        {"a shape without a name", {{"", {pattern(1, 2, 2)}}}, {}},
        {"a shape without frames", {{"a", {}}}, {}},
        {"an empty frame", {{"a", {sparkatlas::Image{}}}}, {}},
        {"a frame short of its pixels", {{"a", {torn}}}, {}},
        {"a name given twice", {{"a", {pattern(1, 2, 2)}}, {"a", {pattern(2, 2, 2)}}}, {}},
        {"too large for the page", {{"a", {pattern(1, 15, 2)}}}, {1, 16}},
        {"too many for the page", {{"a", {pattern(1, 6, 6), pattern(1, 6, 6), pattern(1, 6, 6), pattern(1, 6, 6),
                                          pattern(1, 6, 6)}}}, {1, 16}},
        {"a page side beyond the largest", {{"a", {pattern(1, 2, 2)}}}, {1, 32768}},
    };
    for (const sCase& c : cases)
        EXPECT_THROW(sparkatlas::packAtlas(c.shapes, c.options), sparkatlas::AtlasError) << c.what;

    // Four such frames do fit a 16 x 16 page (8 x 8 cells with the border).
    EXPECT_NO_THROW(sparkatlas::packAtlas({{"a", {pattern(1, 6, 6), pattern(1, 6, 6), pattern(1, 6, 6),
                                                  pattern(1, 6, 6)}}}, {1, 16}));
}
