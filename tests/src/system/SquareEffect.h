#pragma once
// Effect files for tests that need live particles: one layer of still
// squares of one colour, written with the effect writer.

#include "SparkWriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace effecttest {

// A 2 x 2 uncompressed 32-bit TGA of one colour (top-left origin).
inline std::vector<uint8_t> solidTga(uint8_t r, uint8_t g, uint8_t b)
{
    std::vector<uint8_t> out = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 0x20};
    for (int i = 0; i < 4; ++i)
        out.insert(out.end(), {b, g, r, 255});
    return out;
}

// One emitter of that name with one layer "core" of squares 2 x halfSize
// wide that stand where they are born: 100 a second, each living one second
// (50 ticks). Callers change the layer (layers[0]) before writing.
inline sparkwriter::SparkDescription squareDescription(const std::string& emitterName, float halfSize,
                                                       uint8_t r = 255, uint8_t g = 255, uint8_t b = 255)
{
    sparkwriter::SparkDescription d;
    sparkwriter::Shape shape;
    shape.name = "dot";
    shape.id = 1;
    shape.frames.push_back({solidTga(r, g, b), halfSize, halfSize});
    d.shapes.push_back(shape);
    sparkwriter::EmitterPrototype emitter;
    emitter.name = emitterName;
    sparkwriter::LayerPrototype layer;
    layer.name = "core";
    layer.shapeId = 1;
    layer.birthRate = 100.0f;
    layer.life = 50.0f;
    layer.speed = 0.0f;
    emitter.layers.push_back(layer);
    d.emitters.push_back(emitter);
    return d;
}

// The file's bytes as the text a test bundle stores.
inline std::string sparkText(const sparkwriter::SparkDescription& d)
{
    const std::vector<uint8_t> bytes = sparkwriter::writeSpark(d);
    return std::string(bytes.begin(), bytes.end());
}

// One white 8 x 8 particle born at the emitter's point on the first update
// of a run; it stands still for five seconds.
inline std::string dotEffect()
{
    sparkwriter::SparkDescription d = squareDescription("dot", 4.0f);
    sparkwriter::LayerPrototype& layer = d.emitters[0].layers[0];
    layer = sparkwriter::LayerPrototype{};
    layer.shapeId = 1;
    layer.speed = 0.0f;
    layer.burstOnce = true;
    layer.burstCount = 1;
    layer.life = 250.0f;
    return sparkText(d);
}

} // namespace effecttest
