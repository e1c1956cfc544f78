/*
 * Runs the friends tournament as a chain of answers: a poll for the tournament number leads to the
 * friends list, then to the scores, each step started by the callback of the one before. A word
 * travels along the chain and says what the scores are for: 0 ranks the running tournament, 1
 * settles the ended one. update() starts the chain from its timers, and a changed number sets
 * m_over, which runs the chain once with 1 and then again with 0. Best scores and gifts have their
 * own paths, with the unconfirmed score kept in the profile and early gifts held until a friends
 * list arrives.
 */
#include "cTournament.h"

#include "Conversions.h"
#include "Platform.h"
#include "iReportSystem.h"
#include "iStringManager.h"
#include "iXML.h"
#include "cServerScore.h"
#include "cSurvivalFBDelegate.h"
#include "cSurvivalSelector.h"
#include "cTournamentNotification.h"
#include "cTournamentText.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// The best score waiting to be confirmed, and the tournament it belongs to.
constexpr const char* kScoreKey = "tournament_score_for_send";
// Reads as -1 while the score was kept before any tournament number was known.
constexpr const char* kScoreNumberKey = "tournament_score_for_send_number";
// Goes to 1 when the server accepts the stored score, and back to 0 with a higher one. A positive
// score with 0 here is what update() keeps sending.
constexpr const char* kScoreConfirmedKey = "tournament_score_for_send_confirmed";

// Gives the text back unchanged while there is no string manager.
Engine::cWString translated(const Engine::cWString& text)
{
    if (Engine::iStringManager* strings = Engine::iStringManager::m_this)
        return strings->translate(text);
    return text;
}

// A missing element and an empty or absent attribute both give the fallback, so callers need no
// null test.
int32_t readInt(const Engine::iXML* element, const char* name, int32_t fallback)
{
    if (!element || element->getAttribute(name).empty())
        return fallback;
    int32_t value = fallback;
    value << element->getAttribute(name);
    return value;
}

void report(const char* event, const char* key, int value)
{
    if (g_report_system)
        g_report_system->logEventWithParameters(event, key, std::to_string(value).c_str(), nullptr);
}

// Packs a number into the pointer-sized user word of a server request. The pointer is never
// dereferenced or owned; valueOf() turns it back in the callback, negative values included.
void* wordOf(int32_t value)
{
    return reinterpret_cast<void*>(static_cast<intptr_t>(value));
}

int32_t valueOf(void* word)
{
    return static_cast<int32_t>(reinterpret_cast<intptr_t>(word));
}

void saveState()
{
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}

} // namespace

cTournamentEventManager* cTournamentEventManager::m_this = nullptr;

cTournamentEventManager::sRankingItem::sRankingItem(const sFacebookUser& person, int32_t placeValue,
                                                    int32_t scoreValue, int32_t awardValue)
    : user(person), score(scoreValue), place(placeValue), award(awardValue)
{
}

// The order matters: the configuration comes first because onGiftReceived() checks gifts against
// m_giftAmount, which is 0 until loaded, so every held gift would be refused. The server slots are
// attached before the login is replayed, so the answers it leads to find a listener.
cTournamentEventManager::cTournamentEventManager()
{
    m_this = this;
    loadConfiguration();
    m_tour_number = cGameState::getInt("last_tournament_period_number", -1);
    m_friendsCount = cGameState::getInt("facebook_friends_count", -1);
    Platform::log("cTournamentEventManager::cTournamentEventManager() loaded params: "
                  "last_tournament_period_number=%d, param friends_count=%d",
                  m_tour_number, m_friendsCount);
    if (cServerScore* server = cServerScore::m_this) {
        server->usersScoreSignal.attach(this, &cTournamentEventManager::onUsersScore);
        server->tournamentIdSignal.attach(this, &cTournamentEventManager::onTournamentIdRecieved);
        server->scoreUpdatedSignal.attach(this, &cTournamentEventManager::onScoreUpdated);
    }
    // Gifts read before this manager existed.
    if (cFacebookComponentImpl* impl = cFacebookComponent::implementation())
        if (auto* delegate = dynamic_cast<cSurvivalFBDelegate*>(impl->delegate()))
            for (const auto& gift : delegate->takeHeldGifts())
                onGiftReceived(gift.first, gift.second);
    // A cached login was announced before this manager existed.
    if (isFacebookLoggedIn())
        onFacebookLogin(true, 0);
}

