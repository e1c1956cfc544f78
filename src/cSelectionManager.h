#pragma once
// Screen mode 2, world and mission selection. Its views come with the
// menus; for now it loads nothing and stays (result 0).

#include "cResourceLoader.h"

class cSelectionManager : public cResourceLoader {
public:
    // 0 stay, 1 main menu, 2 shop, 3 level.
    virtual int update(float dt)
    {
        (void)dt;
        return 0;
    }
    virtual void draw() {}
    // Tells the visible view that resources were reloaded.
    static void onResourcesUpdated() {}

    // 1 world selector, 2 mission selector, 3 survival selector; applied
    // when loading completes.
    int m_requestedView = 1;
};
