#pragma once
// Told when the bots list is ready to be handed on.

class cBotsList;

class iBotsDelegate {
public:
    // The list deletes its delegate through this interface.
    virtual ~iBotsDelegate() = default;
    virtual void onBotsListReady(const cBotsList& list) = 0;
};