// Detaches what the constructor attached, since the signals would otherwise keep calling a
// destroyed object. m_this is cleared only if it still points here, so a manager created later
// stays registered.
cTournamentEventManager::~cTournamentEventManager()
{
    if (m_this == this)
        m_this = nullptr;
    if (cServerScore* server = cServerScore::m_this) {
        server->usersScoreSignal.detach(this, &cTournamentEventManager::onUsersScore);
        server->tournamentIdSignal.detach(this, &cTournamentEventManager::onTournamentIdRecieved);
        server->scoreUpdatedSignal.detach(this, &cTournamentEventManager::onScoreUpdated);
    }
}

// A section absent from the document leaves its members at their defaults: awards and gift amount
// 0, world number 100. A gift amount of 0 makes onGiftReceived() refuse every gift.
void cTournamentEventManager::loadConfiguration()
{
    {
        const cXmlHolder document{Engine::cString(kFileName)};
        const Engine::iXML* root = document.get();
        if (const Engine::iXML* awards = childOf(root, "awards")) {
            m_awards[0] = readInt(awards, "first_place", 0);
            m_awards[1] = readInt(awards, "second_place", 0);
            m_awards[2] = readInt(awards, "third_place", 0);
            m_starsPerFriend = readInt(awards, "stars_per_friend", 0);
        }
        if (const Engine::iXML* text = childOf(root, "text"))
            m_friendsText = translated(text->getAttribute("string"));
        if (const Engine::iXML* title = childOf(root, "tournament_world_title"))
            m_worldTitle = title->getAttribute("string");
        if (const Engine::iXML* number = childOf(root, "tournament_world_number"))
            m_worldNumber = readInt(number, "value", m_worldNumber);
        if (const Engine::iXML* gift = childOf(root, "gift")) {
            m_giftAmount = readInt(gift, "gift_amount", 0);
            m_giftMessage = translated(gift->getAttribute("gift_message"));
            m_giftText = translated(gift->getAttribute("gift_text"));
        }
    }
    cApp::getText(m_networkText, "networkisnotawailable", "common/messages.xml");
}

// tm_yday counts from 0, so 3 March 2024 gives 2024 * 1000 + 62 = 2024062. Stamps jump at the new
// year (2023364 to 2024000), so they suit tests for the same day, not counting days.
int32_t cTournamentEventManager::todayStamp()
{
    const std::tm local = Platform::getLocalWallTime();
    return (local.tm_year + 1900) * 1000 + local.tm_yday;
}

bool cTournamentEventManager::isFacebookLoggedIn()
{
    return g_facebook_component && g_facebook_component->loginState() == cFacebookComponentImpl::LOGGED_IN;
}

int cTournamentEventManager::currentMapScheme() const
{
    const int32_t number = cServerScore::m_this ? cServerScore::m_this->tournamentId : 0;
    // C++ keeps the sign in a remainder, so 9 is added before the second one: 40 gives 4, and -1
    // gives -1, then 8, then 8.
    return ((number % 9) + 9) % 9;
}

// The kinds used here are 0 for an ended tournament without an award, 1 for an award, 2 for a
// place gained, 3 for a place lost, 4 for new friends, 5 for a gift and 6 for no network. Without
// a queue the notification is dropped.
void cTournamentEventManager::push(int kind, const sNotificafionData& data)
{
    if (cTournamentNotification* queue = cApp::m_tournamentNotification)
        queue->push(kind, data);
}

// Marks a request as pending and restarts both timers before sending. The state keeps update()
// from sending another; the word returns with the answer and picks the branch there. Without a
// server the state still stands until the timeout clears it.
void cTournamentEventManager::requestTournament(int32_t state, uint32_t word)
{
    m_pollTimer = kPollInterval;
    m_requestTimeout = kRequestTimeout;
    m_requestState = state;
    if (cServerScore* server = cServerScore::m_this)
        server->requestTournamentId(wordOf(static_cast<int32_t>(word)));
}

