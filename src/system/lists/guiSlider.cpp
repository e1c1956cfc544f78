/*
 * Keeps one value between a minimum and a maximum and lets touch move it in two ways that exclude
 * each other: while the knob is pressed, onMove maps the finger's place along the track to a
 * value; otherwise the flick scroller's movement is scaled by m_scrollLength and added. Both end
 * in setValue, which clamps, and draw turns the value back into a knob position.
 */
#include "guiSlider.h"

#include "cFlickScroll.h"
#include "system/drawing/gfxSprite.h"

#include "shell/cApp.h"
#include "Conversions.h"
#include "Platform.h"
#include "iXML.h"

#include <cmath>

guiSlider::guiSlider(int id, const Engine::iXML* parent, const char* tag) : guiButton(id, parent, tag)
{
    Engine::iXML* element = nullptr;
    if (!parent || !tag || !parent->getChild(Engine::cString(tag), element) || !element)
        return;

    int flag = 0;
    flag << element->getAttribute("ignore_wheel");
    m_ignoreWheel = flag != 0;

    Engine::iXML* button = nullptr;
    if (!element->getChild(Engine::cString("button"), button) || !button) {
        Platform::log("(WW:guiSlider::guiSlider) no 'button' element: the slider has no track");
        return;
    }
    flag = 0;
    flag << button->getAttribute("vertical");
    m_vertical = flag != 0;
    m_trackPosition << button->getAttribute("position");
    m_length << button->getAttribute("length");
    m_min << button->getAttribute("min");
    m_max << button->getAttribute("max");

    m_flick = std::make_unique<cFlickScroll>(m_vertical ? cFlickScroll::AXIS_VERTICAL : cFlickScroll::AXIS_HORIZONTAL);
    if (m_vertical)
        m_trackRect = std::make_unique<Engine::cRect>(
            Engine::cPoint(static_cast<int32_t>(m_trackPosition.x - 20.0f), static_cast<int32_t>(m_trackPosition.y)), 40,
            m_length);
    else
        m_trackRect = std::make_unique<Engine::cRect>(
            Engine::cPoint(static_cast<int32_t>(m_trackPosition.x), static_cast<int32_t>(m_trackPosition.y - 20.0f)),
            m_length, 40);
    if (m_length == 0)
        Platform::log("(WW:guiSlider::guiSlider) length 0 refused: the knob does not follow the finger");
    // Brings the initial 0 into the range just read: a minimum of 5 makes it 5.
    setValue(m_value);
}

guiSlider::~guiSlider() = default;

void guiSlider::draw()
{
    if (gfxSprite* knob = m_current.get()) {
        const float range = m_max - m_min;
        // An empty range keeps the knob at the start of the track.
        const float along = range != 0.0f ? static_cast<float>(m_length) * (m_value - m_min) / range : 0.0f;
        Engine::cVector2 position = m_trackPosition;
        if (m_vertical)
            position.y += along;
        else
            position.x += along;
        knob->setPosition(position);
    }
    guiButton::draw();
}

int guiSlider::update(float frameTime)
{
    m_settled = true;
    if (!m_pressed && m_flick) {
        m_settled = m_flick->update(frameTime);
        const float v = m_vertical ? m_flick->m_movement.y : m_flick->m_movement.x;
        const float range = m_max - m_min;
        // Content movement becomes value: with a range of 4 over a scroll length of 200, a
        // movement of 50 adds 4 * 50 / 200 = 1. The test keeps a scroll length of 0 out of the
        // division.
        if (v != 0.0f && m_scrollLength * range != 0.0f)
            m_value += range * v / m_scrollLength;
        if (v != 0.0f)
            setValue(m_value);
    }
    const int result = guiButton::update(frameTime);
    // The finger left the knob while dragging it: the knob follows it
    // anywhere until the release.
    if (m_pressed && !m_hovered) {
        Engine::cVector2 point;
        m_pressed = cApp::isTouchDown(0, &point);
        if (m_pressed)
            onMove(point);
    }
    return result;
}

bool guiSlider::hitTest(const Engine::cVector2& point)
{
    if (guiButton::hitTest(point))
        return true;
    // The track rectangle is stored without the offset, so the offset comes off the point first. A
    // touch on the track beside the knob counts as a hit too.
    return m_trackRect && m_trackRect->isInside(Engine::cVector2(point.x - m_offset.x, point.y - m_offset.y));
}

void guiSlider::onMove(const Engine::cVector2& point)
{
    if (m_length == 0)
        return;
    // The inverse of the formula in draw: on a track of 200 units with a range of 0 to 4, a finger
    // 50 units from the start gives 1. Points beyond the ends are clamped by setValue.
    const float t = m_vertical ? point.y - m_offset.y - m_trackPosition.y : point.x - m_offset.x - m_trackPosition.x;
    setValue(m_min + (m_max - m_min) * t / static_cast<float>(m_length));
}

void guiSlider::setOffset(const Engine::cVector2& offset)
{
    guiObject::setOffset(offset);
    if (m_flick)
        m_flick->m_origin = offset;
}

void guiSlider::setRange(float minimum, float maximum)
{
    m_min = minimum;
    m_max = maximum;
    setValue(m_value);
}

void guiSlider::setValue(float value)
{
    // NaN fails both comparisons below and would pass unclamped.
    if (std::isnan(value))
        value = m_min;
    if (value < m_min)
        value = m_min;
    if (value > m_max)
        value = m_max;
    m_value = value;
}

void guiSlider::setTouchRect(const Engine::cRect& rect)
{
    if (m_flick)
        m_flick->setRect(rect);
}
