#pragma once
// The one loading bar of the application, built from
// "progressbar/progressbar.xml" while it is visible: background images, a
// hint line, the progress sprite cut to the fraction loaded, a frame over
// it and a logo text. Shared by every screen's loader.

#include "cRect.h"
#include "cString.h"

#include <memory>
#include <vector>

class gfxSprite;
class guiManager;

class cProgressBar {
public:
    static constexpr const char* kFileName = "progressbar/progressbar.xml";

    cProgressBar();
    virtual ~cProgressBar();
    cProgressBar(const cProgressBar&) = delete;
    cProgressBar& operator=(const cProgressBar&) = delete;

    // True builds the parts (once until hidden); false frees them. Either
    // way the screen is cleared once before the next draw. Answers true.
    bool setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    bool isLoaded() const { return m_loaded; }
    // Cuts the progress sprite to the fraction; only a new whole percent
    // (or 100) changes it.
    void setProgress(float fraction);
    // A random hint into the hint line.
    void showRandomTip();
    void reloadTextures();
    virtual void draw();

    int lastPercent() const { return m_lastPercent; }
    const std::vector<Engine::cWString>& hints() const { return m_hints; }
    const gfxSprite* progressSprite() const { return m_progress.get(); }
    Engine::cWString currentHint() const;

private:
    void load();
    void unload();

    bool m_visible = true;
    bool m_loaded = false;
    bool m_clearPending = false;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_progress;
    std::unique_ptr<gfxSprite> m_frame;
    std::unique_ptr<gfxSprite> m_logoText;
    Engine::cRect m_fullRect;
    int m_lastPercent = -1;
    std::vector<Engine::cWString> m_hints;
};
