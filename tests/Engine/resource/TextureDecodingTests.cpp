// Image bytes to texture pixels without a GL context: the kinds, the RAW and
// PVR header checks, the JPEG and PNG/JNG decoders and the padding.

#include "TextureFixtures.h"
#include "resource/TextureImage.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace fixtures;
using Engine::sTextureImage;
using Engine::sTextureImageOptions;

namespace {

// Each colour uses only 0 or 255 in its channels, so even a lossy decoder has a wide margin before
// one colour could pass for another.
const sPixel kRed{255, 0, 0, 255};
const sPixel kGreen{0, 255, 0, 255};
const sPixel kBlue{0, 0, 255, 255};
// This is the one colour with partial alpha. A decoder that drops or forces alpha differs from the
// source picture only in the quadrant that holds it.
const sPixel kWhite{255, 255, 255, 128};
// quadrants() indexes this with 1 for the right half plus 2 for the bottom half: red top left,
// green top right, blue bottom left, white bottom right.
const sPixel kQuadrants[4] = {kRed, kGreen, kBlue, kWhite};

const uint8_t* bytesOf(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// Gives PVRTC data for one level, where a block is 8 bytes and covers 4x4 pixels, or 8x4 at 2 bpp.
// Each side has at least two blocks, so 4x4 at 4 bpp takes 2x2 blocks or 32 bytes, as much as 8x8
// does. All blocks are equal: modulation 0 picks endpoint A, the low half 0xFC00, which is opaque
// full red.
std::string pvrtcOfSize(uint32_t width, uint32_t height, bool twoBpp)
{
    const uint32_t bx = std::max<uint32_t>(width / (twoBpp ? 8 : 4), 2);
    const uint32_t by = std::max<uint32_t>(height / 4, 2);
    return makePvrtcData(bx, by, std::vector<sPvrtcBlock>(size_t(bx) * by, sPvrtcBlock{0, 0x8000FC00u}));
}

// Runs the whole path from file bytes to texture with default options except the side limit.
// Refused sizes come back as false with a text in error, while an unknown kind leaves as a thrown
// const char*.
bool prepare(const std::string& file, sTextureImage& out, std::string& error, uint32_t maxSide = 2048)
{
    sTextureImageOptions options;
    options.maxSide = maxSide;
    return Engine::prepareTextureImage(file.data(), file.size(), options, out, error);
}

// Takes int so that the difference of two bytes can go negative before abs; a difference equal to
// the tolerance still passes.
bool nearByte(int a, int b, int tolerance) { return std::abs(a - b) <= tolerance; }

} // namespace

TEST(TextureKind, SignaturesDecideTheKind)
{
    // The tag sits at offset 44, so 48 bytes hold it completely and are still not accepted as PVR.
    // The pair of lengths pins the limit: 48 is unknown, 49 is PVR.
    std::string pvr48(48, '\0'), pvr49(49, '\0');
    pvr48.replace(44, 4, "PVR!");
    pvr49.replace(44, 4, "PVR!");
    struct Case {
        std::string bytes;
        Engine::eImageKind kind;
    } cases[] = {
        {"RAW\x01", Engine::IK_RAW},
        {"RAW", Engine::IK_UNKNOWN},   // under 4 bytes
        {std::string("\x89PNG", 4), Engine::IK_PNG},
        {std::string("\x8BJNG", 4), Engine::IK_JNG},
        {std::string("\xFF\xD8\xFF\xE0", 4), Engine::IK_JPEG},
        {std::string("\xFF\xD8", 2), Engine::IK_UNKNOWN},
        {"GIF89a", Engine::IK_UNKNOWN},
        {pvr48, Engine::IK_UNKNOWN},
        {pvr49, Engine::IK_PVR},
        {std::string(), Engine::IK_UNKNOWN},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine::getImageKind(c.bytes.data(), c.bytes.size()), c.kind) << c.bytes.size() << " bytes";
    // A null pointer with a non-zero size must be answered before any signature byte is read.
    EXPECT_EQ(Engine::getImageKind(nullptr, 100), Engine::IK_UNKNOWN);
}

TEST(TextureKind, UnknownDataThrow)
{
    sTextureImage image;
    std::string error;
    try {
        // The literal becomes a std::string that ends at its first zero byte, so seven bytes reach
        // the kind check.
        prepare("GIF89a\x01\x00\x01\x00", image, error);
        FAIL() << "no throw";
    } catch (const char* text) {
        // The thrown object is a plain C string and not a std::exception, so a caller has to catch
        // const char* to see it.
        EXPECT_STREQ(text, "Unknown texture format.");
    }
}

TEST(RawHeader, SizesAreCheckedAgainstTheFile)
{
    // pixelBytes is what really follows the 8-byte header and is chosen apart from the sides.
    // Formats 1, 2 and 3 need 2 bytes per pixel, the other values used here 4: a 3x3 image in
    // format 7 needs 36 bytes, so 18 are refused. The last row would need 65535 * 65535 * 4 =
    // 17179344900 bytes, which does not fit in 32 bits.
    struct Case {
        const char* name;
        uint32_t width, height;
        uint8_t format;
        size_t pixelBytes;
        bool ok;
    } cases[] = {
        {"exact 5-6-5", 100, 50, 1, 100 * 50 * 2, true},
        {"exact 8-8-8-8", 3, 3, 0, 36, true},
        {"format 9 is 8-8-8-8", 3, 3, 9, 36, true},
        {"extra bytes", 4, 4, 2, 40, true},
        {"one byte short", 100, 50, 3, 100 * 50 * 2 - 1, false},
        {"8-8-8-8 counted as 2 bytes", 3, 3, 7, 18, false},
        {"zero width", 0, 8, 1, 64, false},
        {"zero height", 8, 0, 1, 64, false},
        {"above the maximum", 4096, 1, 1, 8192, false},
        {"largest sides, header only", 65535, 65535, 4, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = makeRawHeader(c.width, c.height, c.format, c.pixelBytes);
        Engine::sRawImage raw;
        std::string error;
        EXPECT_EQ(Engine::readRawImage(bytesOf(file), file.size(), 2048, raw, error), c.ok) << error;
        if (c.ok) {
            EXPECT_EQ(raw.width, c.width);
            EXPECT_EQ(raw.height, c.height);
            // The result points into the file's own bytes just after the header, so the file must
            // outlive it.
            EXPECT_EQ(raw.pixels, bytesOf(file) + 8);
        } else {
            EXPECT_FALSE(error.empty());
            // raw is a fresh object for each row, and a refusal must leave no pointer that a
            // caller could read through.
            EXPECT_EQ(raw.pixels, nullptr);
        }
    }
    // Every cut of a valid file is refused.
    const std::string file = makeRaw(quadrants(4, 2, kQuadrants), 0);
    // The file is 8 + 4 * 2 * 4 = 40 bytes, so the lengths 0 to 39 cut both inside the header and
    // inside the pixels.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        Engine::sRawImage raw;
        std::string error;
        EXPECT_FALSE(Engine::readRawImage(bytesOf(file), cut, 2048, raw, error)) << cut;
    }
}

TEST(PvrHeader, SizesAreCheckedAgainstTheFile)
{
    // Both levels are 2x2 blocks of 8 bytes, since a 2 bpp block is twice as wide.
    const std::string level8 = pvrtcOfSize(8, 8, false);    // 32 bytes
    const std::string level16 = pvrtcOfSize(16, 8, true);   // 32 bytes
    // Most refused rows break one rule and keep the rest valid. 16x16 at 4 bpp needs 4x4 blocks or
    // 128 bytes but gets 64. 12x8 gets 64 bytes, more than its 3x2 blocks would fill, so only the
    // side can refuse it. The size 0xFFFFFFFF plus the 52 header bytes would wrap to 51 in 32
    // bits, so a check that adds them that way would let it through.
    struct Case {
        const char* name;
        std::string file;
        bool ok;
    } cases[] = {
        {"4 bpp", makePvr(8, 8, 25, level8), true},
        {"2 bpp", makePvr(16, 8, 24, level16), true},
        {"smaller than a block grid", makePvr(4, 4, 25, level8), true},
        {"data size past the end", makePvr(8, 8, 25, level8, 33), false},
        {"data cut by one byte", makePvr(8, 8, 25, level8.substr(0, 31)), false},
        {"data size too small for the sides", makePvr(16, 16, 25, level8 + level8), false},
        {"huge data size", makePvr(8, 8, 25, level8, 0xFFFFFFFFu), false},
        {"not PVRTC", makePvr(8, 8, 0x10, level8), false},
        {"zero width", makePvr(0, 8, 25, level8), false},
        {"above the maximum", makePvr(4096, 8, 25, level8), false},
        {"not a power of two", makePvr(12, 8, 25, level8 + level8), false},
        {"header cut", makePvr(8, 8, 25, level8).substr(0, 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::sPvrImage pvr;
        std::string error;
        EXPECT_EQ(Engine::readPvrImage(bytesOf(c.file), c.file.size(), 2048, pvr, error), c.ok) << error;
        if (c.ok) {
            // The level is not copied: data points into the file after the 52-byte header.
            EXPECT_EQ(pvr.data, bytesOf(c.file) + 52);
        }
    }
}

TEST(JpegDecoder, DecodesToRgbaWithOpaqueAlpha)
{
    // With 3x2 pixels the halves split at column 1 and row 1, so the left column holds one red
    // pixel above one blue pixel.
    const sPicture picture = quadrants(3, 2, kQuadrants);
    const std::string jpeg = encodeJpeg(picture);
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(jpeg.size()), width, height, pixels));
    EXPECT_EQ(width, 3u);
    EXPECT_EQ(height, 2u);
    ASSERT_EQ(pixels.size(), 24u);
    // Byte 3 of each pixel is alpha. The white quadrant has alpha 128 in the source, but JPEG
    // stores none, so the decoder has to fill in 255.
    for (size_t i = 3; i < pixels.size(); i += 4)
        EXPECT_EQ(pixels[i], 255);
    // Top-left red, bottom-left blue (JPEG keeps colours near, not exact).
    EXPECT_TRUE(nearByte(pixels[0], 255, 24) && nearByte(pixels[1], 0, 24) && nearByte(pixels[2], 0, 24));
    // A row is 3 * 4 = 12 bytes, so byte 12 is the first pixel of the second row.
    EXPECT_TRUE(nearByte(pixels[12], 0, 24) && nearByte(pixels[13], 0, 24) && nearByte(pixels[14], 255, 24));
}

TEST(JpegDecoder, CutAndBrokenFilesFailWithoutPixels)
{
    LogCapture log;
    const std::string jpeg = encodeJpeg(quadrants(16, 16, kQuadrants));
    // Every cut fails, from the bare signature to a file without its end marker.
    for (size_t cut = 2; cut < jpeg.size(); cut += (cut < 64 ? 1 : 7)) {
        // The outputs start with values that no failure may leave behind: the decoder must reset
        // both sides to 0 and empty the vector, not just return false.
        uint32_t width = 9, height = 9;
        std::vector<uint8_t> pixels(3);
        EXPECT_FALSE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(cut), width, height, pixels)) << cut;
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
        EXPECT_TRUE(pixels.empty());
    }
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    // The loop moves in steps of 7 from 64 on and can jump over this length, so the file that
    // lacks just its two-byte end marker is tried on its own.
    EXPECT_FALSE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(jpeg.size() - 2), width, height, pixels));
    // A valid start marker followed by bytes that form no segment: the signature alone must not be
    // enough.
    const std::string garbage = std::string("\xFF\xD8", 2) + std::string(200, '\x55');
    EXPECT_FALSE(Engine::decodeJpegImage(garbage.data(), static_cast<uint32_t>(garbage.size()), width, height, pixels));
    EXPECT_FALSE(log.lines().empty());
    // The whole file still decodes after the failures.
    EXPECT_TRUE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(jpeg.size()), width, height, pixels));
}

