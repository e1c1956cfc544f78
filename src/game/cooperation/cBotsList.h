#pragma once
// The bots of "common/bots.xml", read once: every child of the root is one
// bot. The list owns the delegate that hands them on.

#include "cBot.h"
#include "iBotsDelegate.h"

#include <memory>
#include <vector>

class cBotsList {
public:
    static constexpr const char* kFileName = "common/bots.xml";

    // Reads the file; a missing one gives no bots.
    explicit cBotsList(std::unique_ptr<iBotsDelegate> delegate);

    cBotsList(const cBotsList&) = delete;
    cBotsList& operator=(const cBotsList&) = delete;

    // Hands the list to the delegate (when there is one).
    void deliver() const;

    const std::vector<cBot>& getBots() const { return m_bots; }
    iBotsDelegate* getDelegate() const { return m_delegate.get(); }

private:
    std::vector<cBot> m_bots;
    std::unique_ptr<iBotsDelegate> m_delegate;
};
