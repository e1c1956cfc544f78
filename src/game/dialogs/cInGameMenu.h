#pragma once
// The pause menu ("game/in_game_menu.xml"): the world name (100) and the
// mission number (101), restart (102), mission list (103), shop (104),
// options (105) and quit (106). Results 1 and 2 of the base run the base's
// callbacks. Restart and the mission list end the mission's timed event (in
// tournament mode they report the tournament length instead); every button
// but shop, options and quit closes the menu.

#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <functional>

class cInGameMenu : public cDialog {
public:
    static constexpr const char* kFileName = "game/in_game_menu.xml";
    enum eId {
        kWorldName = 100,
        kMissionNumber = 101,
        kRestart = 102,
        kMissionList = 103,
        kShop = 104,
        kOptions = 105,
        kExit = 106,
    };
    // Reports the tournament's length with a reason ("restart", "go_mission_list").
    using TournamentReport = std::function<void(const char* reason)>;

    cInGameMenu();

    void setOnRestart(ButtonCallback callback, void* data) { set(0, callback, data); }
    void setOnMissionList(ButtonCallback callback, void* data) { set(1, callback, data); }
    void setOnShop(ButtonCallback callback, void* data) { set(2, callback, data); }
    void setOnOptions(ButtonCallback callback, void* data) { set(3, callback, data); }
    // The level's tournament-length report; none: nothing is reported.
    void setTournamentReport(TournamentReport report) { m_tournamentReport = std::move(report); }

    // World name, and mission index + 1 (hidden in tournament mode).
    void setMissionInfo(const Engine::cWString& worldName, int missionIndex);

    // True when a control other than quit fired.
    bool processInput(float frameTime) override;

private:
    void set(int index, ButtonCallback callback, void* data)
    {
        m_callbacks[index] = callback;
        m_data[index] = data;
    }
    // Ends the mission's timed event (or reports the tournament) with reason.
    void endMission(const char* reason, const char* event);

    ButtonCallback m_callbacks[4] = {nullptr, nullptr, nullptr, nullptr};
    void* m_data[4] = {nullptr, nullptr, nullptr, nullptr};
    TournamentReport m_tournamentReport;
};