// Three independent clocks run here: resending an unconfirmed score, the end of the tournament,
// and the poll with its timeout. The first update polls at once because m_pollTimer starts at 0.
void cTournamentEventManager::update(float dt)
{
    m_resendTimer -= dt;
    if (m_resendTimer < 0) {
        m_resendTimer = 0;
        const int32_t best = cGameState::getInt(kScoreKey, 0);
        // submitScore() restarts the resend timer itself, so just the other branch has to. With
        // the same score it changes nothing stored and simply sends it again.
        if (best > 0 && cGameState::getInt(kScoreConfirmedKey, 0) == 0)
            submitScore(best);
        else
            m_resendTimer = kResendInterval;
    }
    if (m_timeLeft > 0) {
        m_timeLeft -= dt;
        // The tournament has just ended by the local clock, so the next number is asked for
        // without waiting out the 15 seconds.
        if (m_timeLeft <= 0)
            m_pollTimer = 0;
    }
    if (m_requestState != -1 && m_requestTimeout > 0) {
        m_requestTimeout -= dt;
        // No answer came within 180 seconds. Clearing the state lets the check below send a new
        // request in this same frame.
        if (m_requestTimeout <= 0) {
            m_requestState = -1;
            m_pollTimer = 0;
        }
    }
    if (m_pollTimer <= 0 && m_requestState == -1)
        requestTournament(0, 0);
    // The poll timer counts down only while logged in, so the regular 15 second polling rests
    // while logged out.
    if (isFacebookLoggedIn())
        m_pollTimer -= dt;
}

void cTournamentEventManager::onTournamentIdRecieved(bool ok, const std::pair<int, float>& info, void* data, void*)
{
    const int32_t word = valueOf(data);
    Platform::log("onTournamentIdRecieved tt_left=%d", static_cast<int>(info.second));
    // Cleared before the test for failure, so a failed answer also frees update() to poll again.
    m_requestState = -1;
    if (!ok)
        return;   // a failed answer carries no tournament
    if (word == 0) {
        m_timeLeft = info.second;
        cSurvivalSelector::setCountdown(info.second);
        if (isFacebookLoggedIn()) {
            // The flag is or-ed in because m_tour_number is updated right below: if the results
            // never arrive, the next poll sees equal numbers, yet m_over still asks for them. A
            // profile without a number holds -1, which differs as well.
            m_over |= info.first != m_tour_number;
            Platform::log("onTournamentIdRecieved m_over=%d m_tour_number=%d new_tour_number=%d", m_over ? 1 : 0,
                          m_tour_number, info.first);
            m_tour_number = info.first;
            cGameState::setInt("last_tournament_period_number", m_tour_number);
            // The waiting best score belongs to one tournament only; one
            // kept before any number was known belongs to this one.
            const int32_t scoreNumber = cGameState::getInt(kScoreNumberKey, -1);
            // With 41 stored and 42 running, the score is cleared so that it can't count in the
            // new tournament. With -1 stored, the score stays and is labelled 42.
            if (scoreNumber != m_tour_number) {
                if (scoreNumber != -1) {
                    if (cGameState::getInt(kScoreKey, 0) > 0)
                        Platform::log("(II) tournament: the best score of tournament %d is dropped", scoreNumber);
                    cGameState::setInt(kScoreKey, 0);
                    cGameState::setInt(kScoreConfirmedKey, 0);
                }
                cGameState::setInt(kScoreNumberKey, m_tour_number);
            }
            saveState();
            if (m_over) {
                // Starts the settling round with word 1. Its answer skips this whole block and
                // goes on to the friends list, so the ordinary round must stop at the return
                // below.
                requestTournament(1, 1);
                if (hasResumeGame()) {
                    Platform::log("onTournamentIdRecieved clean saving game");
                    // The saved game may be on any of the nine map schemes, so each is tried. A
                    // saved game that matches none of them is left alone.
                    for (int32_t scheme = 0; scheme < 9; ++scheme)
                        if (isResumeGameFor(m_worldNumber, scheme))
                            deleteResumeGame();
                }
                return;
            }
        }
    }
    if (!isFacebookLoggedIn()) {
        cSurvivalSelector::refresh();
        return;
    }
    // The player's id is unknown until onFacebookUserInfo() has run, so "me" stands in for it. The
    // word goes along unchanged to getUserFriendsCallback().
    g_facebook_component->getUserGameFriends(m_user.id.empty() ? "me" : m_user.id, static_cast<uint32_t>(word),
                                             nullptr);
}

