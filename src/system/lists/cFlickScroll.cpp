/*
 * Drives scrolling from pointer 0, one update() per frame. While touched, it derives movement,
 * speed and direction from the step between two frames; once released, it tests for a tap and then
 * coasts on the last speed until that fades out.
 */
#include "cFlickScroll.h"

#include "shell/cApp.h"

#include <cmath>

cFlickScroll::cFlickScroll(int axis) : m_axis(axis) {}

void cFlickScroll::setRect(const Engine::cRect& rect) { m_rect = std::make_unique<Engine::cRect>(rect); }

bool cFlickScroll::update(float frameTime)
{
    Engine::cVector2 point;
    if (cApp::isTouchDown(0, &point)) {
        bool answer = false;
        if (m_dragging) {
            // The movement is last point minus current point, so a finger moving up or left gives
            // positive values and DIR_FORWARD.
            m_movement = Engine::cVector2(m_lastPoint.x - point.x, m_lastPoint.y - point.y);
            const float along = m_axis == AXIS_HORIZONTAL ? m_movement.x : m_movement.y;
            // A frame without time keeps the last speed rather than dividing by zero.
            if (frameTime > 0.0f)
                m_speed = std::fabs(along) / frameTime;
            m_direction = along > 0.0f ? DIR_FORWARD : DIR_BACKWARD;
        } else if (m_rect &&
                   !m_rect->isInside(Engine::cVector2(point.x - m_origin.x, point.y - m_origin.y))) {
            answer = false;
        } else {
            m_tapCandidate = true;
            m_pressPoint = point;
            m_dragging = true;
            answer = true;
        }
        m_lastPoint = point;
        return answer;
    }

    bool answer = false;
    if (m_tapCandidate) {
        m_tapCandidate = false;
        const float dx = m_pressPoint.x - m_lastPoint.x;
        const float dy = m_pressPoint.y - m_lastPoint.y;
        // The squared distance is compared without a root, so getTapDistance() acts as a squared
        // limit.
        answer = dx * dx + dy * dy <= cApp::getTapDistance();
    }
    m_dragging = false;

    if (m_speed > 1.0f) {
        const float sign = m_direction == DIR_FORWARD ? 1.0f : m_direction == DIR_BACKWARD ? -1.0f : 0.0f;
        const float step = frameTime * m_speed * sign;
        m_movement = Engine::cVector2(step, step);
        // At speed 600 and a frame of 0.016 s the step is 9.6 and the speed falls to 504. At 1 or
        // below, coasting ends.
        m_speed -= frameTime * 10.0f * m_speed;
        return answer;
    }
    m_speed = 0.0f;
    m_movement = Engine::cVector2(0.0f, 0.0f);
    return true;
}
