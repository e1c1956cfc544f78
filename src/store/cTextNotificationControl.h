#pragma once
// A notification control that shows a number (the main menu hands it the
// amount of a star gift).

#include "notifications/cNotificationControl.h"
#include "cString.h"

class cTextNotificationControl : public cNotificationControl {
public:
    explicit cTextNotificationControl(int value) : m_value(value) {}
    ~cTextNotificationControl() override = default;
    void move(const Engine::cVector2& offset) override { m_offset = Engine::cVector2(m_offset.x + offset.x, m_offset.y + offset.y); }
    void onShown() override {}
    void draw() override {}
    void onHidden() override {}
    void release() override {}
    const Engine::cVector2& offset() const { return m_offset; }
    int value() const { return m_value; }
    // The value in decimal.
    Engine::cWString text() const { return Engine::cWString(m_value); }

private:
    int m_value;
    Engine::cVector2 m_offset;
};
