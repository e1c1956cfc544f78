// Random numbers on the C library generator.

#include "Random.h"

#include "EngineAssert.h"

#include <cstdint>
#include <cstdlib>

namespace Engine {

// Wraps std::rand for float, int and raw values; a positive seed reseeds the one generator they
// share, so it also changes what later unseeded calls return.
float randomFloat(float min, float max, float seed)
{
    if (seed > 0)
        std::srand(static_cast<unsigned int>(seed));
    const float r = static_cast<float>(std::rand());
    const float twoToMinus31 = 1.0f / 2147483648.0f;
    return min + ((max - min) * r) * twoToMinus31;
}

int randomInt(int min, int max, int seed)
{
    if (seed >= 1)
        std::srand(static_cast<unsigned int>(seed));
    if (max <= min) {
        ENGINE_SOFT_ASSERT(max > min, "randomInt: max must be greater than min");
        return min;
    }
    // Widened to 64 bits because max - min can overflow int.
    const int64_t range = static_cast<int64_t>(max) - min;
    // max itself is excluded: min 3 and max 6 give a range of 3, so 3, 4 or 5.
    return static_cast<int>(min + std::rand() % range);
}

int random(int seed)
{
    if (seed > 0)
        std::srand(static_cast<unsigned int>(seed));
    return std::rand();
}

int32_t roundToInt(float value)
{
    return static_cast<int32_t>(value + 0.5f);
}

} // namespace Engine
