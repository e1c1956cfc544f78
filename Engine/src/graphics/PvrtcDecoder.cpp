#include "graphics/PvrtcDecoder.h"

#include <algorithm>

namespace Engine {

namespace {

constexpr uint32_t kMaxSide = 1u << 16;
constexpr uint32_t kBlockHeight = 4;

bool isPowerOfTwo(uint32_t v) { return v != 0 && (v & (v - 1)) == 0; }

// Endpoint colour at working precision: 5 bits of red, green and blue and
// 4 bits of alpha.
struct sEndpoint {
    int r = 0, g = 0, b = 0, a = 0;
};

int widen4to5(uint32_t v) { return static_cast<int>((v << 1) | (v >> 3)); }
int widen3to5(uint32_t v) { return static_cast<int>((v << 2) | (v >> 1)); }

// Colour A: bits 1-15 of the colour word (bit 15 selects opaque RGB 5-5-4,
// else ARGB 3-4-4-3).
sEndpoint colourA(uint32_t word)
{
    sEndpoint c;
    if (word & 0x8000u) {
        c.r = static_cast<int>((word >> 10) & 31);
        c.g = static_cast<int>((word >> 5) & 31);
        c.b = widen4to5((word >> 1) & 15);
        c.a = 15;
    } else {
        c.a = static_cast<int>(((word >> 12) & 7) << 1);
        c.r = widen4to5((word >> 8) & 15);
        c.g = widen4to5((word >> 4) & 15);
        c.b = widen3to5((word >> 1) & 7);
    }
    return c;
}

// Colour B: bits 16-31 (bit 31 selects opaque RGB 5-5-5, else ARGB 3-4-4-4).
sEndpoint colourB(uint32_t word)
{
    sEndpoint c;
    if (word & 0x80000000u) {
        c.r = static_cast<int>((word >> 26) & 31);
        c.g = static_cast<int>((word >> 21) & 31);
        c.b = static_cast<int>((word >> 16) & 31);
        c.a = 15;
    } else {
        c.a = static_cast<int>(((word >> 28) & 7) << 1);
        c.r = widen4to5((word >> 24) & 15);
        c.g = widen4to5((word >> 20) & 15);
        c.b = widen4to5((word >> 16) & 15);
    }
    return c;
}

// Position of block (x, y) in the data: the low bits of both coordinates
// interleaved (y in the even bits), the rest of the longer side above them.
uint32_t twiddledIndex(uint32_t x, uint32_t y, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t shorter = std::min(blocksX, blocksY);
    uint32_t index = 0;
    uint32_t bit = 0;
    for (uint32_t mask = 1; mask < shorter; mask <<= 1, ++bit) {
        if (y & mask)
            index |= 1u << (2 * bit);
        if (x & mask)
            index |= 1u << (2 * bit + 1);
    }
    const uint32_t rest = (blocksX > blocksY ? x : y) >> bit;
    return index | (rest << (2 * bit));
}

uint32_t readWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Modulation weights (in eighths of the way from colour A to colour B) of
// two-bit values.
constexpr int kWeights[4] = {0, 3, 5, 8};
// Marks a 4 bpp pixel of the punch-through mode whose alpha is 0.
constexpr int kPunchThrough = -1;

struct sDecoder {
    const uint8_t* data;
    uint32_t width, height;    // decoded grid (the image padded to 2 x 2 blocks)
    uint32_t blockWidth;       // 4 or 8
    uint32_t blocksX, blocksY;
    bool twoBpp;

    std::vector<sEndpoint> a, b;      // per block, row-major
    std::vector<uint8_t> mode;        // per block: the mode bit (4 bpp), 0-3 (2 bpp, below)
    std::vector<int> weight;          // per pixel; -2 while still to be interpolated (2 bpp)

    uint32_t modWord(uint32_t bx, uint32_t by) const
    {
        return readWord(data + 8 * size_t(twiddledIndex(bx, by, blocksX, blocksY)));
    }
    uint32_t colourWord(uint32_t bx, uint32_t by) const
    {
        return readWord(data + 8 * size_t(twiddledIndex(bx, by, blocksX, blocksY)) + 4);
    }

