#pragma once
// The credits page of "mainmenu/credits.xml" with the application version
// in its optional text "version". Showing it hides the banner; hiding it
// shows the banner again.

#include "cAchievements.h"
#include "cMoregames.h"
#include "system/dialogs/cDialog.h"

class cCredits : public cDialog {
public:
    static constexpr const char* kFileName = "mainmenu/credits.xml";
    static constexpr int kVersionId = 0;

    cCredits();
    // A click of its button or a pending back request hides it (the request
    // is cleared): 1; otherwise 0.
    bool processInput(float frameTime) override;
    void show(bool visible) override;
};