TEST(JpegDecoder, SidesAboveTheMaximumAreRefused)
{
    LogCapture log;
    // Only the width is above the limit of 32, so one side that is too long is enough for a
    // refusal.
    const std::string jpeg = encodeJpeg(quadrants(40, 8, kQuadrants));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;
    EXPECT_FALSE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(jpeg.size()), width, height, pixels, 32));
    EXPECT_TRUE(log.contains("JPEG: size 40x8 refused")) << log.text();
    // The limit is inclusive: a width of 40 passes with a maximum of 40.
    EXPECT_TRUE(Engine::decodeJpegImage(jpeg.data(), static_cast<uint32_t>(jpeg.size()), width, height, pixels, 40));
}

TEST(MngDecoder, PngWithAndWithoutAlpha)
{
    // Five pixels make rows of 15 or 20 bytes. The 15-byte row would show any padding at row ends,
    // as the pixels are expected to be tightly packed.
    const sPicture picture = quadrants(5, 3, kQuadrants);
    for (bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "RGBA" : "RGB");
        const std::string png = encodePng(picture, alpha);
        uint32_t width = 0, height = 0;
        // Starts as the opposite of the expected answer, so the check fails if the decoder never
        // writes it.
        bool hasAlpha = !alpha;
        std::vector<uint8_t> pixels;
        // There is no return value to test; this decoder reports failure by throwing a const
        // char*.
        Engine::decodeMngImage(png.data(), static_cast<uint32_t>(png.size()), width, height, pixels, hasAlpha);
        EXPECT_EQ(width, 5u);
        EXPECT_EQ(height, 3u);
        EXPECT_EQ(hasAlpha, alpha);
        const size_t bpp = alpha ? 4 : 3;
        ASSERT_EQ(pixels.size(), 5 * 3 * bpp);
        for (uint32_t y = 0; y < 3; ++y)
            for (uint32_t x = 0; x < 5; ++x) {
                const uint8_t* p = pixels.data() + (y * 5 + x) * bpp;
                const sPixel& want = picture.at(x, y);
                // PNG is lossless, so the colours must match exactly, without the tolerance used
                // for JPEG.
                EXPECT_TRUE(p[0] == want.r && p[1] == want.g && p[2] == want.b) << x << "," << y;
                if (alpha) {
                    EXPECT_EQ(p[3], want.a) << x << "," << y;
                }
            }
    }
}

