#pragma once
// The free-star offers of "shop/freestars.xml". For now only the reward of
// the "subscribe" offer; the dialog comes with the store.

#include "system/dialogs/cDialog.h"

// Hidden until the store opens it.
class cFreeStars : public cDialog {
public:
    static constexpr const char* kFileName = "shop/freestars.xml";
    // The "stars" of the offer named "subscribe"; 0 without one.
    static int rewardSubscription();
};
