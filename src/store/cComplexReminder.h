#pragma once
// The local-notification reminders of "common/notifications.xml"
// ("reminders": children with "id", "delay" in seconds and "text"). They
// are armed again every 90 s of real time and when the player opened a
// reminder (the reminder request).

#include "cString.h"

#include <cstdint>
#include <vector>

class cComplexReminder {
public:
    static constexpr uint32_t kRearmMs = 90 * 1000;
    struct sReminder {
        int id = 0;
        int delay = 0;
        Engine::cWString text;
    };

    cComplexReminder();
    virtual ~cComplexReminder() = default;
    virtual void update();

    const std::vector<sReminder>& reminders() const { return m_reminders; }
    int rearmCount() const { return m_rearms; }

private:
    void rearm();

    std::vector<sReminder> m_reminders;
    uint32_t m_lastRearm = 0;
    bool m_armed = false;
    int m_rearms = 0;
};