TEST(MngDecoder, JngDecodes)
{
    const sPicture picture = quadrants(8, 8, kQuadrants);
    const std::string jng = encodeJng(picture);
    ASSERT_EQ(Engine::getImageKind(jng.data(), jng.size()), Engine::IK_JNG);
    uint32_t width = 0, height = 0;
    // Starts true because the encoded file has no alpha channel and the decoder has to clear it.
    bool hasAlpha = true;
    std::vector<uint8_t> pixels;
    Engine::decodeMngImage(jng.data(), static_cast<uint32_t>(jng.size()), width, height, pixels, hasAlpha);
    EXPECT_EQ(width, 8u);
    EXPECT_EQ(height, 8u);
    EXPECT_FALSE(hasAlpha);
    ASSERT_EQ(pixels.size(), 8u * 8 * 3);
    // Column 1, row 6 lies well inside the blue quadrant, which covers columns 0 to 3 and rows 4
    // to 7. JPEG blurs colours near the borders, so a pixel beside one could miss the tolerance.
    // The offset is (6 * 8 + 1) * 3 = 147.
    const uint8_t* bottomLeft = pixels.data() + (6 * 8 + 1) * 3;
    EXPECT_TRUE(nearByte(bottomLeft[0], 0, 24) && nearByte(bottomLeft[1], 0, 24) && nearByte(bottomLeft[2], 255, 24));
}

