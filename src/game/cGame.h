#pragma once
// The level screen. For now its camera (null until a level is loaded) and
// the blocks it writes into the resume file: its own level block, the
// statistic panel's (when it has one) and the tower bar's. The level's own
// block holds nothing yet; as a screen it loads nothing and stays.

#include "cResourceLoader.h"
#include "iSerializable.h"

class cPanZoom;

class cGame : public iSerializable, public cResourceLoader {
public:
    // The running level; null when none runs.
    static cGame* get();

    void save(Engine::iFile* file) override { (void)file; }
    void load(Engine::iFile* file) override { (void)file; }

    // 0 stay, 1 shop, 2 shop before the next mission, 3 selection, 4
    // options, 5 selection after survival, 6 main menu.
    virtual int update(float dt)
    {
        (void)dt;
        return 0;
    }
    virtual void draw() {}
    virtual void onAppPause() {}
    virtual void storeHeroSlots() {}
    virtual void updateSupplyButtons() {}

    cPanZoom* m_camera = nullptr;
    // Not owned; null while the level has no statistic panel or tower bar.
    iSerializable* m_statistic = nullptr;
    iSerializable* m_towersBar = nullptr;
    // Whether a level is loaded; the shell's screen starts without one.
    bool m_levelLoaded = true;
};
