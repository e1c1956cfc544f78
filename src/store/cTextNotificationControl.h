#pragma once
// A notification control that shows a number in the banner's message text
// (the main menu hands it the amount of a star gift).

#include "notifications/cNotificationControl.h"
#include "cString.h"

class cTextNotificationControl : public cNotificationControl {
public:
    explicit cTextNotificationControl(int value) : m_value(value) {}
    ~cTextNotificationControl() override = default;
    void move(const Engine::cVector2& offset) override { (void)offset; }
    void onShown() override {}
    // Writes the number into the notification's message (widget 3).
    void draw() override;
    void onHidden() override {}
    // The queue entry that owns the control lets it go.
    void release() override {}
    int value() const { return m_value; }
    // The value in decimal.
    Engine::cWString text() const { return Engine::cWString(m_value); }

private:
    int m_value;
};
