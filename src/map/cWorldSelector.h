#pragma once
// The world row of the map screen: world icons several to a page, sliding
// sideways with page dots. An icon shows the world's picture and title and,
// for ordinary worlds, the stars earned out of the stars obtainable; icons
// of worlds that are coming soon or only partly open carry a marker.

#include "cVector2.h"

#include <memory>
#include <vector>

class cPageMarker;
class cSlidePage;
class gfxFont;
class gfxSprite;
class guiManager;
namespace Engine { class iXML; }

class cWorldIcon {
public:
    enum eState { kAvailable = 0, kLocked = 1, kComingSoon = 2, kNotAllLevels = 3 };

    // world: the element of "game/worlds.xml"; selector: "world_selector".
    cWorldIcon(const Engine::iXML* world, float zeroScale, const Engine::iXML* selector, int worldIndex,
               int starsObtainable);
    ~cWorldIcon();

    cWorldIcon(const cWorldIcon&) = delete;
    cWorldIcon& operator=(const cWorldIcon&) = delete;

    // Stores the centre, recomputes the scale and moves the picture.
    void setPosition(const Engine::cVector2& point);
    void draw();
    bool hitTest(const Engine::cVector2& point) const;

    // 1 at the screen centre, shrinking with the distance from it; 1
    // everywhere for a zero scale of 0.
    static float scaleAt(float x, float zeroScale, int screenWidth);

    int m_state = kLocked;
    // The world index this icon stands for (kept even when earlier world
    // elements are missing).
    int m_worldIndex = 0;
    bool m_survivalWorld = false;
    bool m_comicsWorld = false;
    Engine::cVector2 m_position{0, 0};
    float m_scale = 1.0f;
    float m_zeroScale = 0.0f;
    float m_titleScale = 1.0f;
    float m_infoScale = 1.0f;
    Engine::cVector2 m_titlePosition{0, 0};
    Engine::cVector2 m_infoPosition{0, 0};
    std::unique_ptr<gfxSprite> m_icon;
    std::unique_ptr<gfxFont> m_title;
    std::unique_ptr<gfxFont> m_info;
};

class cWorldSelector {
public:
    explicit cWorldSelector(const Engine::iXML* layout);
    virtual ~cWorldSelector();

    cWorldSelector(const cWorldSelector&) = delete;
    cWorldSelector& operator=(const cWorldSelector&) = delete;

    void show();
    void hide();
    void draw();
    // 0 nothing, 1 open the missions, 2 open the survival view, 3 show the comics.
    int update(float dt);

    // ceil(items / perPage), a per-page count below 1 counting as 1.
    static int pageCount(int items, int perPage);
    // The stored page lowered to the last page of count worlds, at least 0.
    static int clampPage(int page, int count, int perPage);

    const std::vector<std::unique_ptr<cWorldIcon>>& icons() const { return m_icons; }
    bool isShown() const { return m_slide != nullptr; }

    const Engine::iXML* m_layout = nullptr;
    int m_page = 0;
    int m_selectedWorld = 0;
    float m_iconsDelta = 200.0f;
    int m_iconsPerPage = 1;
    bool m_paged = false;
    std::unique_ptr<cPageMarker> m_pageMarker;
    std::unique_ptr<cSlidePage> m_slide;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_lock;
    std::unique_ptr<gfxSprite> m_comingSoon;
    std::unique_ptr<gfxSprite> m_notAllLevels;
    std::unique_ptr<gfxSprite> m_festiveRibbon;

private:
    void drawIcons();

    std::vector<std::unique_ptr<cWorldIcon>> m_icons;
};

// The layout's text used as a format of integers: each "%d" takes the next
// value (0 once they run out), "%%" is one "%"; other text is kept as it is.
namespace Engine { class cString; class cWString; }
Engine::cWString formatIntegers(const Engine::cWString& format, const std::vector<int>& values);
// A document of the pack read on its own (null when absent or unreadable).
std::unique_ptr<Engine::iXML> openMapDocument(const Engine::cString& name);
// The whole number before the first comma of a text ("4,3" gives 4).
int firstInteger(const Engine::cWString& text);
