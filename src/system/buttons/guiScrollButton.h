#pragma once
// An arrow button of a list: while held (after the list's press listener
// armed it) it repeats its step, the first time after time + time2 seconds
// and then every time2 seconds.

#include "guiButtonEx.h"

class guiList;
class guiSlider;

class guiScrollButton : public guiButtonEx {
public:
    // The button element; "shift", "time" and "time2" on it.
    guiScrollButton(int id, const Engine::iXML* element);

    int update(float frameTime) override;
    // Un-hovering forgets the list, so sliding off stops the repetition.
    void setHovered(bool hovered) override;

    // Arms the repetition (both set) or stops it (null).
    void setTarget(guiList* list, guiSlider* slider)
    {
        m_list = list;
        m_slider = slider;
    }
    guiList* getList() const { return m_list; }
    float getShift() const { return m_shift; }
    float getTime() const { return m_time; }
    float getTime2() const { return m_time2; }
    float getHeldTime() const { return m_held; }

protected:
    guiList* m_list = nullptr;
    guiSlider* m_slider = nullptr;
    float m_shift = 0.0f;
    float m_time = 0.0f;
    float m_time2 = 0.0f;
    float m_held = 0.0f;
};
