#pragma once
// A small rotation: an axis and a 3 x 4 matrix (rows row-major, the fourth
// column unused and 0), used by particle emitters and turrets.

class cMatrix {
public:
    // Identity about the axis (0, 0, -1).
    cMatrix();
    // A rotation by angle radians in the plane, axis (0, 0, -1).
    explicit cMatrix(float angle);
    virtual ~cMatrix() = default;

    // Rewrites the upper-left 2 x 2 part for angle (by the sign of the
    // axis's z); the other entries stay.
    void setAngle(float angle);
    // A rotation by angle about the stored axis.
    void setRotation(float angle);

    float m_axis[3] = {0.0f, 0.0f, -1.0f};
    float m_m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
};
