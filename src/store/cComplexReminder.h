#pragma once
// The local notifications inviting the player back ("cr_0", "cr_1", ...),
// one per interval of "actions/complex_reminder.xml", each with a message
// of the file chosen at random. Re-armed every 90 s of wall time while the
// game runs, and at once when the player opened one, so that they fire only
// after the player has been away for their interval.

#include "cRealTimeCountDown.h"

#include "cString.h"

#include <cstdint>
#include <vector>

class cComplexReminder {
public:
    static constexpr const char* kFileName = "actions/complex_reminder.xml";
    static constexpr float kRearmSeconds = 90.0f;

    // Reads the file when a game state exists.
    cComplexReminder();
    virtual ~cComplexReminder() = default;
    cComplexReminder(const cComplexReminder&) = delete;
    cComplexReminder& operator=(const cComplexReminder&) = delete;

    void update();
    // Schedules every reminder again from now.
    void initReminders();

    const std::vector<Engine::cWString>& messages() const { return m_messages; }
    const std::vector<int32_t>& intervals() const { return m_intervals; }

private:
    std::vector<Engine::cWString> m_messages;
    std::vector<int32_t> m_intervals;
    cRealTimeCountDown m_countdown{0.0f};
};
