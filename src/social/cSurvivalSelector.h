#pragma once
// The survival entry view of the map screen ("survival_selector" of the map
// layout): this week's map, the time left in the friends tournament, the
// friends ranking, the daily-reward hint, and the buttons to play, to log
// in to Facebook, to invite friends and to send the daily gift. Until the
// player is logged in only the authorize button and its text are live.

#include "cSurvivalFBDelegate.h"

#include "cString.h"

#include <cstdint>
#include <memory>
#include <string>

class cDialog;
class gfxAnimation2;
class guiList;
class guiManager;
namespace Engine { class iXML; }

// A countdown on the system clock.
struct sTimeLeft {
    float remaining = 0.0f;   // seconds
    float start = 0.0f;       // seconds
    int64_t startTime = 0;    // milliseconds of the system clock

    void begin(float seconds);
    // remaining = start - (now - startTime) / 1000.
    void recompute();
    // The remaining whole seconds, at least 0 and at most 2^31 - 1.
    static int32_t wholeSeconds(float remaining);
    // Days, hours, minutes, seconds of whole seconds.
    static void split(int32_t seconds, int32_t parts[4]);
    // The value modulo 100 as two digits.
    static Engine::cWString twoDigits(int32_t value);
};

class cSurvivalSelector : public cSurvivalFBDelegate::iLoginResponseListener {
public:
    static constexpr const char* kElement = "survival_selector";
    static constexpr const char* kMapSchemesFile = "missionselector/map_schemes.xml";
    static constexpr const char* kResumeFile = "game/resume_saved_game_confirmation.xml";
    enum eId {
        kTitle = 0,
        kDays = 100,
        kHours = 101,
        kMinutes = 102,
        kSeconds = 103,
        kMap = 104,
        kPlay = 105,
        kDaily = 106,
        kAddFriend = 108,
        kSendGift = 109,
        kList = 110,
        kAuthorizeText = 116,
        kAuthorize = 117,
    };

    // The selection screen's layout document (not owned).
    explicit cSurvivalSelector(const Engine::iXML* layout);
    ~cSurvivalSelector() override;
    cSurvivalSelector(const cSurvivalSelector&) = delete;
    cSurvivalSelector& operator=(const cSurvivalSelector&) = delete;

    void show();
    void hide();
    void draw();
    // 1 when the survival mission is to be started.
    int processInput(float frameTime);
    bool isShown() const { return m_widgets != nullptr; }

    void onLoginResponse(int error, int loginState) override;

    // The shown selector's steps (nothing while none is shown).
    static void onResourcesUpdated();
    static void refresh();
    static void refreshFriendsList();
    static void setCountdown(float seconds);
    static cSurvivalSelector* shown() { return s_shown; }

    // The same steps on this selector.
    void refreshView();
    void refreshList();
    void startCountdown(float seconds);
    // The map scheme s modulo the schemes of the file (0 on an empty file).
    void setMapScheme(int32_t scheme);

    int32_t mapScheme() const { return m_mapScheme; }
    const sTimeLeft* timeLeft() const { return m_timeLeft.get(); }
    guiManager* widgets() const { return m_widgets.get(); }
    guiList* list() const { return m_list; }
    cDialog* confirmation() const { return m_confirmation.get(); }
    gfxAnimation2* progress() const { return m_progress.get(); }
    bool isProgressPlaying() const;

private:
    void build();
    void showTime();

    static cSurvivalSelector* s_shown;

    const Engine::iXML* m_layout = nullptr;
    std::unique_ptr<sTimeLeft> m_timeLeft;
    std::unique_ptr<cDialog> m_background;
    std::unique_ptr<cDialog> m_confirmation;
    std::unique_ptr<gfxAnimation2> m_progress;
    Engine::cWString m_firstTime;
    Engine::cWString m_nextTime;
    std::unique_ptr<guiManager> m_widgets;
    int32_t m_mapScheme = -1;
    std::string m_inviteMessage;
    guiList* m_list = nullptr;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
};
