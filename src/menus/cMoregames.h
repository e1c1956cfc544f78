#pragma once
// The maker's other games ("mainmenu/moregames.xml"): a sliding row of game
// icons, "icons_per_page" a page, with page markers and a back button. A
// tap on an icon opens its address from the bundle configuration. The menu
// sets the shown flag; update answers 1 (close) while hidden, on the back
// button or on the back request.

#include "cVector2.h"

#include <memory>
#include <string>
#include <vector>

class cPageMarker;
class cSlidePage;
class gfxFont;
class gfxSprite;
class guiManager;
class guiText;

class cMoregames {
public:
    static constexpr const char* kFileName = "mainmenu/moregames.xml";
    static constexpr int kBackButtonId = 1;
    static constexpr int kTitleId = 100;

    struct cGameIcon {
        std::string url;
        float x = 0.0f;
        float y = 0.0f;
        std::vector<std::unique_ptr<gfxSprite>> images;
        std::vector<std::unique_ptr<gfxFont>> texts;
    };

    cMoregames();
    virtual ~cMoregames();
    cMoregames(const cMoregames&) = delete;
    cMoregames& operator=(const cMoregames&) = delete;

    int update(float frameTime);
    void draw();

    size_t gameCount() const { return m_icons.size(); }
    const cGameIcon& game(size_t index) const { return *m_icons[index]; }
    int pageCount() const;
    int iconsPerPage() const { return m_iconsPerPage; }
    bool hasMarkers() const { return m_hasMarkers; }
    cSlidePage* pager() const { return m_pager.get(); }
    float lastPage() const { return m_lastPage; }
    // Where icon i is drawn this frame.
    Engine::cVector2 iconPosition(size_t index) const;

    bool m_shown = false;

private:
    float m_lastPage = 0.0f;
    float m_iconsDelta = 200.0f;
    int m_iconsPerPage = 1;
    bool m_hasMarkers = false;
    std::vector<std::unique_ptr<cGameIcon>> m_icons;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_background;
    std::unique_ptr<cSlidePage> m_pager;
    std::unique_ptr<guiText> m_title;
    std::unique_ptr<cPageMarker> m_markers;
};
