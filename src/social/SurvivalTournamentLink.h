#pragma once
// What the survival screens read of the friends tournament and ask of it,
// in one place: the ranking, the week's map, the time left, the login and
// the daily gift. Without a tournament manager every reading is empty.

#include "FacebookDelegate.h"
#include "cString.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace survival_link {

// One row of the display ranking.
struct sRankingRow {
    sFacebookUser user;
    int32_t score = 0;
    int32_t place = 0;   // 1 = first
};

// What a tournament reports, for a tournament of one's own (a test's) in
// place of the manager's: the ranking best first, the player's id, this
// week's map, the time left, the gift and the reward multiplier.
struct sTournamentData {
    std::vector<sRankingRow> ranking;
    std::string playerId;
    int32_t mapScheme = 0;
    float timeLeft = 0.0f;
    bool giftSentToday = false;
    int32_t rewardMultiplier = 3;
    Engine::cWString worldTitle;
    int giftsSent = 0;
};
// Null: the tournament manager again. Not owned.
void setTournamentData(sTournamentData* data);

// The display list (the first 20 and the player), with the player's id.
std::vector<sRankingRow> rankingList(std::string& playerId);
// The whole ranking, best first, the player's index in it (its size when
// absent) and the player's id.
std::vector<std::pair<Engine::cString, int32_t>> ranking(int32_t& playerIndex, Engine::cString& playerId);
// The picture URL of a person of the ranking (empty when unknown).
std::string userPicture(const Engine::cString& userId);
// This week's map scheme (0 before the tournament number is known).
int32_t currentMapScheme();
// Seconds to the end of the running tournament.
float timeLeft();
bool isLoggedIn();
bool isGiftSentToday();
void sendGift();
// 3 for the first survival game of the day, else 1.
int32_t rewardMultiplier();
// The title of the tournament world (not translated).
Engine::cWString worldTitle();

} // namespace survival_link
