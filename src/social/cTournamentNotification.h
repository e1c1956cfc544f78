#pragma once
// Shows the tournament manager's news one dialog at a time, first in first
// out: the end of a tournament, a won place, a lead or an overtake over a
// friend, and the plain messages (new friends, a gift, no network).

#include "cTournament.h"

#include <deque>
#include <memory>
#include <utility>

class cMessageBox;
class cTournamentEnded;
class cTournamentLead;
class cTournamentOvertake;
class cTournamentWin;
class cDialog;
class cXmlHolder;
namespace Engine {
class iXML;
}

class cTournamentNotification {
public:
    static constexpr const char* kFileName = "game/tournament_notification.xml";

    enum eTourNotificationType : int {
        TOURNAMENT_ENDED = 0,
        TOURNAMENT_WIN = 1,
        TOURNAMENT_LEAD = 2,
        TOURNAMENT_OVERTAKE = 3,
        FRIENDS_REWARD = 4,
        GIFT_RECEIVED = 5,
        NO_NETWORK = 6
    };

    cTournamentNotification();
    virtual ~cTournamentNotification();
    cTournamentNotification(const cTournamentNotification&) = delete;
    cTournamentNotification& operator=(const cTournamentNotification&) = delete;

    void push(int kind, const cTournamentEventManager::sNotificafionData& data);
    // Opens the next entry or runs the open dialog; true while one is shown.
    virtual bool update(float dt);
    virtual void draw();

    // 0 nothing, 1 to 4 the four dialogs, 5 to 7 the message box of kinds 4 to 6.
    int current() const { return m_current; }
    size_t queued() const { return m_queue.size(); }
    const std::deque<std::pair<int, cTournamentEventManager::sNotificafionData>>& entries() const { return m_queue; }
    cDialog* dialog() const;

private:
    void open(int kind, const cTournamentEventManager::sNotificafionData& data);

    int m_current = 0;
    std::deque<std::pair<int, cTournamentEventManager::sNotificafionData>> m_queue;
    std::unique_ptr<cTournamentLead> m_lead;
    std::unique_ptr<cTournamentOvertake> m_overtake;
    std::unique_ptr<cTournamentWin> m_win;
    std::unique_ptr<cTournamentEnded> m_ended;
    std::unique_ptr<cMessageBox> m_message;
    std::unique_ptr<cXmlHolder> m_document;
    Engine::iXML* m_layout = nullptr;
    bool m_ignoreOvertake = false;
};
