#pragma once
// Screen mode 2, world and mission selection. Its views come with the
// menus; until then it loads nothing and a tap plays the game state's last
// world and mission (result 3).

#include "cApp.h"
#include "cResourceLoader.h"

class cSelectionManager : public cResourceLoader {
public:
    // 0 stay, 1 main menu, 2 shop, 3 level.
    virtual int update(float dt)
    {
        (void)dt;
        // A tap: pointer 0 lifted in this frame, not taken by a layer above.
        if (cApp::isTouchChanged(0) && !cApp::pollTouch(0) && !cApp::isTouchConsumed(0)) {
            cApp::consumeTouch(0);
            return 3;
        }
        return 0;
    }
    virtual void draw() {}
    // Tells the visible view that resources were reloaded.
    static void onResourcesUpdated() {}

    // 1 world selector, 2 mission selector, 3 survival selector; applied
    // when loading completes.
    int m_requestedView = 1;
};