void cTournamentEventManager::onFacebookLogin(bool success, uint32_t word)
{
    if (success && g_facebook_component)
        g_facebook_component->getUserInfo("me", word, nullptr);
}

// Restores the two day stamps from the profile, then enters the chain at the friends list, without
// a poll first.
void cTournamentEventManager::onFacebookUserInfo(const sFacebookUser& user, uint32_t word)
{
    m_user = user;
    m_lastPlayedDay = cGameState::getTime("last_time_played_tournament", 0);
    m_lastGiftDay = cGameState::getTime("last_time_gift_sended", 0);
    if (g_facebook_component)
        g_facebook_component->getUserGameFriends(user.id, word, nullptr);
}

void cTournamentEventManager::getUserFriendsCallback(const std::vector<sFacebookUser>& friends, uint32_t word)
{
    const int32_t n = static_cast<int32_t>(friends.size());
    Platform::log("getUserFriendsCallback fb frnd list size=%d", n);
    // Pays just for growth over the highest count seen. With 10 stored, a list of 8 changes
    // nothing, and a later list of 11 pays for 1 friend, so leaving and returning earns nothing.
    if (m_friendsCount != -1 && n - m_friendsCount > 0) {
        const int32_t k = n - m_friendsCount;
        Platform::log("getUserFriendsCallback %d new friends", k);
        const int32_t reward = m_starsPerFriend * k;
        sNotificafionData data;
        data.message = fillText(m_friendsText, {{'d', Engine::cWString(static_cast<long>(k))},
                                                {'d', Engine::cWString(static_cast<long>(reward))}});
        m_friendsCount = n;
        if (cApp::m_gameState) {
            cGameState::addStars(reward);
            cGameState::setInt("facebook_friends_count", n);
            saveState();
        }
        report("tournament_friends_delta", "delta", k);
        push(4, data);
    } else if (m_friendsCount == -1) {
        // The first list ever seen sets the baseline: friends who already played are not paid for.
        m_friendsCount = n;
        cGameState::setInt("facebook_friends_count", n);
        saveState();
    }
    m_friends = friends;
    m_friendsKnown = true;
    // Gifts that waited for this list: from a friend who plays, or dropped.
    std::vector<std::pair<std::string, int32_t>> held;
    // The swap empties the member first, so each waiting gift is settled once against this list,
    // either credited or dropped.
    held.swap(m_heldGifts);
    for (const auto& gift : held) {
        if (const sFacebookUser* sender = playingFriend(gift.first))
            creditGift(*sender, gift.second);
        else
            Platform::log("(WW) tournament: a gift from %s, who is no playing friend, is dropped", gift.first.c_str());
    }
    cSurvivalSelector::refresh();
    requestScores(word);
}

// Rebuilds both maps from the current friends plus the player, with every score at 0. Someone the
// server leaves out of its answer thus stays in the ranking with 0, and former friends disappear.
void cTournamentEventManager::requestScores(uint32_t word)
{
    m_scores.clear();
    m_users.clear();
    for (const sFacebookUser& person : m_friends) {
        m_scores[person.id] = 0;
        m_users[person.id] = person;
    }
    m_scores[m_user.id] = 0;
    m_users[m_user.id] = m_user;
    std::vector<Engine::cString> ids;
    ids.push_back(m_user.id);
    for (const sFacebookUser& person : m_friends)
        ids.push_back(person.id);
    if (cServerScore* server = cServerScore::m_this)
        server->getUsersScore(ids, static_cast<int>(word), wordOf(static_cast<int32_t>(word)));
}

