#pragma once
// Integer point or size.

#include <cstdint>

namespace Engine {

struct cPoint {
    int32_t x = 0;
    int32_t y = 0;

    cPoint() = default;
    cPoint(int32_t px, int32_t py) : x(px), y(py) {}
};

} // namespace Engine
