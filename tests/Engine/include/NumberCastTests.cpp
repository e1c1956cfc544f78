// Float to integer conversion over the whole float range.

#include "NumberCast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

// One table feeds the signed and unsigned conversions with the same floats, so a row can show
// where the two ranges part: -2.9 gives -2 as int32_t and 0 as uint32_t. In range the fraction is
// dropped, beyond it the nearest end is returned, and NaN, which has no nearest end, gives a
// fallback that is 0 unless one is passed.
struct sCase {
    double value;
    int32_t asInt;
    uint32_t asUnsigned;
};

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(NumberCast, TruncatesInRangeAndClampsBeyondIt)
{
    const sCase cases[] = {
        {0.0, 0, 0u},
        {2.9, 2, 2u},
        {-2.9, -2, 0u},
        {2147483647.0, 2147483647, 2147483648u},   // 2147483648 as a float
        {2147483600.0, 2147483647, 2147483648u},   // rounds up to 2^31 as a float
        {1e30, 2147483647, 4294967295u},
        {-1e30, std::numeric_limits<int32_t>::min(), 0u},
        {4294967040.0, 2147483647, 4294967040u},
        {-2147483648.0, std::numeric_limits<int32_t>::min(), 0u},
    };
    for (const sCase& c : cases) {
        // The expected values follow the float, not the double: 2147483647.0 becomes 2147483648,
        // which int32_t clamps and uint32_t holds.
        const float f = static_cast<float>(c.value);
        EXPECT_EQ(Engine::clampedCast<int32_t>(f), c.asInt) << c.value;
        EXPECT_EQ(Engine::clampedCast<uint32_t>(f), c.asUnsigned) << c.value;
    }
}

TEST(NumberCast, NaNGivesTheFallbackAndInfinitiesTheEnds)
{
    EXPECT_EQ(Engine::clampedCast<int32_t>(kNaN), 0);
    EXPECT_EQ(Engine::clampedCast<int32_t>(kNaN, 7), 7);
    EXPECT_EQ(Engine::clampedCast<int32_t>(kInf), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Engine::clampedCast<int32_t>(-kInf), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(Engine::clampedCast<int64_t>(1e30), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(Engine::clampedCast<int64_t>(-1e30), std::numeric_limits<int64_t>::min());
    // Clamped to 255, where modulo wrapping would give 44.
    EXPECT_EQ(Engine::clampedCast<uint8_t>(300.0f), 255u);
}

} // namespace
