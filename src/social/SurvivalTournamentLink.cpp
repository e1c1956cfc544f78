/*
 * Answers the survival screens from one of two sources: the data block in s_data when one is set,
 * otherwise the tournament event manager. Each function except the login query tests s_data first
 * and never mixes the two. With neither source, lists and strings come back empty and numbers take
 * a fixed default. Nothing is cached here, so each call reads its source anew.
 */
#include "SurvivalTournamentLink.h"

#include "cTournament.h"
#include "game/world/cWorld.h"
#include "shell/cApp.h"

#include "iXML.h"

#include <algorithm>
#include <utility>

namespace survival_link {

namespace {

// Borrowed: whoever sets it must keep the block alive until another pointer or null replaces it.
sTournamentData* s_data = nullptr;

// The application's manager goes before the class's own instance pointer. The result is null when
// neither exists, so callers test it.
cTournamentEventManager* manager()
{
    return cApp::m_tournamentEvents ? cApp::m_tournamentEvents : cTournamentEventManager::m_this;
}

// Gives the untrimmed rows and the player's id from the same source. The id is cleared first so
// that no old value survives a missing manager.
std::vector<sRankingRow> rows(std::string& playerId)
{
    playerId.clear();
    if (s_data) {
        playerId = s_data->playerId;
        return s_data->ranking;
    }
    std::vector<sRankingRow> list;
    const cTournamentEventManager* events = manager();
    if (!events)
        return list;
    std::vector<cTournamentEventManager::sRankingItem> items;
    Engine::cString id;
    events->getRankingList(items, id);
    playerId = id;
    for (const cTournamentEventManager::sRankingItem& item : items)
        list.push_back({item.user, item.score, item.place});
    return list;
}

} // namespace

void setTournamentData(sTournamentData* data)
{
    s_data = data;
}

std::vector<sRankingRow> rankingList(std::string& playerId)
{
    std::vector<sRankingRow> list = rows(playerId);
    // A tournament of one's own gives its whole ranking: the first 20 and
    // the player shown.
    constexpr size_t kShown = 20;
    if (s_data && list.size() > kShown) {
        const auto player = std::find_if(list.begin(), list.end(),
                                         [&](const sRankingRow& row) { return row.user.id == playerId; });
        const bool playerShown = player < list.begin() + kShown;
        // Copied before the resize, which destroys the rows past the twentieth. With 50 rows and
        // the player at index 34 the result has 21 rows, the player's last with its place
        // unchanged; at index 19 it has 20. An absent player leaves this row's id empty and
        // nothing is added.
        const sRankingRow own = player != list.end() ? *player : sRankingRow();
        list.resize(kShown);
        if (!playerShown && !own.user.id.empty())
            list.push_back(own);
    }
    return list;
}

std::vector<std::pair<Engine::cString, int32_t>> ranking(int32_t& playerIndex, Engine::cString& playerId)
{
    std::vector<std::pair<Engine::cString, int32_t>> out;
    playerIndex = 0;
    playerId.clear();
    if (s_data) {
        playerId = Engine::cString(s_data->playerId);
        // The size stands for "absent" until a row matches. Inside the loop out.size() is the
        // index the row is about to get, since it is read before the append.
        playerIndex = static_cast<int32_t>(s_data->ranking.size());
        for (const sRankingRow& row : s_data->ranking) {
            if (row.user.id == s_data->playerId)
                playerIndex = static_cast<int32_t>(out.size());
            out.emplace_back(Engine::cString(row.user.id), row.score);
        }
        return out;
    }
    const cTournamentEventManager* events = manager();
    if (!events)
        return out;
    cTournamentEventManager::Ranking whole;
    int index = 0;
    events->getRanking(whole, index, playerId);
    playerIndex = index;
    for (const auto& entry : whole)
        out.emplace_back(entry.first, entry.second);
    return out;
}

std::string userPicture(const Engine::cString& userId)
{
    if (s_data) {
        for (const sRankingRow& row : s_data->ranking)
            if (row.user.id == userId)
                return row.user.picture;
        return std::string();
    }
    std::string picture;
    if (const cTournamentEventManager* events = manager())
        events->getUserPicture(picture, userId);
    return picture;
}

int32_t currentMapScheme()
{
    if (s_data)
        return s_data->mapScheme;
    const cTournamentEventManager* events = manager();
    return events ? events->currentMapScheme() : 0;
}

float timeLeft()
{
    if (s_data)
        return s_data->timeLeft;
    const cTournamentEventManager* events = manager();
    return events ? events->timeLeft() : 0.0f;
}

bool isLoggedIn()
{
    return cTournamentEventManager::isFacebookLoggedIn();
}

bool isGiftSentToday()
{
    if (s_data)
        return s_data->giftSentToday;
    const cTournamentEventManager* events = manager();
    return events && events->isGiftSentToday();
}

void sendGift()
{
    if (s_data) {
        // Only counted; giftSentToday stays as the block's owner set it.
        ++s_data->giftsSent;
        return;
    }
    if (cTournamentEventManager* events = manager())
        events->sendGift();
}

int32_t rewardMultiplier()
{
    if (s_data)
        return s_data->rewardMultiplier;
    const cTournamentEventManager* events = manager();
    return events ? events->getRewardMultiplier() : 3;
}

Engine::cWString worldTitle()
{
    if (s_data)
        return s_data->worldTitle;
    // The title of the tournament world in the world list.
    const cTournamentEventManager* events = manager();
    if (!events)
        return Engine::cWString();
    // A negative index means there is no such world and skips the lookup. The document stays in a
    // local because the title is read from its elements below.
    const int index = cWorld::getWorldIndex(static_cast<uint32_t>(events->tournamentWorldNumber()));
    const auto document = cWorld::openDocument(Engine::cString(cWorld::kWorldsFile));
    const Engine::iXML* world = index >= 0 ? cWorld::getWorldXml(document.get(), index) : nullptr;
    Engine::iXML* title = nullptr;
    if (!world || !world->getChild(Engine::cString("title"), title) || !title)
        return Engine::cWString();
    return title->getAttribute("string");
}

} // namespace survival_link
