#pragma once
// Screen mode 2, the map: one of the world selector, the mission selector
// of one world and the survival selector over a common background with a
// back button, a shop button and the promotion and co-op buttons. Starts
// the search for a co-op partner and, when it times out, a co-op game with
// a bot partner.

#include "shell/cResourceLoader.h"
#include "cString.h"

#include <memory>

class cBonusActionBase;
class cCountDown;
class cDialog;
class cMatchingPartnerView;
class cMissionSelector;
class cPaymentGroupDialog;
class cSurvivalSelector;
class cWorldSelector;
class gfxSprite;
class guiButtonEx;
class guiManager;
namespace Engine {
class cSoundResource;
class iXML;
}

class cSelectionManager : public cResourceLoader {
public:
    static constexpr const char* kFileName = "missionselector/selectionmanager.xml";
    enum eView { kNone = 0, kWorlds = 1, kMissions = 2, kSurvival = 3 };
    enum eButton { BTN_BACK = 1, BTN_SHOP = 2, BTN_BONUS = 3, BTN_ACTION = 4, BTN_CONFIG = 5, BTN_CHRISTMAS = 6,
                   BTN_COOP = 7 };

    cSelectionManager();
    ~cSelectionManager() override;

    void precache() override;
    void release() override;
    int loadStep() override;
    virtual void draw();
    // 0 stay, 1 main menu, 2 shop, 3 level.
    virtual int update(float dt);
    void setView(int view);
    void updateButtons();
    // Shows the no-internet notice when the network is missing; true then.
    bool checkInternet();
    void startCoopSearch();
    static void onResourcesUpdated();

    // The active action whose percent the bonus button shows: the greatest
    // percent, ties keeping the earlier of "bonus", "christmas2012_to_2013",
    // "christmas2013_to_2014", "olympics", "fifty_percent"; null when none.
    static cBonusActionBase* chooseBonusAction();
    // The first "%d" of the template replaced by the percent, else its first "30".
    static Engine::cWString percentText(const Engine::cWString& text, int percent);
    // Whether the device gets the co-op button (not an iPad 2 below 7.0).
    static bool hasCoopButton();

    int currentView() const { return m_currentView; }
    guiManager* widgets() const { return m_widgets.get(); }
    cWorldSelector* worldSelector() const { return m_worldSelector.get(); }
    cMissionSelector* missionSelector() const { return m_missionSelector.get(); }
    cSurvivalSelector* survivalSelector() const { return m_survivalSelector.get(); }
    cMatchingPartnerView* partnerSearch() const { return m_partnerSearch.get(); }
    cDialog* noInternetDialog() const { return m_noInternet.get(); }
    cBonusActionBase* shownBonusAction() const { return m_shownBonus; }

    int m_requestedView = kWorlds;

private:
    void build();
    int onButton(int id);

    int m_currentView = kNone;
    Engine::cSoundResource* m_clickSound = nullptr;
    std::unique_ptr<Engine::iXML> m_layout;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_background;
    std::unique_ptr<cWorldSelector> m_worldSelector;
    std::unique_ptr<cMissionSelector> m_missionSelector;
    std::unique_ptr<cSurvivalSelector> m_survivalSelector;
    guiButtonEx* m_bonusButton = nullptr;
    guiButtonEx* m_configButton = nullptr;
    guiButtonEx* m_actionButton = nullptr;
    cBonusActionBase* m_shownBonus = nullptr;
    guiButtonEx* m_coopButton = nullptr;
    std::unique_ptr<cPaymentGroupDialog> m_packDialog;
    std::unique_ptr<cMatchingPartnerView> m_partnerSearch;
    std::unique_ptr<cDialog> m_noInternet;
    Engine::cWString m_bonusTemplate;
    Engine::cWString m_configTemplate;
    std::unique_ptr<cCountDown> m_searchCountdown;
};
