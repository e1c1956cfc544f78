#pragma once
// Turns drags and flicks of pointer 0 into a per-frame scroll movement with
// momentum: while the finger drags, the movement is the finger's step; after
// the release the last speed coasts on and decays by 10 per second.

#include "cRect.h"
#include "cVector2.h"

#include <memory>

class cFlickScroll {
public:
    enum eAxis { AXIS_VERTICAL = 0, AXIS_HORIZONTAL = 1 };
    enum eDirection { DIR_FORWARD = 0, DIR_BACKWARD = 1, DIR_NONE = 2 };

    // axis 1 is horizontal, any other value vertical.
    explicit cFlickScroll(int axis);

    // Advances one frame. True in the frame a drag starts, in every frame at
    // rest, and in the release frame of a tap; false while dragging, while a
    // touch held outside the rectangle waits, and while coasting.
    bool update(float frameTime);
    // A touch that starts outside this rectangle (relative to the origin)
    // does not start a drag.
    void setRect(const Engine::cRect& rect);

    bool isDragging() const { return m_dragging; }
    float getSpeed() const { return m_speed; }
    int getDirection() const { return m_direction; }

    int m_axis;
    bool m_dragging = false;
    bool m_tapCandidate = false;
    Engine::cVector2 m_lastPoint;
    Engine::cVector2 m_pressPoint;
    // The owner's offset, subtracted from the touch before the rectangle test.
    Engine::cVector2 m_origin;
    // This frame's scroll movement, (0, 0) at rest.
    Engine::cVector2 m_movement;
    float m_speed = 0.0f;
    int m_direction = DIR_NONE;
    std::unique_ptr<Engine::cRect> m_rect;
};
