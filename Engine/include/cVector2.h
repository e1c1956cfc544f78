#pragma once
// Two-component float vector: positions, sizes, offsets.

#include "cPoint.h"

namespace Engine {

struct cVector2 {
    float x = 0;
    float y = 0;

    cVector2() = default;
    cVector2(float px, float py) : x(px), y(py) {}
    explicit cVector2(const cPoint& p)
        : x(static_cast<float>(p.x)), y(static_cast<float>(p.y)) {}

    float length() const;
    // Scales to unit length; a zero vector stays zero.
    void normalize();
    // Angle of this vector, atan2(y, x), in radians.
    float getAngle() const;
    // Unsigned angle between this vector and another, 0 to pi.
    float getAngle(const cVector2& other) const;
};

} // namespace Engine
