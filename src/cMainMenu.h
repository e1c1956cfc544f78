#pragma once
// Screen mode 1, the main menu. For now: the device performance class read
// from the settings, the precache rule (the loading bar shows on slow
// devices), the measurement of the class on a first start, the background
// image, the logo, the logo text and the menu music of
// "mainmenu/mainmenu_survival.xml". Its buttons come with the menus.

#include "cResourceLoader.h"

#include <cstdint>
#include <memory>

class gfxSprite;
class guiImage;

// 0 low, 1 normal, 2 max; 1 until known. Kept in the settings "device"/"performance".
extern int g_performanceClass;

class cMainMenu : public cResourceLoader {
public:
    static constexpr const char* kFileName = "mainmenu/mainmenu_survival.xml";

    cMainMenu();
    ~cMainMenu() override;

    void precache() override;
    void release() override;
    int loadStep() override;
    // 0 stay, 1 options, 2 map, 3 survival.
    virtual int update(float dt);
    virtual void draw();

    bool isBuilt() const { return m_background != nullptr; }
    // While the class is unknown, frames 15 to 19 of the menu are timed on
    // the platform clock: below 20 per second low, below 25 normal, else
    // max; the class goes to the settings, which are saved.
    void measurePerformance();
    // -1 when the class came from the settings.
    int frameCounter() const { return m_frameCounter; }

private:
    std::unique_ptr<guiImage> m_background;
    std::unique_ptr<gfxSprite> m_logo;
    std::unique_ptr<gfxSprite> m_logoText;
    int m_frameCounter = 0;
    uint32_t m_measureStart = 0;
    uint32_t m_measureEnd = 0;
};
