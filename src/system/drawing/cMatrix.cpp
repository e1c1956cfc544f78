/*
 * Fills rotation matrices in place, either in the plane or about the stored axis.
 */
#include "cMatrix.h"

#include <cmath>

cMatrix::cMatrix() = default;

cMatrix::cMatrix(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m_m[0][0] = c;
    m_m[0][1] = -s;
    m_m[1][0] = s;
    m_m[1][1] = c;
}

void cMatrix::setAngle(float angle)
{
    const float c = std::cos(angle);
    // With the default axis z of -1 this writes the same entries as the constructor; a z of 0
    // drops the sine terms.
    const float s = std::sin(angle) * m_axis[2];
    m_m[0][0] = c;
    m_m[0][1] = s;
    m_m[1][0] = -s;
    m_m[1][1] = c;
}

void cMatrix::setRotation(float angle)
{
    const float x = m_axis[0], y = m_axis[1], z = m_axis[2];
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float d = 1.0f - c;
    // Axis-angle formula; it yields a pure rotation only for an axis of length 1.
    const float rows[3][3] = {
        {c + x * x * d, x * y * d - z * s, x * z * d + y * s},
        {x * y * d + z * s, c + y * y * d, y * z * d - x * s},
        {x * z * d - y * s, y * z * d + x * s, c + z * z * d},
    };
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            m_m[r][k] = rows[r][k];
}
