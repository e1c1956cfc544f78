#pragma once
// The in-game notification queue. For now the queue of notification kinds
// and the mask of kinds already shown ("notification_already_shown"); the
// banner that shows them comes later.

#include <cstdint>
#include <deque>

class cNotification {
public:
    // Queues a notification of that kind.
    void show(int kind) { m_queue.push_back(kind); }
    const std::deque<int>& queue() const { return m_queue; }
    bool isShown(int kind) const;
    // Marks the kind as shown in the mask and the profile.
    void markShown(int kind);
    // Reads the shown mask from the profile.
    void reloadShownMask();
    // The game state's save hook: the mask is written when it changes.
    void save() {}
    uint32_t shownMask() const { return m_shownMask; }

private:
    std::deque<int> m_queue;
    uint32_t m_shownMask = 0;
};