// Flattens the map so that an index is the place minus one. Scores a:5, b:9, c:5 come out as b, a,
// c.
void cTournamentEventManager::sortRanking(const std::map<Engine::cString, int>& scores, Ranking& out) const
{
    out.assign(scores.begin(), scores.end());
    // Highest first; equal scores keep the id order of the map.
    std::stable_sort(out.begin(), out.end(),
                     [](const std::pair<Engine::cString, int>& a, const std::pair<Engine::cString, int>& b) {
                         // The comparison must be strict: a sort needs false for equal elements.
                         return a.second > b.second;
                     });
}

void cTournamentEventManager::onUsersScore(bool, const std::vector<std::pair<Engine::cString, int>>& scores,
                                           void* data, void*)
{
    const int32_t word = valueOf(data);
    // Word 0 closes the ordinary round: the scores are stored, a change of place is announced, and
    // the next poll is set 15 seconds ahead.
    if (word < 1) {
        for (const auto& entry : scores) {
            const auto known = m_scores.find(entry.first);
            // Scores for ids that requestScores() did not put in the map are ignored.
            if (known != m_scores.end())
                known->second = entry.second;
        }
        checkChangePlaces();
        cSurvivalSelector::refreshFriendsList();
        m_requestTimeout = 0;
        m_requestState = -1;
        m_pollTimer = kPollInterval;
        return;
    }
    // Has to run while m_over is still set, as it does nothing otherwise.
    processPreviousResults(scores);
    if (m_over) {
        m_over = false;
        // Forgets the places of the ended tournament, so the first ranking of the new one is not
        // announced as a rise or fall.
        m_current_place = -1;
        m_last_place = -1;
    }
    // The settling round is finished; an ordinary round now fetches the scores of the running
    // tournament.
    requestTournament(0, 0);
}

void cTournamentEventManager::processPreviousResults(const std::vector<std::pair<Engine::cString, int>>& scores)
{
    if (scores.empty() || !m_over)
        return;
    // The ended tournament's scores go into a copy, which keeps them out of m_scores and the
    // displayed ranking.
    std::map<Engine::cString, int> copy = m_scores;
    for (const auto& entry : scores) {
        const auto known = copy.find(entry.first);
        if (known != copy.end())
            known->second = entry.second;
    }
    Ranking ranking;
    sortRanking(copy, ranking);
    // The size stands for "not found", as in getRanking().
    size_t best = ranking.size();
    for (size_t i = 0; i < ranking.size(); ++i)
        if (ranking[i].first == m_user.id)
            best = i;
    if (best == ranking.size())
        return;
    const int32_t playerScore = copy[m_user.id];
    sNotificafionData data;
    // best is an index from 0: 1 means second place, paid with m_awards[1] and shown as place 2.
    if (best < 3) {
        const int32_t award = m_awards[best];
        cGameState::addStars(award);
        saveState();
        report("tournament_place", "place", static_cast<int>(best) + 1);
        data.score = playerScore;
        data.place = static_cast<int32_t>(best) + 1;
        data.award = award;
        push(1, data);
        return;
    }
    // Every place below third is reported as "4".
    if (g_report_system)
        g_report_system->logEventWithParameters("tournament_place", "place", "4", nullptr);
    // Lists the winners with their awards, fewer than three when the ranking is shorter.
    for (size_t i = 0; i < 3 && i < ranking.size(); ++i)
        data.items.emplace_back(m_users[ranking[i].first], static_cast<int32_t>(i) + 1, ranking[i].second,
                                m_awards[i]);
    data.user = m_user;
    data.score = playerScore;
    data.place = m_current_place + 1;
    data.award = 0;
    push(0, data);
}

