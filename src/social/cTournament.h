#pragma once
// The weekly friends tournament as the shell drives it: the event manager
// with its tournament-id countdown and network notice, and the overlay of
// its dialogs.

#include "FacebookDelegate.h"
#include "system/dialogs/cDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class cTournamentEventManager {
public:
    static constexpr const char* kFileName = "game/tournamenteventmanager.xml";
    static constexpr float kIdInterval = 15.0f;

    // The one manager while it lives (the Facebook hooks reach it here).
    static cTournamentEventManager* m_this;

    // Reads "tournament_world_number" from the file (0 without it).
    cTournamentEventManager();
    virtual ~cTournamentEventManager();
    cTournamentEventManager(const cTournamentEventManager&) = delete;
    cTournamentEventManager& operator=(const cTournamentEventManager&) = delete;
    // Re-arms the id countdown to 15 s at 0 and asks the score server.
    virtual void update(float dt);
    // Queues the tournament notice with "networkisnotawailable" of
    // "common/messages.xml".
    void showNetworkUnavailable();
    void submitScore(int score);
    void markPlayedToday();
    // 1 when a tournament game was played today, else 3.
    int getRewardMultiplier() const;

    int tournamentWorldNumber() const { return m_worldNumber; }
    float idCountdown() const { return m_idCountdown; }
    // 0 asks for the tournament id at the next update.
    void setIdCountdown(float seconds) { m_idCountdown = seconds; }
    int bestScore() const { return m_bestScore; }

    // Facebook hooks: a login asks for the player, the player for the
    // friends who play; the friends and the gifts are kept and logged.
    void onFacebookLogin(bool success, uint32_t word);
    void onFacebookUserInfo(const sFacebookUser& user, uint32_t word);
    void getUserFriendsCallback(const std::vector<sFacebookUser>& friends, uint32_t word);
    void markGiftSent();
    void onGiftReceived(const std::string& senderId, int32_t stars);
    const sFacebookUser& user() const { return m_user; }
    const std::vector<sFacebookUser>& friends() const { return m_friends; }

private:
    sFacebookUser m_user;
    std::vector<sFacebookUser> m_friends;
    int m_worldNumber = 0;
    float m_idCountdown = 0;
    int m_bestScore = 0;
};

class cTournamentNotification {
public:
    virtual ~cTournamentNotification() = default;
    // True while one of its dialogs is shown (none yet).
    virtual bool update(float dt)
    {
        (void)dt;
        return false;
    }
    virtual void draw() {}
};
