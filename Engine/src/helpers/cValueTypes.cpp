// Small value types: vector geometry and colour packing.

#include "cColor.h"
#include "cVector2.h"

#include <algorithm>
#include <cmath>

namespace Engine {

// ---- cVector2 -------------------------------------------------------------------

float cVector2::length() const
{
    return std::sqrt(x * x + y * y);
}

void cVector2::normalize()
{
    const float len = length();
    // Written as a negation so that a NaN length is caught along with zero; such a vector stays
    // unchanged.
    if (!(len > 0))
        return;
    const float inv = 1.0f / len;
    x *= inv;
    y *= inv;
}

float cVector2::getAngle() const
{
    // In radians from -pi to pi, measured from the positive x axis: (0, 1) gives pi/2.
    return std::atan2(y, x);
}

float cVector2::getAngle(const cVector2& other) const
{
    // Works on copies and gives an angle without direction, 0 to pi. A zero vector stays zero, so
    // the dot product is 0 and the result pi/2.
    cVector2 a(*this);
    cVector2 b(other);
    a.normalize();
    b.normalize();
    // Rounding can push the dot product of parallel vectors past 1.
    const float dot = std::clamp(a.x * b.x + a.y * b.y, -1.0f, 1.0f);
    return std::acos(dot);
}

// ---- cColor ---------------------------------------------------------------------

namespace {

uint32_t channelByte(float c)
{
    if (c >= 1.0f)
        return 255;
    if (!(c > 0.0f))   // also NaN
        return 0;
    // The half rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<uint32_t>(c * 255.0f + 0.5f);
}

float byteChannel(uint32_t word, int shift)
{
    return static_cast<float>((word >> shift) & 0xFF) * (1.0f / 255.0f);
}

} // namespace

uint32_t cColor::toABGR() const
{
    // Red ends up in the lowest byte: opaque red is 0xFF0000FF here and 0xFFFF0000 in toARGB.
    return channelByte(red) | channelByte(green) << 8 | channelByte(blue) << 16 | channelByte(alpha) << 24;
}

uint32_t cColor::toARGB() const
{
    return channelByte(blue) | channelByte(green) << 8 | channelByte(red) << 16 | channelByte(alpha) << 24;
}

void cColor::fromARGB(uint32_t argb)
{
    alpha = byteChannel(argb, 24);
    fromRGB(argb);
}

void cColor::fromRGB(uint32_t rgb)
{
    // Alpha keeps its value and the top byte of rgb is ignored, which lets fromARGB pass its whole
    // word on.
    red = byteChannel(rgb, 16);
    green = byteChannel(rgb, 8);
    blue = byteChannel(rgb, 0);
}

} // namespace Engine