// Compares the player's place in this ranking with the one before and announces a difference. A
// player without friends in the ranking has no one to pass.
void cTournamentEventManager::checkChangePlaces()
{
    if (m_scores.size() <= 1)
        return;
    Ranking ranking;
    sortRanking(m_scores, ranking);
    const int32_t size = static_cast<int32_t>(ranking.size());
    int32_t player = size;
    for (int32_t i = 0; i < size; ++i)
        if (ranking[i].first == m_user.id)
            player = i;
    // An index of an earlier, longer ranking, or a player not in it.
    if (m_last_place >= size || m_current_place >= size || player == size) {
        m_current_place = -1;
        m_last_place = -1;
        return;
    }
    m_last_place = m_current_place;
    m_current_place = player;
    const int32_t old = m_last_place;
    // -1 means there is no earlier place to compare with, so the first ranking just records one.
    if (old == -1 || old == m_current_place)
        return;
    // Among zero scores the order comes from the ids alone, so a shift there says nothing about
    // play.
    if (ranking[m_current_place].second == 0 && ranking[old].second == 0)
        return;
    Platform::log("checkChangePlaces m_current_place != m_last_place");
    sNotificafionData data;
    // Names whoever now holds the player's old place. Moving from index 3 to 1 shows the person
    // now at index 3, as place 4, with kind 2; the size check above keeps this index valid.
    data.items.emplace_back(m_users[ranking[old].first], old + 1, ranking[old].second, 0);
    data.user = m_user;
    data.score = m_scores[m_user.id];
    data.place = m_current_place + 1;
    push(m_current_place < old ? 2 : 3, data);
}

// Raises the player's score in the local ranking at once, records a new best as unconfirmed, and
// sends the stored best. With 500 stored, a call with 300 sends 500.
void cTournamentEventManager::submitScore(int score)
{
    if (!m_user.id.empty()) {
        auto& own = m_scores[m_user.id];
        if (own < score)
            own = score;
    }
    int32_t best = cGameState::getInt(kScoreKey, 0);
    if (best < score) {
        cGameState::setInt(kScoreKey, score);
        cGameState::setInt(kScoreConfirmedKey, 0);
        best = score;
    }
    // Labels the score with the running tournament if it has no label yet, so that a later change
    // of number can tell it is outdated.
    if (cGameState::getInt(kScoreNumberKey, -1) == -1 && m_tour_number != -1)
        cGameState::setInt(kScoreNumberKey, m_tour_number);
    m_resendTimer = kResendInterval;
    // The score is already stored as unconfirmed, so update() tries again every 60 seconds until
    // the player is known.
    if (m_user.id.empty()) {
        Platform::log("(II) tournament: score %d kept until the player is known", best);
        return;
    }
    // The score itself is the user word, which lets onScoreUpdated() tell which score an answer
    // belongs to.
    if (cServerScore* server = cServerScore::m_this)
        server->updateScore(m_user.id, best, wordOf(best));
    if (g_facebook_component)
        g_facebook_component->setUserScore(m_user.id, best);
}

void cTournamentEventManager::onScoreUpdated(bool ok, void* data, void*)
{
    const int32_t sent = valueOf(data);
    const int32_t stored = cGameState::getInt(kScoreKey, 0);
    // A late answer for a lower score must not confirm a newer one: if 300 was sent and 500 stored
    // since, the answer for 300 is ignored and 500 stays unconfirmed.
    if (sent < stored)
        return;
    cGameState::setInt(kScoreKey, sent);
    if (ok)
        cGameState::setInt(kScoreConfirmedKey, 1);
}

// The stored day is 0 when the profile has none, which no stamp equals, so such a player gets 3.
int cTournamentEventManager::getRewardMultiplier() const
{
    return m_lastPlayedDay == todayStamp() ? 1 : 3;
}

void cTournamentEventManager::markPlayedToday()
{
    m_lastPlayedDay = todayStamp();
    cGameState::setTime("last_time_played_tournament", m_lastPlayedDay);
    saveState();
}

bool cTournamentEventManager::isGiftSentToday() const
{
    return m_lastGiftDay == todayStamp();
}

void cTournamentEventManager::markGiftSent()
{
    // Set before the refresh, so that isGiftSentToday() is already true for anything the view
    // asks.
    m_lastGiftDay = todayStamp();
    cGameState::setTime("last_time_gift_sended", m_lastGiftDay);
    cSurvivalSelector::refresh();
    saveState();
}

