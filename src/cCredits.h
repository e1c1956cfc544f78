#pragma once
// The credits page of "mainmenu/credits.xml" with the application version
// in its optional text "version". Showing it hides the banner; hiding it
// shows the banner again.

#include "cAchievements.h"
#include "system/cDialog.h"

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

// The maker's other games ("mainmenu/moregames.xml"): the menu sets the
// shown flag; update answers 1 (close) while hidden, on its back button or
// on the back request.
class cMoregames {
public:
    static constexpr const char* kFileName = "mainmenu/moregames.xml";
    cMoregames();
    ~cMoregames();
    cMoregames(const cMoregames&) = delete;
    cMoregames& operator=(const cMoregames&) = delete;
    int update(float frameTime);
    void draw();
    bool m_shown = false;

private:
    std::unique_ptr<cDialog> m_page;
};
