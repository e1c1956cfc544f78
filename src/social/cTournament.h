#pragma once
// The weekly friends tournament as the shell drives it: the event manager
// with its tournament-id countdown and network notice, and the overlay of
// its dialogs. The rate-me overlay sits beside them.

#include "system/dialogs/cDialog.h"

#include <cstdint>

class cTournamentEventManager {
public:
    static constexpr const char* kFileName = "game/tournamenteventmanager.xml";
    static constexpr float kIdInterval = 15.0f;

    // Reads "tournament_world_number" from the file (0 without it).
    cTournamentEventManager();
    virtual ~cTournamentEventManager() = default;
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

private:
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

class cRateMe : public cDialog {
public:
    // Counts medals 2 to 4; the dialog comes with the store pages.
    void onMissionResult(int medal)
    {
        if (medal >= 2 && medal <= 4)
            ++m_results;
    }
    int results() const { return m_results; }

private:
    int m_results = 0;
};
