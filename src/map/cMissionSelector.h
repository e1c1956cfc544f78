#pragma once
// The missions of one world on the map screen: a grid of mission buttons
// over sliding pages with the world's title, tip, stars and score. A button
// shows the mission's state (locked, open or the medal won) and its number;
// a particle marker sits on the next mission to play. A tapped open mission
// is chosen (asking first whether to resume its saved game); a mission
// beyond this edition announces a coming-soon world or buys the world.

#include "store/cTransactionDelegate.h"
#include "system/widgets/guiObject.h"

#include "cVector2.h"

#include <memory>
#include <string>
#include <vector>

class cDialog;
class cEmitter;
class cPageMarker;
class cSlidePage;
class gfxAnimation2;
class gfxFont;
class guiManager;
namespace Engine { class iXML; }

class cMissionButton : public guiObject {
public:
    // icon: not owned unless hold shares it.
    cMissionButton(int id, gfxAnimation2* icon, int state, std::shared_ptr<gfxAnimation2> hold = nullptr);
    ~cMissionButton() override;

    void draw() override;
    void reset() override;
    bool hitTest(const Engine::cVector2& point) override;
    int onClick(bool down) override;
    void setHovered(bool hovered) override { m_hovered = hovered; }
    Engine::cVector2 getPosition() override { return m_position; }
    void setPosition(const Engine::cVector2& position) override { m_position = position; }
    void reloadTextures() override {}

    // The number text (mission index + 1) from "mission_number" of the element.
    void setNumber(int missionIndex, const Engine::iXML* selector);

    bool m_pressed = false;
    gfxAnimation2* m_icon = nullptr;
    std::shared_ptr<gfxAnimation2> m_iconHold;
    int m_state = 0;
    Engine::cVector2 m_position{0, 0};
    std::unique_ptr<gfxFont> m_number;
    Engine::cVector2 m_numberDelta{0, 0};
};

class cMissionSelector : public cTransactionDelegate {
public:
    enum eMissionState { kBeyond = -1, kLocked = 0, kOpen = 1, kBronze = 2, kSilver = 3, kGold = 4 };

    explicit cMissionSelector(const Engine::iXML* layout);
    ~cMissionSelector() override;

    void show(int worldIndex);
    void hide();
    void draw();
    // 1 when a mission is to be started.
    int update(float dt);
    bool hasDialog() const;
    int onTransaction(const std::string& product, int state, int amount) override;

    // Buys the world through the selector that handles world purchases, while
    // no other world purchase is running.
    static void purchaseWorld(int worldIndex);
    static bool isPurchaseAllowed() { return s_purchaseAllowed; }
    static void setPurchaseAllowed(bool allowed) { s_purchaseAllowed = allowed; }
    static cMissionSelector* purchaseHandler() { return s_purchaseHandler; }

    // The state a button shows: stored the profile's state of mission m,
    // previous that of m - 1, countKey "world_%d_missions_count" (-1 when
    // absent), capped the missions of this edition.
    static int missionState(int m, int stored, int previous, int countKey, int capped);
    // Centre of button (c, r) on page p of a grid with columnsInRow buttons in
    // its row and rowsOnPage rows, in a W x H screen.
    static Engine::cVector2 gridPosition(int c, int r, int p, int columnsInRow, int rowsOnPage,
                                         const Engine::cVector2& padding, const Engine::cVector2& delta, int width,
                                         int height);

    guiManager* buttons() const { return m_buttons.get(); }
    guiManager* texts() const { return m_texts.get(); }
    cEmitter* marker() const { return m_marker.get(); }
    cDialog* comingSoonDialog() const { return m_comingSoon.get(); }
    cDialog* resumeDialog() const { return m_resume.get(); }
    cDialog* noInternetDialog() const { return m_noInternet.get(); }
    const std::vector<std::string>& purchases() const { return m_purchases; }

    const Engine::iXML* m_layout = nullptr;
    bool m_shown = false;
    int m_worldIndex = 0;
    int m_missionCount = 0;
    int m_columns = 4;
    int m_rows = 3;
    int m_pages = 0;
    Engine::cVector2 m_padding{0, 0};
    Engine::cVector2 m_delta{0, 0};
    std::unique_ptr<cPageMarker> m_pageMarker;
    std::unique_ptr<cSlidePage> m_slide;
    Engine::cVector2 m_markerPosition{0, 0};

private:
    void startPurchase();
    void tapMission(int mission, int state, int* result);

    std::unique_ptr<cEmitter> m_marker;
    std::unique_ptr<cDialog> m_comingSoon;
    std::unique_ptr<cDialog> m_resume;
    std::unique_ptr<cDialog> m_noInternet;
    std::vector<std::string> m_purchases;
    std::unique_ptr<guiManager> m_texts;
    std::unique_ptr<guiManager> m_buttons;
    std::unique_ptr<gfxAnimation2> m_defaultIcon;
    int m_screenWidth = 0;
    int m_screenHeight = 0;

    static cMissionSelector* s_purchaseHandler;
    static bool s_purchaseAllowed;
};
