#pragma once
// "fifty_percent": a sale that runs all the time, starting again as soon as
// its duration is over.

#include "cKeyedBonusAction.h"

class cFiftyPercentAction : public cKeyedBonusAction {
public:
    static constexpr const char* kFileName = "actions/fifty_percent_action.xml";
    cFiftyPercentAction();
    ~cFiftyPercentAction() override;
    // Starts it when inactive; always true.
    bool isAvailable() override;
};
