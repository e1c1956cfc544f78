/*
 * Sends tournament requests through the service hub and turns the JSON answers into delegate
 * calls. A request's type number picks the URL on the way out and the branch of handleResponse on
 * the way back. responseRecieved stands between the two: it checks that the client is still
 * registered, has the body parsed, and routes to onError or handleResponse. init has to succeed
 * before any request, since the URLs are empty until then.
 */
#include "tgn/cPartyTournamentClient.h"

#include "Platform.h"
#include "tgn/cTournamentClient.h"

#include <string>

namespace tgn {

namespace {

// Indexed by eRequest, so the order must follow the enum: entry 3 is the path for kUpdateScore.
const char* const kPaths[5] = {"/get_tournament_settings", "/get_tournament_info", "/get_full_tournament_info",
                               "/update_score", "/take_reward"};

void softAssert(const char* text)
{
    Platform::log("Assert Message('%s')", text);
}

// Builds the fields that name one tournament. The party id travels as decimal text, so 7 is sent
// as "7"; updateScore adds its score to the result.
transports::tParams tournamentParams(const Engine::cString& tournamentId, int partyId)
{
    transports::tParams params;
    params.emplace("tournament_id", transports::sParam::textValue(tournamentId));
    params.emplace("party_id", transports::sParam::textValue(std::to_string(partyId)));
    return params;
}

// The pointer leads into the document and is good only while that lives. Null covers a non-object,
// a missing member and a member of another type alike. The object test comes first because
// FindMember may be called on objects only.
const rapidjson::Value* arrayMember(const rapidjson::Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto it = object.FindMember(name);
    return it != object.MemberEnd() && it->value.IsArray() ? &it->value : nullptr;
}

} // namespace

// When the base URL is refused, the URLs and the initialized flag are left as they were.
void cPartyTournamentClient::init(const cConfigParams& params)
{
    std::string base;
    if (!tournamentBaseUrl(params, "cPartyTournamentClient", base))
        return;
    m_initialized = true;
    for (int i = 0; i < 5; ++i)
        m_urls[i] = base + kPaths[i];
}

const std::string& cPartyTournamentClient::url(int requestType) const
{
    // Static because a reference is returned: it must outlive the call for types outside 0 to 4.
    static const std::string none;
    return requestType >= 0 && requestType < 5 ? m_urls[requestType] : none;
}

void cPartyTournamentClient::getTournamentInfo()
{
    if (cServiceManager* hub = cServiceManager::m_this)
        hub->getWithParams(url(kTournamentInfo), kTournamentInfo, &cPartyTournamentClient::responseRecieved, this,
                           transports::tParams());
}

void cPartyTournamentClient::getFullTournamentInfo(const Engine::cString& tournamentId, const int partyId)
{
    if (cServiceManager* hub = cServiceManager::m_this)
        hub->getWithParams(url(kFullTournamentInfo), kFullTournamentInfo, &cPartyTournamentClient::responseRecieved,
                           this, tournamentParams(tournamentId, partyId));
}

void cPartyTournamentClient::updateScore(const Engine::cString& tournamentId, const int partyId, const int score)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    transports::tParams params = tournamentParams(tournamentId, partyId);
    params.emplace("score", transports::sParam::textValue(std::to_string(score)));
    hub->post(url(kUpdateScore), kUpdateScore, &cPartyTournamentClient::responseRecieved, this, std::move(params));
}

void cPartyTournamentClient::takeReward(const Engine::cString& tournamentId, const int partyId)
{
    if (cServiceManager* hub = cServiceManager::m_this)
        hub->post(url(kTakeReward), kTakeReward, &cPartyTournamentClient::responseRecieved, this,
                  tournamentParams(tournamentId, partyId));
}

// userData must be the pointer the request was sent with. It is compared with the registered
// client before anything is read through it, as the object may have been destroyed in the
// meantime.
void cPartyTournamentClient::responseRecieved(const int& requestType, const std::vector<uint8_t>& body,
                                              void* userData)
{
    cServiceManager* hub = cServiceManager::m_this;
    auto* client = static_cast<cPartyTournamentClient*>(userData);
    // An answer for a client that is gone by now is dropped.
    if (!hub || !client || hub->getClient(kServiceName) != client)
        return;
    rapidjson::Document document;
    int code = 0;
    std::string message;
    if (!readAnswer(body, document, code, message)) {
        client->onError(requestType, code, message);
        return;
    }
    client->handleResponse(requestType, document);
}