TEST(MngDecoder, BrokenAndOversizedImagesThrow)
{
    LogCapture log;
    const std::string png = encodePng(quadrants(40, 4, kQuadrants), true);
    // Returns the thrown text, or an empty string when decoding succeeds, and checks on the way
    // that a failure leaves no pixels.
    auto errorOf = [](const std::string& bytes, uint32_t maxSide) -> std::string {
        uint32_t width = 0, height = 0;
        bool alpha = false;
        std::vector<uint8_t> pixels;
        try {
            Engine::decodeMngImage(bytes.data(), static_cast<uint32_t>(bytes.size()), width, height, pixels, alpha,
                                   maxSide);
        } catch (const char* text) {
            EXPECT_TRUE(pixels.empty());
            return text;
        }
        return std::string();
    };
    // A refused size gives the caller the same text as broken data; only the log line tells the
    // reason.
    EXPECT_EQ(errorOf(png, 32), "Error mng_read.");
    EXPECT_TRUE(log.contains("(EE) PNG/JNG size 40x4 outside 1..32")) << log.text();
    EXPECT_EQ(errorOf(png, 40), "");
    // The cuts fall after the 8-byte signature, inside the header chunk (bytes 8 to 32), inside
    // the start of the next chunk, in the middle, and one byte before the 12-byte end chunk, which
    // damages the last checksum.
    for (size_t cut : {size_t(8), size_t(20), size_t(40), png.size() / 2, png.size() - 13})
        EXPECT_EQ(errorOf(png.substr(0, cut), 2048), "Error mng_read.") << cut;
}

