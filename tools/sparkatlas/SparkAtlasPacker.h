#pragma once
// Packs images into one particle atlas: every shape (a name and its frames)
// gets its frames placed on shelves of a power-of-two RGBA page, each frame
// surrounded by a border of its own edge pixels so that filtering never
// reaches a neighbour. The result is the atlas file's bytes:
//   shape count S, S x {name hash, first frame, frame count} sorted by hash,
//   frame count F, F x {uA, vA, uB, vB} (floats), width, height,
//   width x height RGBA pixels, row after row (all little-endian).

#include "system/gfxparticle/SparkNameHash.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace sparkatlas {

class AtlasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;  // width x height x 4, top row first
};

struct ShapeInput {
    std::string name;
    std::vector<Image> frames;
};

struct Options {
    uint32_t padding = 1;   // border pixels around every frame
    uint32_t maxSide = 4096;
};

// Where a frame went: its pixels start at (x, y) of the page.
struct Placement {
    size_t shape = 0, frame = 0;
    uint32_t x = 0, y = 0;
};

struct Layout {
    uint32_t width = 0, height = 0;
    std::vector<Placement> placements;
};

inline uint32_t nextPowerOfTwo(uint64_t v)
{
    uint64_t p = 1;
    while (p < v)
        p <<= 1;
    return p > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(p);
}

// Shelves of the frames sorted tallest first on pages of every power-of-two
// width; the page of least area wins (the narrower one on a tie).
inline Layout layOut(const std::vector<ShapeInput>& shapes, const Options& options)
{
    struct Item {
        size_t shape, frame;
        uint64_t w, h;  // with the border
    };
    std::vector<Item> items;
    uint64_t widest = 1;
    for (size_t s = 0; s < shapes.size(); ++s)
        for (size_t f = 0; f < shapes[s].frames.size(); ++f) {
            const Image& image = shapes[s].frames[f];
            const uint64_t w = uint64_t(image.width) + 2ull * options.padding;
            const uint64_t h = uint64_t(image.height) + 2ull * options.padding;
            items.push_back({s, f, w, h});
            widest = std::max(widest, w);
        }
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        return a.h != b.h ? a.h > b.h : a.w > b.w;
    });

    Layout best;
    uint64_t bestArea = 0;
    for (uint64_t width = nextPowerOfTwo(widest); width != 0 && width <= options.maxSide; width <<= 1) {
        Layout layout;
        uint64_t x = 0, y = 0, shelf = 0;
        for (const Item& item : items) {
            if (x + item.w > width) {
                y += shelf;
                x = 0;
                shelf = 0;
            }
            layout.placements.push_back({item.shape, item.frame, uint32_t(x + options.padding),
                                         uint32_t(y + options.padding)});
            x += item.w;
            shelf = std::max(shelf, item.h);
        }
        const uint64_t height = nextPowerOfTwo(std::max<uint64_t>(y + shelf, 1));
        if (height == 0 || height > options.maxSide)
            continue;
        const uint64_t area = width * height;
        if (bestArea == 0 || area < bestArea) {
            bestArea = area;
            layout.width = uint32_t(width);
            layout.height = uint32_t(height);
            best = std::move(layout);
        }
    }
    if (bestArea == 0)
        throw AtlasError("the images do not fit a page of " + std::to_string(options.maxSide) + " pixels a side");
    return best;
}

inline void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void putFloat(std::vector<uint8_t>& out, float f)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    put32(out, bits);
}

inline std::vector<uint8_t> packAtlas(const std::vector<ShapeInput>& shapes, const Options& options = Options())
{
    if (options.maxSide == 0 || options.maxSide > 16384)
        throw AtlasError("the largest side must lie in 1..16384");
    if (options.padding > 64)
        throw AtlasError("the border is at most 64 pixels");

    // The file's shape order: by name hash; equal hashes would be one shape.
    std::vector<size_t> order(shapes.size());
    for (size_t i = 0; i < shapes.size(); ++i) {
        order[i] = i;
        const ShapeInput& s = shapes[i];
        if (s.name.empty())
            throw AtlasError("a shape without a name");
        if (s.frames.empty())
            throw AtlasError("shape '" + s.name + "' has no frames");
        for (const Image& image : s.frames)
            if (image.width == 0 || image.height == 0 ||
                image.rgba.size() != uint64_t(image.width) * image.height * 4)
                throw AtlasError("shape '" + s.name + "' has an empty or malformed frame");
    }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return sparkNameHash(shapes[a].name.c_str()) < sparkNameHash(shapes[b].name.c_str());
    });
    for (size_t i = 1; i < order.size(); ++i) {
        const ShapeInput& a = shapes[order[i - 1]];
        const ShapeInput& b = shapes[order[i]];
        if (sparkNameHash(a.name.c_str()) == sparkNameHash(b.name.c_str()))
            throw AtlasError(a.name == b.name ? "shape '" + a.name + "' is given twice"
                                              : "shapes '" + a.name + "' and '" + b.name + "' share a name hash");
    }

    const Layout layout = layOut(shapes, options);
    const uint32_t W = layout.width, H = layout.height;
    std::vector<uint8_t> page(size_t(W) * H * 4, 0);
    std::vector<std::vector<const Placement*>> where(shapes.size());
    for (size_t s = 0; s < shapes.size(); ++s)
        where[s].resize(shapes[s].frames.size(), nullptr);
    for (const Placement& p : layout.placements) {
        where[p.shape][p.frame] = &p;
        const Image& image = shapes[p.shape].frames[p.frame];
        const int64_t pad = options.padding;
        for (int64_t y = -pad; y < int64_t(image.height) + pad; ++y)
            for (int64_t x = -pad; x < int64_t(image.width) + pad; ++x) {
                const int64_t sx = std::clamp<int64_t>(x, 0, image.width - 1);
                const int64_t sy = std::clamp<int64_t>(y, 0, image.height - 1);
                const int64_t px = int64_t(p.x) + x, py = int64_t(p.y) + y;
                std::memcpy(&page[(size_t(py) * W + size_t(px)) * 4],
                            &image.rgba[(size_t(sy) * image.width + size_t(sx)) * 4], 4);
            }
    }

    std::vector<uint8_t> out;
    put32(out, uint32_t(shapes.size()));
    uint32_t first = 0;
    for (size_t i : order) {
        put32(out, sparkNameHash(shapes[i].name.c_str()));
        put32(out, first);
        put32(out, uint32_t(shapes[i].frames.size()));
        first += uint32_t(shapes[i].frames.size());
    }
    put32(out, first);
    for (size_t i : order)
        for (size_t f = 0; f < shapes[i].frames.size(); ++f) {
            const Placement& p = *where[i][f];
            const Image& image = shapes[i].frames[f];
            // Powers of two keep these exact.
            putFloat(out, float(p.x) / float(W));
            putFloat(out, float(p.y) / float(H));
            putFloat(out, float(p.x + image.width) / float(W));
            putFloat(out, float(p.y + image.height) / float(H));
        }
    put32(out, W);
    put32(out, H);
    out.insert(out.end(), page.begin(), page.end());
    return out;
}

} // namespace sparkatlas
