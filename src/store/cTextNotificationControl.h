#pragma once
// A notification control that shows a number (the main menu hands it the
// amount of a star gift).

#include "cString.h"

class cTextNotificationControl {
public:
    explicit cTextNotificationControl(int value) : m_value(value) {}
    virtual ~cTextNotificationControl() = default;
    int value() const { return m_value; }
    // The value in decimal.
    Engine::cWString text() const { return Engine::cWString(m_value); }

private:
    int m_value;
};