TEST(TextureImage, DecodedImagesArePaddedToPowersOfTwo)
{
    // Each side is rounded up to a power of two on its own: 100x50 becomes 128x64, while 3x2
    // becomes 4x2 because 2 already is one. The pixel size follows the decoder: 4 bytes for JPEG,
    // 3 for PNG without alpha and for JNG.
    struct Case {
        const char* name;
        std::string file;
        uint32_t imageWidth, imageHeight, textureWidth, textureHeight, bpp;
    } cases[] = {
        {"RAW 5-6-5", makeRaw(quadrants(100, 50, kQuadrants), 1), 100, 50, 128, 64, 2},
        {"RAW 8-8-8-8 square", makeRaw(quadrants(64, 64, kQuadrants), 4), 64, 64, 64, 64, 4},
        {"PNG RGBA", encodePng(quadrants(64, 64, kQuadrants), true), 64, 64, 64, 64, 4},
        {"PNG RGB", encodePng(quadrants(5, 3, kQuadrants), false), 5, 3, 8, 4, 3},
        {"JPEG", encodeJpeg(quadrants(3, 2, kQuadrants)), 3, 2, 4, 2, 4},
        {"JNG", encodeJng(quadrants(6, 6, kQuadrants)), 6, 6, 8, 8, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sTextureImage image;
        std::string error;
        ASSERT_TRUE(prepare(c.file, image, error)) << error;
        EXPECT_EQ(image.imageWidth, c.imageWidth);
        EXPECT_EQ(image.imageHeight, c.imageHeight);
        EXPECT_EQ(image.textureWidth, c.textureWidth);
        EXPECT_EQ(image.textureHeight, c.textureHeight);
        EXPECT_EQ(image.bytesPerPixel, c.bpp);
        EXPECT_EQ(image.memory, c.textureWidth * c.textureHeight * c.bpp);
        // The two sizes agree for uncompressed pixels only; compressed PVR data can declare more
        // memory than its first level uses.
        EXPECT_EQ(image.pixelBytes, image.memory);
        ASSERT_NE(image.pixels, nullptr);
    }
    // The RAW 5-6-5 case: 16384 bytes.
    sTextureImage raw;
    std::string error;
    ASSERT_TRUE(prepare(cases[0].file, raw, error));
    EXPECT_EQ(raw.memory, 16384u);
}

TEST(TextureImage, PaddingRepeatsTheLastColumnAndRow)
{
    // Three pixels pad to four, so exactly one column and one row are made up: column 3 from
    // column 2, and row 3 from row 2.
    const sPicture picture = quadrants(3, 3, kQuadrants);
    const std::string file = makeRaw(picture, 0);
    sTextureImage image;
    std::string error;
    ASSERT_TRUE(prepare(file, image, error)) << error;
    ASSERT_EQ(image.textureWidth, 4u);
    ASSERT_EQ(image.textureHeight, 4u);
    // Rows are stepped by the padded width of 4, not by the picture's 3.
    auto texel = [&](uint32_t x, uint32_t y) {
        const uint8_t* p = image.pixels + (y * 4 + x) * 4;
        return sPixel{p[0], p[1], p[2], p[3]};
    };
    auto same = [](const sPixel& a, const sPixel& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; };
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 3; ++x)
            EXPECT_TRUE(same(texel(x, y), picture.at(x, y))) << x << "," << y;
    // Clamping y to 2 also covers the corner: texel (3, 3) must equal picture pixel (2, 2).
    for (uint32_t y = 0; y < 4; ++y)
        EXPECT_TRUE(same(texel(3, y), picture.at(2, std::min<uint32_t>(y, 2)))) << y;
    for (uint32_t x = 0; x < 4; ++x)
        EXPECT_TRUE(same(texel(x, 3), picture.at(std::min<uint32_t>(x, 2), 2))) << x;
}

