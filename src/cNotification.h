#pragma once
// The in-game notification queue. For now the queue of notification kinds
// and the mask of kinds already shown ("notification_already_shown"); the
// banner that shows them comes later.

#include "cString.h"

#include <cstdint>
#include <deque>

class cNotification {
public:
    // Kinds the shell queues.
    static constexpr int kTournamentNotice = 26;
    static constexpr int kSiblingEdition = 29;

    // Queues a notification of that kind (with a text for the kinds that carry one).
    void show(int kind) { show(kind, Engine::cWString()); }
    void show(int kind, const Engine::cWString& text)
    {
        m_queue.push_back(kind);
        m_texts.push_back(text);
    }
    const std::deque<int>& queue() const { return m_queue; }
    const std::deque<Engine::cWString>& texts() const { return m_texts; }
    // The banner that shows the queue comes later: it is always idle.
    void update(float dt) { (void)dt; }
    void draw() {}
    bool isIdle() const { return true; }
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
    std::deque<Engine::cWString> m_texts;
    uint32_t m_shownMask = 0;
};
