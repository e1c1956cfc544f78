#pragma once
// Float rectangle with an "empty" flag: a new rectangle is all zero and empty.

#include "cPoint.h"
#include "cVector2.h"

namespace Engine {

struct cRect {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    bool empty = true;

    cRect() = default;
    // A copy takes the four coordinates and is never empty.
    cRect(const cRect& other)
        : left(other.left), top(other.top), right(other.right), bottom(other.bottom), empty(false) {}
    cRect& operator=(const cRect& other) = default;
    // Top-left corner and size, computed in integers.
    cRect(const cPoint& topLeft, int32_t width, int32_t height)
        : left(static_cast<float>(topLeft.x)), top(static_cast<float>(topLeft.y)),
          right(static_cast<float>(topLeft.x + width)), bottom(static_cast<float>(topLeft.y + height)),
          empty(false) {}

    float width() const { return right - left; }
    float height() const { return bottom - top; }

    // left <= x < right and top <= y < bottom.
    bool isInside(const cVector2& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    // Grows to include the point; an empty rectangle becomes that point.
    void extend(float x, float y)
    {
        if (empty) {
            left = right = x;
            top = bottom = y;
            empty = false;
            return;
        }
        if (x < left) left = x;
        if (y < top) top = y;
        if (x > right) right = x;
        if (y > bottom) bottom = y;
    }
};

} // namespace Engine