    void readBlocks()
    {
        const size_t blocks = size_t(blocksX) * blocksY;
        a.resize(blocks);
        b.resize(blocks);
        mode.resize(blocks);
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                const uint32_t word = colourWord(bx, by);
                const size_t i = size_t(by) * blocksX + bx;
                a[i] = colourA(word);
                b[i] = colourB(word);
                mode[i] = static_cast<uint8_t>(word & 1);
            }
    }

    int& weightAt(uint32_t x, uint32_t y) { return weight[size_t(y) * width + x]; }

    void readModulation4()
    {
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                uint32_t bits = modWord(bx, by);
                const bool punchThrough = mode[size_t(by) * blocksX + bx] != 0;
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 4; ++x, bits >>= 2) {
                        const uint32_t v = bits & 3;
                        int w = kWeights[v];
                        if (punchThrough)
                            w = v == 0 ? 0 : v == 3 ? 8 : v == 1 ? 4 : kPunchThrough;
                        weightAt(bx * 4 + x, by * 4 + y) = w;
                    }
            }
    }

    // 2 bpp: either one bit per pixel (mode bit 0), or two bits for every
    // second pixel of a checkerboard with the others averaged from their
    // neighbours: horizontally and vertically, horizontally only or
    // vertically only.
    enum { kDirect = 0, kBoth = 1, kHorizontal = 2, kVertical = 3 };

    void readModulation2()
    {
        for (uint32_t by = 0; by < blocksY; ++by)
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                uint32_t bits = modWord(bx, by);
                uint8_t& m = mode[size_t(by) * blocksX + bx];
                if (m == 0) {
                    for (uint32_t y = 0; y < 4; ++y)
                        for (uint32_t x = 0; x < 8; ++x, bits >>= 1)
                            weightAt(bx * 8 + x, by * 4 + y) = (bits & 1) ? 8 : 0;
                    continue;
                }
                m = kBoth;
                if (bits & 1) {
                    // The low bit of the first stored value chooses a one-way
                    // mode; the low bit of the centre value (4, 2) chooses which.
                    m = (bits & (1u << 20)) ? kVertical : kHorizontal;
                    bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
                }
                bits = (bits & ~1u) | ((bits >> 1) & 1u);
                for (uint32_t y = 0; y < 4; ++y)
                    for (uint32_t x = 0; x < 8; ++x) {
                        int& w = weightAt(bx * 8 + x, by * 4 + y);
                        if (((x ^ y) & 1) == 0) {
                            w = kWeights[bits & 3];
                            bits >>= 2;
                        } else {
                            w = -2;
                        }
                    }
            }
        // Checkerboard gaps: stored neighbours only (the grid's sides are even,
        // so a gap's four neighbours are never gaps themselves).
        std::vector<int> filled(weight);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                if (weightAt(x, y) != -2)
                    continue;
                const uint32_t left = weightAt((x + width - 1) % width, y);
                const uint32_t right = weightAt((x + 1) % width, y);
                const uint32_t up = weightAt(x, (y + height - 1) % height);
                const uint32_t down = weightAt(x, (y + 1) % height);
                const uint8_t m = mode[size_t(y / 4) * blocksX + x / 8];
                int w;
                if (m == kHorizontal)
                    w = static_cast<int>((left + right + 1) / 2);
                else if (m == kVertical)
                    w = static_cast<int>((up + down + 1) / 2);
                else
                    w = static_cast<int>((left + right + up + down + 2) / 4);
                filled[size_t(y) * width + x] = w;
            }
        weight.swap(filled);
    }

    void decode(uint32_t outWidth, uint32_t outHeight, std::vector<uint8_t>& rgba)
    {
        weight.assign(size_t(width) * height, 0);
        readBlocks();
        if (twoBpp)
            readModulation2();
        else
            readModulation4();

        const uint32_t bw = blockWidth;
        const uint32_t bh = kBlockHeight;
        const int area = static_cast<int>(bw * bh);
        rgba.resize(size_t(outWidth) * outHeight * 4);
        for (uint32_t y = 0; y < outHeight; ++y) {
            // Block centres lie at half a block; pixels between two centres
            // blend the two blocks' endpoints.
            const uint32_t gy = y + height - bh / 2;
            const uint32_t y0 = (gy / bh) % blocksY;
            const uint32_t y1 = (y0 + 1) % blocksY;
            const int fy = static_cast<int>(gy % bh);
            for (uint32_t x = 0; x < outWidth; ++x) {
                const uint32_t gx = x + width - bw / 2;
                const uint32_t x0 = (gx / bw) % blocksX;
                const uint32_t x1 = (x0 + 1) % blocksX;
                const int fx = static_cast<int>(gx % bw);
                const int w00 = (static_cast<int>(bw) - fx) * (static_cast<int>(bh) - fy);
                const int w10 = fx * (static_cast<int>(bh) - fy);
                const int w01 = (static_cast<int>(bw) - fx) * fy;
                const int w11 = fx * fy;
                const size_t i00 = size_t(y0) * blocksX + x0, i10 = size_t(y0) * blocksX + x1;
                const size_t i01 = size_t(y1) * blocksX + x0, i11 = size_t(y1) * blocksX + x1;
                auto blend = [&](const std::vector<sEndpoint>& c, int sEndpoint::*channel, int maxValue) {
                    const int sum = (c[i00].*channel) * w00 + (c[i10].*channel) * w10 +
                                    (c[i01].*channel) * w01 + (c[i11].*channel) * w11;
                    return (sum * 255 + maxValue * area / 2) / (maxValue * area);
                };
                const int ca[4] = {blend(a, &sEndpoint::r, 31), blend(a, &sEndpoint::g, 31),
                                   blend(a, &sEndpoint::b, 31), blend(a, &sEndpoint::a, 15)};
                const int cb[4] = {blend(b, &sEndpoint::r, 31), blend(b, &sEndpoint::g, 31),
                                   blend(b, &sEndpoint::b, 31), blend(b, &sEndpoint::a, 15)};
                int w = weight[size_t(y) * width + x];
                const bool transparent = w == kPunchThrough;
                if (transparent)
                    w = 4;
                uint8_t* out = rgba.data() + (size_t(y) * outWidth + x) * 4;
                for (int k = 0; k < 4; ++k)
                    out[k] = static_cast<uint8_t>((ca[k] * (8 - w) + cb[k] * w + 4) / 8);
                if (transparent)
                    out[3] = 0;
            }
        }
    }
};

