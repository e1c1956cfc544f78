#pragma once
// The weekly friends tournament of survival mode: the manager that polls
// the score server, ranks the player among the Facebook friends who play,
// pays the places of the tournament that ended, new friends and gifts, and
// hands what the player should see to the notification queue.

#include "FacebookDelegate.h"
#include "cString.h"

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

class cTournamentEventManager {
public:
    static constexpr const char* kFileName = "game/tournamenteventmanager.xml";
    static constexpr float kPollInterval = 15.0f;
    static constexpr float kRequestTimeout = 180.0f;
    static constexpr float kResendInterval = 60.0f;
    static constexpr int kMaxListed = 20;

    struct sRankingItem {
        sRankingItem(const sFacebookUser& user, int32_t place, int32_t score, int32_t award);
        sFacebookUser user;
        int32_t score;
        int32_t place;
        int32_t award;
    };

    struct sNotificafionData {
        std::vector<sRankingItem> items;
        sFacebookUser user;
        int32_t score = 0;
        int32_t place = 0;
        int32_t award = 0;
        Engine::cWString message;
    };

    using Ranking = std::vector<std::pair<Engine::cString, int>>;

    // The one manager while it lives (the Facebook hooks reach it here).
    static cTournamentEventManager* m_this;

    // Reads both configuration files and the profile; logged in already,
    // it asks for the player at once.
    cTournamentEventManager();
    virtual ~cTournamentEventManager();
    cTournamentEventManager(const cTournamentEventManager&) = delete;
    cTournamentEventManager& operator=(const cTournamentEventManager&) = delete;

    // The timers, once per frame outside the splash and the level.
    virtual void update(float dt);
    void submitScore(int score);
    // 1 when a survival game was played today, else 3.
    int getRewardMultiplier() const;
    void markPlayedToday();
    // This week's survival map: the tournament number modulo 9, 0 to 8.
    int currentMapScheme() const;
    static bool isFacebookLoggedIn();
    bool isGiftSentToday() const;
    void markGiftSent();
    void sendGift();
    // Queues the no-network message.
    void showNetworkUnavailable();
    // The first 20 of the ranking, and the player as 21st when below them.
    void getRankingList(std::vector<sRankingItem>& out, Engine::cString& playerId) const;
    // The whole ranking; the player's index (the size when absent).
    void getRanking(Ranking& out, int& playerIndex, Engine::cString& playerId) const;
    bool getUserPicture(std::string& out, const Engine::cString& userId) const;

    // Facebook hooks (through the survival delegate).
    void onFacebookLogin(bool success, uint32_t word);
    void onFacebookUserInfo(const sFacebookUser& user, uint32_t word);
    void getUserFriendsCallback(const std::vector<sFacebookUser>& friends, uint32_t word);
    void onGiftReceived(const std::string& senderId, int32_t stars);

    // Score-server slots: the answer, the request's user word, the slot's.
    void onUsersScore(bool ok, const std::vector<std::pair<Engine::cString, int>>& scores, void* word, void* slot);
    void onTournamentIdRecieved(bool ok, const std::pair<int, float>& info, void* word, void* slot);
    void onScoreUpdated(bool ok, void* word, void* slot);

    // The local date as year x 1000 + day of the year (never 0).
    static int32_t todayStamp();

    int tournamentWorldNumber() const { return m_worldNumber; }
    // 0 polls at the next update.
    void setPollTimer(float seconds) { m_pollTimer = seconds; }
    void setIdCountdown(float seconds) { setPollTimer(seconds); }
    float pollTimer() const { return m_pollTimer; }
    float timeLeft() const { return m_timeLeft; }
    int32_t requestState() const { return m_requestState; }
    int32_t tourNumber() const { return m_tour_number; }
    int32_t friendsCount() const { return m_friendsCount; }
    bool isOver() const { return m_over; }
    int32_t currentPlace() const { return m_current_place; }
    int32_t lastPlace() const { return m_last_place; }
    const sFacebookUser& user() const { return m_user; }
    const std::vector<sFacebookUser>& friends() const { return m_friends; }
    const std::map<Engine::cString, int>& scores() const { return m_scores; }
    int32_t award(int index) const { return index >= 0 && index < 3 ? m_awards[index] : 0; }
    int32_t giftAmount() const { return m_giftAmount; }
    size_t heldGifts() const { return m_heldGifts.size(); }

private:
    void loadConfiguration();
    void requestTournament(int32_t state, uint32_t word);
    void requestScores(uint32_t word);
    void sortRanking(const std::map<Engine::cString, int>& scores, Ranking& out) const;
    void checkChangePlaces();
    void processPreviousResults(const std::vector<std::pair<Engine::cString, int>>& scores);
    // A gift from a playing friend while logged in: credited and shown.
    void creditGift(const sFacebookUser& sender, int32_t stars);
    const sFacebookUser* playingFriend(const std::string& id) const;
    void push(int kind, const sNotificafionData& data);

    int32_t m_requestState = -1;
    float m_pollTimer = 0;
    float m_timeLeft = 0;
    float m_requestTimeout = kRequestTimeout;
    float m_resendTimer = kResendInterval;
    int32_t m_current_place = -1;
    int32_t m_last_place = -1;
    sFacebookUser m_user;
    std::map<Engine::cString, int> m_scores;
    std::map<Engine::cString, sFacebookUser> m_users;
    std::vector<sFacebookUser> m_friends;
    bool m_friendsKnown = false;
    int32_t m_tour_number = -1;
    int32_t m_friendsCount = -1;
    bool m_over = false;
    int32_t m_lastPlayedDay = 0;
    int32_t m_lastGiftDay = 0;
    int32_t m_worldNumber = 100;
    int32_t m_awards[3] = {0, 0, 0};
    int32_t m_starsPerFriend = 0;
    int32_t m_giftAmount = 0;
    Engine::cWString m_friendsText;
    Engine::cWString m_giftMessage;
    Engine::cWString m_giftText;
    Engine::cWString m_worldTitle;
    Engine::cWString m_networkText;
    // Gifts that wait for the next friends list: sender id, stars.
    std::vector<std::pair<std::string, int32_t>> m_heldGifts;
};
