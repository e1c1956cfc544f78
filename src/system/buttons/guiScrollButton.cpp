/*
 * Repeats a slider step while the button is held and a list and slider are set. Each frame adds to
 * m_held; a step moves the slider and lays the list out again, and release or a cleared target
 * resets the time.
 */
#include "guiScrollButton.h"

#include "system/lists/guiList.h"
#include "system/lists/guiSlider.h"

#include "Conversions.h"
#include "iXML.h"

guiScrollButton::guiScrollButton(int id, const Engine::iXML* element) : guiButtonEx(id, element)
{
    if (!element)
        return;
    m_shift << element->getAttribute("shift");
    m_time << element->getAttribute("time");
    m_time2 << element->getAttribute("time2");
}

int guiScrollButton::update(float frameTime)
{
    const int result = guiButton::update(frameTime);
    if (m_list && m_slider && m_pressed) {
        m_held += frameTime;
        if (m_held > m_time && m_held - m_time > m_time2) {
            // With time 0.5 and time2 0.1 the first step comes past 0.6; going back to 0.5 leaves
            // 0.1 to the next.
            m_held = m_time;
            m_slider->setValue(m_slider->getValue() + m_shift);
            m_list->layout();
        }
    } else {
        m_held = 0.0f;
    }
    return result;
}

void guiScrollButton::setHovered(bool hovered)
{
    guiButton::setHovered(hovered);
    if (!hovered)
        setTarget(nullptr, nullptr);
}
