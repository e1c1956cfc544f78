#pragma once
// Screen mode 1, the main menu of "mainmenu/mainmenu_survival.xml": the
// background image, two particle layers, the logo, the buttons, the menu
// music, the credits, achievements and more-games pages, the daily reward
// or the menu interstitial, the message of the message server with its
// star gift, and the measurement of the device performance class.

#include "shell/cResourceLoader.h"
#include "cString.h"
#include "iHttpTransport.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cAchievements;
class cBackground;
class cCredits;
class cDailyRewardManager;
class cDialog;
class cMessageBox;
class cMoregames;
class gfxFont;
class gfxSprite;
class guiImage;
class guiManager;

// 0 low, 1 normal, 2 max; 1 until known. Kept in the settings "device"/"performance".
extern int g_performanceClass;

class cMainMenu : public cResourceLoader {
public:
    static constexpr const char* kFileName = "mainmenu/mainmenu_survival.xml";
    // A message credits at most this many stars.
    static constexpr int32_t kMaxGiftStars = 1000;
    static constexpr int kGiftNotificationKind = 28;

    enum eButton { BTN_CREDITS = 1, BTN_OPTIONS = 2, BTN_PLAY = 3, BTN_SURVIVAL = 4, BTN_SUBSCRIBE = 6,
                   BTN_ACHIEVEMENTS = 8, BTN_MOREGAMES = 11 };

    // One item of a gift list: its amount and type letter.
    struct sGiftItem {
        int32_t amount = 0;
        char type = 0;
    };
    // Items separated by ";": a decimal amount and one type letter. Empty
    // items are skipped; an amount that is not a number, or does not fit
    // 32 bits, is 0.
    static std::vector<sGiftItem> parseGift(const std::string& gift);
    // The stars of the list: the sum of the positive "S" amounts.
    static int64_t giftStars(const std::string& gift);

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

    // The message server's answer (body bytes).
    void onMessageAnswer(const Engine::HttpBody& body);
    // The URL of the message request; empty when none is configured.
    static std::string messageUrl();
    // The daily reward dialog's collect callback.
    static void onDailyRewardCollected(void* menu);

    guiManager* widgets() const { return m_widgets.get(); }
    cCredits* credits() const { return m_credits.get(); }
    cMessageBox* messageBox() const { return m_messageBox.get(); }
    cAchievements* achievements() const { return m_achievements.get(); }
    cMoregames* moregames() const { return m_moregames.get(); }
    cDialog* dailyRewardDialog() const { return m_dailyRewardDialog.get(); }
    cBackground* backgroundLayer() const { return m_backLayer.get(); }
    cBackground* topLayer() const { return m_topLayer.get(); }
    const std::string& giftText() const { return m_giftText; }
    bool hasTransport() const { return m_transport != nullptr; }

private:
    void sendMessageRequest();
    void buildButtons(const Engine::iXML* document);
    int onButton(int id);
    bool pageShown() const;

    std::unique_ptr<cBackground> m_backLayer;
    std::unique_ptr<cBackground> m_topLayer;
    std::unique_ptr<guiImage> m_background;
    std::unique_ptr<guiManager> m_widgets;
    std::unique_ptr<gfxSprite> m_logo;
    std::unique_ptr<gfxSprite> m_logoText;
    std::unique_ptr<gfxFont> m_logoText2;
    std::unique_ptr<cCredits> m_credits;
    std::unique_ptr<cMoregames> m_moregames;
    std::unique_ptr<cDialog> m_dailyRewardDialog;
    std::unique_ptr<cDailyRewardManager> m_dailyReward;
    std::unique_ptr<cAchievements> m_achievements;
    int m_frameCounter = 0;
    uint32_t m_measureStart = 0;
    uint32_t m_measureEnd = 0;
    std::unique_ptr<Engine::iHttpTransport> m_transport;
    std::unique_ptr<cMessageBox> m_messageBox;
    std::string m_giftText;
};