struct sGrid {
    uint32_t width, height, blockWidth, blocksX, blocksY;
};

bool gridOf(uint32_t width, uint32_t height, bool twoBpp, sGrid& grid)
{
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || width > kMaxSide || height > kMaxSide)
        return false;
    grid.blockWidth = twoBpp ? 8 : 4;
    grid.width = std::max(width, 2 * grid.blockWidth);
    grid.height = std::max(height, 2 * kBlockHeight);
    grid.blocksX = grid.width / grid.blockWidth;
    grid.blocksY = grid.height / kBlockHeight;
    return true;
}

} // namespace

size_t pvrtcDataSize(uint32_t width, uint32_t height, bool twoBitsPerPixel)
{
    sGrid grid;
    if (!gridOf(width, height, twoBitsPerPixel, grid))
        return 0;
    return size_t(grid.blocksX) * grid.blocksY * 8;
}

bool decodePvrtc(const uint8_t* data, size_t size, uint32_t width, uint32_t height,
                 bool twoBitsPerPixel, std::vector<uint8_t>& rgba)
{
    rgba.clear();
    sGrid grid;
    if (!data || !gridOf(width, height, twoBitsPerPixel, grid) ||
        size < size_t(grid.blocksX) * grid.blocksY * 8)
        return false;
    sDecoder decoder{data, grid.width, grid.height, grid.blockWidth, grid.blocksX, grid.blocksY,
                     twoBitsPerPixel, {}, {}, {}, {}};
    decoder.decode(width, height, rgba);
    return true;
}

} // namespace Engine
