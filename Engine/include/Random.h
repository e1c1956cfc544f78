#pragma once
// Random numbers from the C library generator, shared by every caller.

#include <cstdint>

namespace Engine {

// A float in [min, max]; a seed above 0 reseeds the generator first.
float randomFloat(float min, float max, float seed = 0);
// An integer in [min, max); a seed of 1 or more reseeds first. max must exceed min.
int randomInt(int min, int max, int seed = 0);
// The next raw generator value; a seed above 0 reseeds first.
int random(int seed = 0);
// value + 0.5, truncated toward zero.
int32_t roundToInt(float value);

} // namespace Engine
