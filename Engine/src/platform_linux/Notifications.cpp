#include "Platform.h"

#include <algorithm>
#include <limits>

namespace {

std::vector<Platform::sLocalNotification> s_scheduled;

// Milliseconds until the notification fires (negative once it is due), on the wrapping clock.
int32_t remainingMs(const Platform::sLocalNotification& n, uint32_t now)
{
    return static_cast<int32_t>(n.fireAtMs - now);
}

} // namespace

namespace Platform {

void scheduleLocalNotification(const cString& id, const cWString& text, int delaySeconds)
{
    // The float version against the double 4.2: a 4.2 system does not pass.
    if (!(static_cast<double>(getOSVersion()) >= 4.2))
        return;

    s_scheduled.erase(std::remove_if(s_scheduled.begin(), s_scheduled.end(),
                                     [&](const sLocalNotification& n) {
                                         const auto found = n.userInfo.find("Id");
                                         return found != n.userInfo.end() && found->second == id;
                                     }),
                      s_scheduled.end());

    // The clock wraps after 2^32 ms, so a fire time is kept within 2^31 - 1 ms of now.
    const int64_t maxDelayMs = std::numeric_limits<int32_t>::max();
    const int64_t delayMs = std::clamp<int64_t>(static_cast<int64_t>(delaySeconds) * 1000, 0, maxDelayMs);

    sLocalNotification n;
    n.id = id;
    n.text = text;
    n.fireAtMs = getClockMilliseconds() + static_cast<uint32_t>(delayMs);
    n.userInfo["Id"] = id;
    s_scheduled.push_back(std::move(n));
}

const std::vector<sLocalNotification>& getScheduledLocalNotifications()
{
    return s_scheduled;
}

void cancelAllLocalNotifications()
{
    s_scheduled.clear();
}

std::vector<sLocalNotification> takeDueLocalNotifications()
{
    const uint32_t now = getClockMilliseconds();
    std::vector<sLocalNotification> due;
    std::vector<sLocalNotification> waiting;
    for (auto& n : s_scheduled)
        (remainingMs(n, now) <= 0 ? due : waiting).push_back(std::move(n));
    s_scheduled = std::move(waiting);
    std::stable_sort(due.begin(), due.end(), [now](const sLocalNotification& a, const sLocalNotification& b) {
        return remainingMs(a, now) < remainingMs(b, now);
    });
    return due;
}

} // namespace Platform
