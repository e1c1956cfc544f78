#pragma once
// Particle atlas files for the tests, laid out byte by byte: shape count,
// shapes {hash, first frame, frame count}, frame count, frames {uA, vA, uB,
// vB}, width, height, RGBA pixels.

#include "system/gfxparticle/SparkBitmapsFile.h"

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace atlastest {

struct sShape {
    uint32_t hash, first, count;
};
struct sFrame {
    float uA, vA, uB, vB;
};

inline void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline void putFloat(std::string& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// Tables and size only; the pixels follow with pixels().
inline std::string header(const std::vector<sShape>& shapes, const std::vector<sFrame>& frames, uint32_t width,
                          uint32_t height)
{
    std::string out;
    put32(out, static_cast<uint32_t>(shapes.size()));
    for (const sShape& s : shapes) {
        put32(out, s.hash);
        put32(out, s.first);
        put32(out, s.count);
    }
    put32(out, static_cast<uint32_t>(frames.size()));
    for (const sFrame& f : frames) {
        putFloat(out, f.uA);
        putFloat(out, f.vA);
        putFloat(out, f.uB);
        putFloat(out, f.vB);
    }
    put32(out, width);
    put32(out, height);
    return out;
}

// RGBA bytes row after row from colour(x, y) = {r, g, b, a}.
inline std::string pixels(uint32_t width, uint32_t height,
                          const std::function<std::vector<uint8_t>(uint32_t, uint32_t)>& colour)
{
    std::string out;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint8_t c : colour(x, y))
                out.push_back(static_cast<char>(c));
    return out;
}

// The shapes of those names (frames counted in order), sorted by hash.
inline std::vector<sShape> shapesOf(const std::vector<std::pair<std::string, uint32_t>>& named)
{
    std::vector<sShape> shapes;
    uint32_t first = 0;
    for (const auto& n : named) {
        shapes.push_back({SparkBitmapsFile::hashName(n.first.c_str()), first, n.second});
        first += n.second;
    }
    std::sort(shapes.begin(), shapes.end(), [](const sShape& a, const sShape& b) { return a.hash < b.hash; });
    return shapes;
}

} // namespace atlastest