// Sends one request for all playing friends, with ids joined by commas and the amount as data,
// such as "5S" for 5 stars. It does not mark the day; that is left to markGiftSent().
void cTournamentEventManager::sendGift()
{
    if (!g_facebook_component)
        return;
    const std::string data = std::to_string(m_giftAmount) + "S";
    std::string recipients;
    for (const sFacebookUser& person : m_friends) {
        if (!recipients.empty())
            recipients += ',';
        recipients += person.id;
    }
    g_facebook_component->inviteUsersInGame(recipients, Engine::cString(m_giftMessage), data, 0, 0);
}

// The pointer leads into m_friends and holds until the list is replaced, so use it at once. An
// empty id matches no one.
const sFacebookUser* cTournamentEventManager::playingFriend(const std::string& id) const
{
    for (const sFacebookUser& person : m_friends)
        if (!id.empty() && person.id == id)
            return &person;
    return nullptr;
}

void cTournamentEventManager::onGiftReceived(const std::string& senderId, int32_t stars)
{
    // The amount comes with the gift, so it is held to the configured range before anything is
    // stored or paid.
    if (stars < 1 || stars > m_giftAmount) {
        Platform::log("(WW) tournament: a gift of %d stars from %s is refused (1 to %d)", stars, senderId.c_str(),
                      m_giftAmount);
        return;
    }
    // A sender not in the known list is kept waiting too, since it may be a friend who joined
    // after that list was fetched.
    const sFacebookUser* sender = m_friendsKnown && isFacebookLoggedIn() ? playingFriend(senderId) : nullptr;
    if (!sender) {
        Platform::log("(II) tournament: a gift from %s waits for the next friends list", senderId.c_str());
        m_heldGifts.emplace_back(senderId, stars);
        return;
    }
    creditGift(*sender, stars);
}

void cTournamentEventManager::creditGift(const sFacebookUser& sender, int32_t stars)
{
    // Login is tested again because held gifts come from the friends callback, which does not test
    // it.
    if (!isFacebookLoggedIn() || stars < 1 || stars > m_giftAmount)
        return;
    sNotificafionData data;
    data.message = fillText(m_giftText, {{'s', Engine::cWString(Engine::cString(sender.name))},
                                         {'d', Engine::cWString(static_cast<long>(stars))}});
    push(5, data);
    cGameState::addStars(stars);
    saveState();
}

void cTournamentEventManager::showNetworkUnavailable()
{
    sNotificafionData data;
    data.message = m_networkText;
    push(6, data);
}

void cTournamentEventManager::getRanking(Ranking& out, int& playerIndex, Engine::cString& playerId) const
{
    sortRanking(m_scores, out);
    playerId = m_user.id;
    playerIndex = static_cast<int>(out.size());
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i].first == m_user.id)
            playerIndex = static_cast<int>(i);
}

// With the player at index 34, the list holds places 1 to 20 and then the player as place 35. A
// player within the first 20 is not repeated, and an absent one, whose index equals the size, adds
// no row.
void cTournamentEventManager::getRankingList(std::vector<sRankingItem>& out, Engine::cString& playerId) const
{
    Ranking ranking;
    int player = 0;
    getRanking(ranking, player, playerId);
    out.clear();
    const auto userOf = [this](const Engine::cString& id) {
        // find() is used because operator[] would insert and can't be called in a const method; an
        // unknown id gives a blank user.
        const auto found = m_users.find(id);
        return found == m_users.end() ? sFacebookUser() : found->second;
    };
    for (size_t i = 0; i < ranking.size() && i < static_cast<size_t>(kMaxListed); ++i)
        out.emplace_back(userOf(ranking[i].first), static_cast<int32_t>(i) + 1, ranking[i].second, 0);
    if (player >= kMaxListed && player < static_cast<int>(ranking.size()))
        out.emplace_back(userOf(ranking[player].first), player + 1, ranking[player].second, 0);
}

// For an unknown id it returns false and leaves out untouched.
bool cTournamentEventManager::getUserPicture(std::string& out, const Engine::cString& userId) const
{
    const auto found = m_users.find(userId);
    if (found == m_users.end())
        return false;
    out = found->second.picture;
    return true;
}
