#pragma once
// The level's exchange dialog: stars for base lives or for mission money at
// the rates of its layout's buttons ("from" stars give "to"), or a rewarded
// video for a fixed amount; with the lives, money and star counters and the
// buy-stars and free-stars buttons. Building it publishes the money-per-star
// rate of its first money button.

#include "system/dialogs/cDialog.h"

#include <functional>
#include <map>
#include <utility>

class cAnimatedText;
class cBuyStarsButton;
namespace Engine { class iXML; }

class cGetMoneyLives : public cDialog {
public:
    static constexpr const char* kFileName = "game/statistic.xml";
    static constexpr const char* kElement = "dialog_get_money_lives";

    enum eId {
        ID_CLOSE = 1,
        ID_LIVES_COUNT = 100,
        ID_LIVES_0 = 101,
        ID_LIVES_ADS = 104,
        ID_MONEY_COUNT = 105,
        ID_MONEY_0 = 106,
        ID_MONEY_ADS = 109,
        ID_STARS_COUNT = 110,
        ID_BUY_STARS = 111,
        ID_FREE_STARS = 112,
    };

    using VideoHandler = std::function<void(cGetMoneyLives&)>;

    explicit cGetMoneyLives(const Engine::iXML* element);
    // Ends a pending video request.
    ~cGetMoneyLives() override;

    void setOnLivesVideo(VideoHandler handler) { m_onLivesVideo = std::move(handler); }
    void setOnMoneyVideo(VideoHandler handler) { m_onMoneyVideo = std::move(handler); }
    // Lives, own money and stars into the counters; nothing without a game state.
    void refreshCounters(bool immediately);
    // The video handlers the level installs: a video is requested, and the
    // dismissal of that video (ad state 5) credits it once. A load (0) or a
    // failure (2) after the request ends it without credit.
    void onLivesVideo();
    void onMoneyVideo();

    // True only when the close button fired.
    bool processInput(float frameTime) override;
    // Stores the flag without telling the widgets; showing sets the counters at once.
    void show(bool visible) override;

    // (from, to) per exchange button id.
    const std::map<int, std::pair<int, int>>& getRates() const { return m_rates; }
    int getLivesVideoAmount() const { return m_livesVideoAmount; }
    int getMoneyVideoAmount() const { return m_moneyVideoAmount; }
    // The button id of the pending video request, 0 when none.
    int getPendingVideo() const { return m_pendingVideo; }

    // Money per star for towers paid in stars: 1 at start; a dialog built
    // with "btn_money_0" sets "to" / "from" (a "from" of 0 keeps the rate).
    static float getMoneyPerStar() { return s_moneyPerStar; }
    static void setMoneyPerStar(float rate) { s_moneyPerStar = rate; }

private:
    void requestVideo(int id);
    void endVideoRequest();
    void onAdState(int state, void* user);
    void exchange(int id, int from, int to);
    // Group 1 and the sale caption while a bonus action runs or a promo code is held.
    void refreshBuyStars();

    cAnimatedText* m_livesText = nullptr;
    cAnimatedText* m_moneyText = nullptr;
    cAnimatedText* m_starsText = nullptr;
    cBuyStarsButton* m_buyStarsButton = nullptr;
    std::map<int, std::pair<int, int>> m_rates;
    VideoHandler m_onLivesVideo;
    VideoHandler m_onMoneyVideo;
    int m_livesVideoAmount = 0;
    int m_moneyVideoAmount = 0;
    int m_pendingVideo = 0;
    bool m_attached = false;

    static float s_moneyPerStar;
};
