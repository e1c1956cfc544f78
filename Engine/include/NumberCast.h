#pragma once
// Float to integer conversion that is defined for every input.

#include <cmath>
#include <limits>
#include <type_traits>

namespace Engine {

// The value truncated toward zero; past the ends of Int's range the nearest
// end, NaN the fallback.
template <typename Int, typename Float>
Int clampedCast(Float value, Int fallback = Int{})
{
    static_assert(std::is_integral<Int>::value && std::is_floating_point<Float>::value, "float to integer");
    if (std::isnan(value))
        return fallback;
    const double v = static_cast<double>(value);
    // max + 1 and min are powers of two, exact in a double.
    if (v >= static_cast<double>(std::numeric_limits<Int>::max()) + 1.0)
        return std::numeric_limits<Int>::max();
    if (v <= static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(value);
}

} // namespace Engine
