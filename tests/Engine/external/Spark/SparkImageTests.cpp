// The kit's reader of images inside effect files: TGA in its depths, colour
// maps, run lengths and origins, refusal of damaged data, the fallback to the
// engine's PNG decoder, and the memory file it reads from.

#include "SparkFileTestSupport.h"

#include "FrameCapture.h"
#include "external/Spark/Particles/CBitmapIO.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace SparkParticles;
using sparktest::makeTga;

namespace {

// The false and zero defaults are what a failed read is expected to leave, so the failure tests
// can compare against them.
struct Decoded {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

// Runs one whole image through the reader and keeps width, height and pixels even when the read
// fails, so that a test can check nothing was left in them. The alpha is the value for formats
// without their own; images that carry alpha ignore it.
Decoded readImage(const std::vector<uint8_t>& bytes, uint8_t alpha = 255)
{
    // The memory file borrows the bytes instead of copying them, so the vector must outlive it;
    // here the caller's reference does.
    CBitmapIO::CMemoryFile file(bytes.data(), int32_t(bytes.size()));
    Decoded d;
    d.ok = CBitmapIO::ReadImage(file, alpha, d.width, d.height, d.pixels);
    return d;
}

using Px = std::vector<uint8_t>;

} // namespace

TEST(SparkTgaImage, DepthsOriginsMapsAndRuns)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> tga;
        uint8_t alpha;
        uint32_t width, height;
        Px expected;  // RGBA, top row first
    };
    // 2 x 2 pixels; in the file B, G, R (A): bottom row first unless bit 0x20.
    const Px bottomUp24 = {0, 0, 255, /**/ 0, 255, 0, /**/ 255, 0, 0, /**/ 255, 255, 255};
    // With bit 0x20 clear the first stored row is the bottom one: the file's red, green / blue,
    // white comes out as blue, white / red, green. Bit 0x10 also mirrors each row, giving green,
    // red / white, blue. In run-length data a count byte with its top bit set repeats one pixel,
    // otherwise raw pixels follow; the low seven bits plus one give the count, so 0x82 is a run of
    // 3 and 0x00 one raw pixel. Grey 0x40 with alpha 0x0F gives 0x40 | 0x0F = 0x4F.
    const Case cases[] = {
        {"24-bit bottom-up", makeTga(2, 24, 2, 2, 0x00, bottomUp24), 255, 2, 2,
         {0, 0, 255, 255, 255, 255, 255, 255, /**/ 255, 0, 0, 255, 0, 255, 0, 255}},
        {"24-bit top-down", makeTga(2, 24, 2, 2, 0x20, bottomUp24), 255, 2, 2,
         {255, 0, 0, 255, 0, 255, 0, 255, /**/ 0, 0, 255, 255, 255, 255, 255, 255}},
        {"24-bit right-to-left, top-down", makeTga(2, 24, 2, 2, 0x30, bottomUp24), 255, 2, 2,
         {0, 255, 0, 255, 255, 0, 0, 255, /**/ 255, 255, 255, 255, 0, 0, 255, 255}},
        {"24-bit takes the given alpha", makeTga(2, 24, 1, 1, 0x20, {1, 2, 3}), 77, 1, 1, {3, 2, 1, 77}},
        {"32-bit keeps its alpha", makeTga(2, 32, 2, 1, 0x28, {10, 20, 30, 40, 50, 60, 70, 80}), 255, 2, 1,
         {30, 20, 10, 40, 70, 60, 50, 80}},
        // 0xD47F: top bit, red 0x15, green 0x03, blue 0x1F.
        {"16-bit, 5 bits a channel", makeTga(2, 16, 1, 1, 0x20, {0x7F, 0xD4}),
         200, 1, 1, {0x15 << 3, 0x3 << 3, 0x1F << 3, 200}},
        {"8-bit grey ORs the alpha", makeTga(3, 8, 3, 1, 0x20, {0x00, 0x40, 0xF1}), 0x0F, 3, 1,
         {0, 0, 0, 0x0F, 0x40, 0x40, 0x40, 0x4F, 0xF1, 0xF1, 0xF1, 0xFF}},
        {"colour-mapped, 24-bit map", makeTga(1, 8, 3, 1, 0x20, {2, 0, 1}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 24, 3), 255, 3, 1,
         {9, 8, 7, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"colour-mapped, 32-bit map", makeTga(1, 8, 1, 1, 0x20, {1}, {0, 0, 0, 0, 1, 2, 3, 4}, 32, 2), 255, 1, 1,
         {3, 2, 1, 4}},
        {"colour-mapped, 16-bit map", makeTga(1, 8, 1, 1, 0x20, {0}, {0x00, 0x7C}, 16, 1), 9, 1, 1, {0xF8, 0, 0, 9}},
        {"run-length 24-bit: a run and raw pixels",
         makeTga(10, 24, 4, 1, 0x20, {0x82, 1, 2, 3, /**/ 0x00, 4, 5, 6}), 255, 4, 1,
         {3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"run-length across rows, bottom-up",
         makeTga(10, 24, 2, 2, 0x00, {0x82, 1, 1, 1, /**/ 0x00, 9, 9, 9}), 255, 2, 2,
         {1, 1, 1, 255, 9, 9, 9, 255, /**/ 1, 1, 1, 255, 1, 1, 1, 255}},
        {"run-length grey", makeTga(11, 8, 3, 1, 0x20, {0x81, 7, 0x00, 8}), 0, 3, 1,
         {7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8}},
        {"run-length colour-mapped", makeTga(9, 8, 2, 1, 0x20, {0x81, 1}, {0, 0, 0, 50, 60, 70}, 24, 2), 255, 2, 1,
         {70, 60, 50, 255, 70, 60, 50, 255}},
        {"image id is skipped", makeTga(2, 24, 1, 1, 0x20, {1, 2, 3}, {}, 0, 0, "hello"), 255, 1, 1, {3, 2, 1, 255}},
        {"a colour map of a true-colour image is skipped",
         makeTga(2, 24, 1, 1, 0x20, {1, 2, 3}, {9, 9, 9, 9, 9, 9}, 24, 2), 255, 1, 1, {3, 2, 1, 255}},
    };
    for (const Case& c : cases) {
        const Decoded d = readImage(c.tga, c.alpha);
        EXPECT_TRUE(d.ok) << c.what;
        EXPECT_EQ(d.width, c.width) << c.what;
        EXPECT_EQ(d.height, c.height) << c.what;
        EXPECT_EQ(d.pixels, c.expected) << c.what;
    }
}

TEST(SparkTgaImage, DamagedImagesFailWithoutPixels)
{
    // Enough bytes for all 257 entries of 3 bytes, so that the entry count is the reason for
    // refusal and not missing data.
    std::vector<uint8_t> bigMap(257 * 3, 0);
    struct Case {
        const char* what;
        std::vector<uint8_t> tga;
    };
    // Each image breaks one rule. The first has 9 of the 12 bytes its four pixels need; the run of
    // 3 overruns a 2-pixel image; 0x01 announces two raw pixels but only one follows; index 3
    // points outside a map of 2. The image above the side limit has all its pixels, so only the
    // limit can refuse it.
    const Case cases[] = {
        {"pixels cut short", makeTga(2, 24, 2, 2, 0x20, {1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"run past the image", makeTga(10, 24, 2, 1, 0x20, {0x82, 1, 2, 3})},
        {"run-length data cut short", makeTga(10, 24, 3, 1, 0x20, {0x01, 1, 2, 3})},
        {"index outside the map", makeTga(1, 8, 1, 1, 0x20, {3}, {1, 2, 3, 4, 5, 6}, 24, 2)},
        {"colour-mapped without a map", makeTga(1, 8, 1, 1, 0x20, {0})},
        {"a map of 257 entries", makeTga(1, 8, 1, 1, 0x20, {0}, bigMap, 24, 257)},
        {"map entries of 8 bits", makeTga(1, 8, 1, 1, 0x20, {0}, {1, 2}, 8, 2)},
        {"map cut short", makeTga(1, 8, 1, 1, 0x20, {}, {1, 2, 3}, 24, 200)},
        {"no pixel data", makeTga(2, 24, 1, 1, 0x20, {})},
        {"side above the limit",
         makeTga(3, 8, CBitmapIO::kMaxSide + 1, 1, 0x20, std::vector<uint8_t>(CBitmapIO::kMaxSide + 1, 1))},
    };
    for (const Case& c : cases) {
        const Decoded d = readImage(c.tga);
        EXPECT_FALSE(d.ok) << c.what;
        // A header may have been parsed before the damage was found; its size must not reach the
        // caller.
        EXPECT_EQ(d.width, 0u) << c.what;
        EXPECT_EQ(d.height, 0u) << c.what;
        EXPECT_TRUE(d.pixels.empty()) << c.what;
    }
    // The id length promises more bytes than follow.
    std::vector<uint8_t> id = makeTga(2, 24, 1, 1, 0x20, {1, 2, 3});
    // Byte 0 of the header is the id length. Skipping 200 bytes would run past the three pixel
    // bytes that follow the header.
    id[0] = 200;
    EXPECT_FALSE(readImage(id).ok);
}

// Sides of 32767 would need 4 GiB of pixels; the largest accepted side still
// needs its pixels in the data: refused against the bytes at hand, at once.
TEST(SparkTgaImage, HugeSidesAreRefusedAgainstTheData)
{
    // Type 2 stores raw pixels and type 10 run-length packets, where the file size alone does not
    // give the pixel count.
    for (uint8_t type : {uint8_t(2), uint8_t(10)}) {
        const uint16_t side = CBitmapIO::kMaxSide;
        // As run-length data, each 0xFF starts a run of 128 pixels and takes 5 bytes with its
        // 32-bit pixel, so 1024 bytes hold 204 whole packets, or 26112 pixels. That must stay far
        // below side times side for the refusal to be right.
        std::vector<uint8_t> tga = makeTga(type, 32, side, side, 0x20, std::vector<uint8_t>(1024, 0xFF));
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(readImage(tga).ok) << int(type);
        // The time bound catches a reader that fills or clears the huge pixel buffer before it
        // compares the size with the data.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << int(type);
        // The header itself is acceptable, so the refusal above comes from the TGA reader and not
        // from the choice of decoder.
        EXPECT_TRUE(CBitmapIO::LooksLikeTga(tga.data(), tga.size()));
        // Bytes 13 and 15 are the high halves of the little-endian width and height. 0x7F leaves
        // the sign bit clear, so the sides do not count as negative.
        tga[13] = 0x7F;  // 32767 wide
        tga[15] = 0x7F;
        EXPECT_FALSE(readImage(tga).ok) << int(type);
    }
}

TEST(SparkTgaImage, HeaderDecidesBetweenTgaAndTheEngineDecoder)
{
    struct Case {
        const char* what;
        uint8_t depth;
        uint16_t width, height;
        bool tga;
    };
    // Sides are judged as signed 16-bit numbers: 0x8001 is -32767 and is refused like a zero
    // width.
    const Case cases[] = {
        {"8 bits", 8, 1, 1, true},   {"16 bits", 16, 1, 1, true}, {"24 bits", 24, 1, 1, true},
        {"32 bits", 32, 1, 1, true}, {"12 bits", 12, 1, 1, false}, {"no width", 24, 0, 1, false},
        {"negative height", 24, 1, 0x8001, false},
    };
    for (const Case& c : cases) {
        // No pixel data follows, because the decision rests on the header alone.
        const std::vector<uint8_t> header = makeTga(2, c.depth, c.width, c.height, 0x20, {});
        EXPECT_EQ(CBitmapIO::LooksLikeTga(header.data(), header.size()), c.tga) << c.what;
    }
    EXPECT_FALSE(CBitmapIO::LooksLikeTga(nullptr, 0));
    // One byte short of the 18-byte TGA header. The depth at offset 16 reads 24 and both sides are
    // positive, so those fields give no cause for refusal.
    const std::vector<uint8_t> short17(17, 24);
    EXPECT_FALSE(CBitmapIO::LooksLikeTga(short17.data(), short17.size()));
}

TEST(SparkEngineImage, PngFallsBackToTheEngineDecoder)
{
    TempFolders folders;
    const std::string path = folders.documents() + "/image.png";
    // 2 x 2, top-left red, top-right half-transparent green.
    const Px rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 64};
    ASSERT_TRUE(writePng(path, 2, 2, rgba));
    const std::string bytes = readWholeFile(path);
    // In a PNG, offset 16 is the high byte of the big-endian width, here 0. Read as a TGA depth
    // that is not accepted, so the data goes on to the engine's decoder.
    const Decoded d = readImage(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 2u);
    EXPECT_EQ(d.height, 2u);
    // The alphas 128 and 64 must survive although readImage passes 255: the given alpha does not
    // replace the PNG's own.
    EXPECT_EQ(d.pixels, rgba);

    // Neither TGA nor anything the engine decodes.
    const Decoded junk = readImage({'P', 'N', 'G', '?', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // At 20 bytes the junk is long enough for a TGA header, but its depth byte at offset 16 is 13,
    // so it reaches the engine's decoder and fails there.
    EXPECT_FALSE(junk.ok);
    EXPECT_TRUE(junk.pixels.empty());
    // A PNG cut in half.
    const Decoded cut = readImage(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(bytes.size() / 2)));
    EXPECT_FALSE(cut.ok);
    EXPECT_EQ(cut.width, 0u);
}

TEST(SparkEngineImage, ShortReadOfTheImageFileThrows)
{
    // A file that claims more bytes than it gives.
    class Liar : public CBitmapIO::CFile {
    public:
        // Delivers half of what is asked and reports that honestly, so the reader can notice only
        // by comparing the count with the size it requested.
        int32_t Read(void* buffer, int32_t n) override
        {
            std::memset(buffer, 0, size_t(n / 2));
            return n / 2;
        }
        int32_t Write(const void*, int32_t) override { return 0; }
        int32_t Seek(int32_t, int32_t) override { return 0; }
        int32_t GetSize() override { return 64; }
        int32_t Tell() override { return 0; }
    } liar;
    uint32_t w = 1, h = 1;
    std::vector<uint8_t> pixels;
    // Caught by hand because the message is checked as well as the type. FAIL returns from the
    // test and does not throw, so the handler cannot swallow it.
    try {
        CBitmapIO::ReadImage(liar, 255, w, h, pixels);
        FAIL() << "no exception";
    } catch (const CSparkException& e) {
        EXPECT_STREQ(e.GetMessage(), "Error to read spark image file");
    }
}

TEST(SparkImageMemoryFile, ReadSeekAndGrowingWrites)
{
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5};
    CBitmapIO::CMemoryFile borrowed(data.data(), 5);
    uint8_t buffer[8] = {};
    EXPECT_EQ(borrowed.Read(buffer, 3), 3);
    // Reads advance the position: after three bytes two are left, and they land at the start of
    // the buffer, which puts 5 at index 1.
    EXPECT_EQ(borrowed.Read(buffer, 8), 2) << "at most what is left";
    EXPECT_EQ(buffer[1], 5);
    EXPECT_EQ(borrowed.Read(buffer, 8), 0);
    // The second argument picks the origin, 0 for the start and 1 for the current position, and
    // the result is the new position. Targets outside the data are clamped: -10 from 3 gives 0,
    // and 99 gives the size, 5.
    EXPECT_EQ(borrowed.Seek(1, 0), 1);
    EXPECT_EQ(borrowed.Seek(2, 1), 3);
    EXPECT_EQ(borrowed.Seek(-10, 1), 0);
    EXPECT_EQ(borrowed.Seek(99, 0), 5);
    // Writing into borrowed bytes copies them first; the caller's stay as they were.
    borrowed.Seek(0, 0);
    EXPECT_EQ(borrowed.Write("\x09", 1), 1);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(borrowed.GetData()[0], 9);
    EXPECT_EQ(borrowed.GetData()[4], 5);
    // Capacity starts at 128 and doubles until the data fits: 5 bytes take 128, 200 take 256 and
    // 350 take 512.
    EXPECT_EQ(borrowed.GetCapacity(), 128);

    CBitmapIO::CMemoryFile grown;
    const std::vector<uint8_t> chunk(200, 7);
    EXPECT_EQ(grown.Write(chunk.data(), 200), 200);
    EXPECT_EQ(grown.GetCapacity(), 256);
    EXPECT_EQ(grown.GetSize(), 200);
    EXPECT_EQ(grown.Tell(), 200);
    grown.Seek(100, 0);
    EXPECT_EQ(grown.Write(chunk.data(), 50), 50);
    EXPECT_EQ(grown.GetSize(), 200) << "a write inside the data keeps the size";
    // The position is 150 after the previous write, so 200 more bytes end at 350, past the old
    // size of 200 and the old capacity of 256.
    EXPECT_EQ(grown.Write(chunk.data(), 200), 200);
    EXPECT_EQ(grown.GetSize(), 350);
    EXPECT_EQ(grown.GetCapacity(), 512);
}
