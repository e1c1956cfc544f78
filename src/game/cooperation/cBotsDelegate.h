#pragma once
// Hands the bots of the list to the bots store as friend records.

#include "iBotsDelegate.h"

class cBotsDelegate : public iBotsDelegate {
public:
    // Replaces the store's friends with the list's bots (nothing without a store).
    void onBotsListReady(const cBotsList& list) override;
};
