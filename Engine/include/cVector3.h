#pragma once
// Three-component float vector.

namespace Engine {

struct cVector3 {
    float x = 0;
    float y = 0;
    float z = 0;

    cVector3() = default;
    cVector3(float px, float py, float pz) : x(px), y(py), z(pz) {}
};

} // namespace Engine
