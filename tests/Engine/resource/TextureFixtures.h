#pragma once
// Image files made by the tests: RAW and PVR headers written by hand, JPEG
// through libjpeg, PNG through libpng, JNG through libmng's writer, and PVRTC
// blocks of known colours.

#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

struct sPixel {
    uint8_t r, g, b, a;
};

// An RGBA picture, rows top first.
struct sPicture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<sPixel> pixels;
    const sPixel& at(uint32_t x, uint32_t y) const { return pixels[size_t(y) * width + x]; }
};

// Four quadrants of the given colours: top-left, top-right, bottom-left, bottom-right.
sPicture quadrants(uint32_t width, uint32_t height, const sPixel (&colours)[4]);

// "RAW", the format byte, 16-bit sides, then the pixels converted to the
// format (1 = 5-6-5, 2 = 4-4-4-4, 3 = 5-5-5-1, other = 8-8-8-8).
std::string makeRaw(const sPicture& picture, uint8_t format);
// A RAW header only, with the given sides and format, followed by extra bytes.
std::string makeRawHeader(uint32_t width, uint32_t height, uint8_t format, size_t pixelBytes);

// The legacy 52-byte PVR header (type 24 or 25) followed by the data.
std::string makePvr(uint32_t width, uint32_t height, uint32_t pixelType, const std::string& data,
                    uint32_t declaredSize);
inline std::string makePvr(uint32_t width, uint32_t height, uint32_t pixelType, const std::string& data)
{
    return makePvr(width, height, pixelType, data, static_cast<uint32_t>(data.size()));
}

// PVRTC data from per-block words, blocks given row-major and stored twiddled.
struct sPvrtcBlock {
    uint32_t modulation = 0;
    uint32_t colour = 0;
};
std::string makePvrtcData(uint32_t blocksX, uint32_t blocksY, const std::vector<sPvrtcBlock>& blocksRowMajor);
// The twiddled position of block (x, y), written out bit by bit for the test.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY);

// Baseline JPEG of the picture's RGB at quality 100 without chroma subsampling.
std::string encodeJpeg(const sPicture& picture);
// 8-bit PNG, RGBA or RGB (alpha dropped).
std::string encodePng(const sPicture& picture, bool alpha);
// JNG (JHDR, JDAT, IEND) around a JPEG of the picture, written with libmng.
std::string encodeJng(const sPicture& picture);

} // namespace fixtures
