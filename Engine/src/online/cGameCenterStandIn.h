#pragma once
// A local stand-in for Game Center. It authenticates a local player as the
// bundle configuration's section "GameCenterStandIn" says:
//
//   Authenticate   bool, default true: false makes every authentication fail
//   PlayerAlias    the player's alias, default "Player"
//
// and keeps achievement percentages and best scores in "gamecenter.txt" of
// the documents folder. Completions arrive through the main-thread queue.

#include "cString.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Engine {

class cGameCenterStandIn {
public:
    struct sData {
        std::map<cString, double> achievements;   // Game Center id -> percent, 0 to 100
        std::map<cString, int64_t> scores;        // leaderboard category -> best score
    };
    static const char* const kFileName;   // "gamecenter.txt"

    // error: empty on success.
    using Completion = std::function<void(const cString& error)>;

    // Reads the configuration and the file of the documents folder.
    cGameCenterStandIn();
    ~cGameCenterStandIn();
    cGameCenterStandIn(const cGameCenterStandIn&) = delete;
    cGameCenterStandIn& operator=(const cGameCenterStandIn&) = delete;

    bool isAuthenticated() const { return m_authenticated; }
    const cString& getPlayerAlias() const { return m_alias; }
    // The player becomes authenticated (or not) in the main-thread task that
    // then runs the completion.
    void authenticate(Completion done);
    // Keeps the highest percentage (clamped to 0..100) of each achievement.
    void reportAchievement(const cString& id, double percent, Completion done);
    // Keeps the best score of each leaderboard.
    void reportScore(const cString& category, int64_t value, Completion done);
    // The views: what they would show goes to the log.
    void showAchievements() const;
    void showLeaderboards() const;

    const sData& getData() const { return m_data; }
    void setAuthenticationAllowed(bool allowed) { m_allowAuthentication = allowed; }

    // The file's text form; parse checks every field and refuses the whole
    // text on any fault, with the reason.
    static bool parseFile(const std::string& text, sData& out, cString& reason);
    static std::string formatFile(const sData& data);

private:
    void complete(Completion done, const cString& error);
    bool save();

    bool m_allowAuthentication = true;
    bool m_authenticated = false;
    cString m_configuredAlias;
    cString m_alias;
    cString m_path;
    sData m_data;
    std::shared_ptr<char> m_alive;
};

} // namespace Engine
