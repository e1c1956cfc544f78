#pragma once
// 4 by 4 float matrix; a new matrix is the identity.

namespace Engine {

struct cMatrix4 {
    float m[16];

    cMatrix4()
    {
        for (int i = 0; i < 16; ++i)
            m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    }
    cMatrix4(const cMatrix4& other) = default;
    cMatrix4& operator=(const cMatrix4& other) = default;
};

} // namespace Engine