// Listeners get references to locals of this method, so they must copy whatever they want to keep.
void cPartyTournamentClient::handleResponse(int requestType, const rapidjson::Document& document)
{
    switch (requestType) {
    case kTournamentInfo: {
        int skipCounter = 0;
        answers::readInt(document, "skip_counter", skipCounter);
        // Stays at its defaults, with a receipt time of 0, when the array is missing or empty; the
        // listeners are called all the same.
        sTournament current;
        const rapidjson::Value* info = arrayMember(document, "current_tournament_info");
        if (info && !info->Empty()) {
            // Further entries of the array are ignored.
            const rapidjson::Value& first = (*info)[0];
            answers::readInt(first, "rank", current.rank);
            answers::readText(first, "type", current.type);
            answers::readText(first, "current_tournament_id", current.tournamentId);
            answers::readInt(first, "party_id", current.partyId);
            // A negative time counts as run out: -5 becomes 0 and the finish equals the receipt
            // time. With 3600 handled at second 1000, the finish is 4600.
            answers::readInt(first, "ttl", current.timeToLive);
            if (current.timeToLive < 0)
                current.timeToLive = 0;
            answers::readInt(first, "mission_id", current.missionId);
            current.receiptTime = answers::deviceSeconds();
            current.finishTime = current.receiptTime + current.timeToLive;
        }
        // The presence of the member decides, not its value.
        const int processed = document.IsObject() && document.HasMember("is_processed") ? 1 : 0;
        std::vector<sTournament> rewards;
        if (const rapidjson::Value* list = arrayMember(document, "reward_info"))
            for (const rapidjson::Value& item : list->GetArray()) {
                // The id is read from "tournament_id" here, not "current_tournament_id" as above;
                // the mission and the times keep their 0.
                sTournament reward;
                answers::readInt(item, "rank", reward.rank);
                answers::readText(item, "type", reward.type);
                answers::readText(item, "tournament_id", reward.tournamentId);
                answers::readInt(item, "party_id", reward.partyId);
                rewards.push_back(reward);
            }
        m_tournamentInfo(current, rewards, skipCounter, processed);
        return;
    }
    case kFullTournamentInfo: {
        // Without the array no listener is called, while an empty array does reach them as an
        // empty rating.
        const rapidjson::Value* list = arrayMember(document, "tournament_info");
        if (!list)
            return;
        sFullTournamentInfo full;
        for (const rapidjson::Value& item : list->GetArray()) {
            sUserRating rating;
            answers::readInt(item, "score", rating.score);
            answers::readInt(item, "user_id", rating.userId);
            answers::readInt(item, "rank", rating.rank);
            // An entry that is not an object still adds a rating, but FindMember must not be
            // called on it.
            if (item.IsObject()) {
                // Accounts are keyed by the network number as text, "1" to "5". A network whose
                // account can't be read gets no map entry.
                const auto accounts = item.FindMember("social_accounts");
                if (accounts != item.MemberEnd())
                    for (eSocialNetworks network = kFirstSocialNetwork; network <= kLastSocialNetwork; ++network) {
                        Engine::cString account;
                        if (answers::readText(accounts->value, std::to_string(network).c_str(), account))
                            rating.socialAccounts[network] = account;
                    }
            }
            full.ratings.push_back(rating);
        }
        m_fullTournamentInfo(full);
        return;
    }
    case kUpdateScore: {
        // Only a literal true counts: a missing member, 1 or "true" all give false. Listeners are
        // told in either case.
        bool updated = false;
        if (document.IsObject()) {
            const auto it = document.FindMember("is_updated");
            updated = it != document.MemberEnd() && it->value.IsTrue();
        }
        int score = 0;
        answers::readInt(document, "score", score);
        m_scoreUpdated(updated, score);
        return;
    }
    // The content is not looked at: an answer that got past readAnswer is enough.
    case kTakeReward:
        m_rewardTaken();
        return;
    // No method of this class sends this type; it is let through without the assert message.
    case kSettings:
        return;
    default:
        softAssert("unknown request");
    }
}

void cPartyTournamentClient::onError(int requestType, int errorCode, const std::string& message)
{
    Platform::log("TournamentClient error %d (%s), type: %d", errorCode, message.c_str(), requestType);
    notifyError(requestType, errorCode, message);
}

} // namespace tgn
