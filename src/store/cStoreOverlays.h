#pragma once
// The store and promotion overlays the shell keeps in its overlay chain.
// The stars-added notice is the level dialogs' cAddStarsDialog.

#include "cActionDialog.h"
#include "cBuyStars.h"
#include "cChristmasActionGreetingView.h"
#include "game/dialogs/cAddStarsDialog.h"
#include "system/dialogs/cDialog.h"

#include "cString.h"

namespace Engine {
// Recomputes, stores and answers the profile int "money_group" from
// "purchase_count" and "total_money_purchases".
unsigned updateMoneyGroup();
// Today's day number minus the profile int "date_install", which a first
// call sets to today (answering 0).
int getDaysSinceInstall();
// getDaysSinceInstall() / 7.
int getWeeksSinceInstall();
} // namespace Engine

// The offer wall: points it reports go to the callback.
using TapjoyPointsCallback = bool (*)(int points);
void setTapjoyPointsCallback(TapjoyPointsCallback callback);
TapjoyPointsCallback getTapjoyPointsCallback();
void initTapjoy();
void releaseTapjoy();
bool isTapjoyStarted();