TEST(TextureImage, PaddedSidesMustFitTheMaximum)
{
    // 33 rounds up to 64, so a limit of 48 lies between the image width and the texture width and
    // shows which of them is checked.
    const std::string file = makeRaw(quadrants(33, 8, kQuadrants), 1);
    sTextureImage image;
    std::string error;
    EXPECT_FALSE(prepare(file, image, error, 48));   // 33 fits, 64 does not
    EXPECT_NE(error.find("64x8"), std::string::npos) << error;
    // The same file passes at 64, as the limit includes the padded side itself.
    EXPECT_TRUE(prepare(file, image, error, 64)) << error;
}

TEST(TextureImage, PvrIsDecodedOrPassedCompressed)
{
    // The 16 extra bytes take the place of smaller levels: the first level is 32 bytes and the
    // data is 48 in all.
    const std::string file = makePvr(8, 8, 25, pvrtcOfSize(8, 8, false) + std::string(16, 'x'));
    sTextureImageOptions options;
    sTextureImage image;
    std::string error;
    ASSERT_TRUE(Engine::prepareTextureImage(file.data(), file.size(), options, image, error)) << error;
    EXPECT_FALSE(image.compressed);
    EXPECT_EQ(image.textureWidth, 8u);
    // Decoding expands the level to 4 bytes per pixel, 256 in all, and the trailing 16 bytes add
    // nothing.
    EXPECT_EQ(image.memory, 8u * 8 * 4);
    EXPECT_EQ(image.pixels[0], 255);   // opaque red endpoint A
    EXPECT_EQ(image.pixels[3], 255);

    // The same image object is used again, so the second call must replace all the results of the
    // decoded one.
    options.compressedPvrtc = true;
    ASSERT_TRUE(Engine::prepareTextureImage(file.data(), file.size(), options, image, error)) << error;
    EXPECT_TRUE(image.compressed);
    EXPECT_EQ(image.pixelBytes, 32u);   // the first level only
    EXPECT_EQ(image.memory, 48u);       // the header's data size
    // The compressed level is passed on in place, so the file's bytes must stay alive for as long
    // as the image is used.
    EXPECT_EQ(image.pixels, reinterpret_cast<const uint8_t*>(file.data()) + 52);
}
