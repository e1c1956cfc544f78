/*
 * Pairs each request method with a delegate that carries its result, so listeners have to be
 * attached before the answer comes. An answer reported as an error goes to onError and leaves
 * those delegates uncalled. The structs carry the parsed values from handleResponse to the
 * listeners.
 */
#pragma once
// The "party_tournament" client: the player's current party tournament and
// the rewards waiting, the full rating of a tournament, a score report and
// the claim of a reward.

#include "cString.h"
#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

namespace tgn {

class cPartyTournamentClient : public iServiceClient {
public:
    // responseRecieved looks the client up by this name, so the hub must have it registered under
    // the same one.
    static constexpr const char* kServiceName = "party_tournament";
    // The values index m_urls and the path table behind it, so they must stay 0 to 4 and in step
    // with that table.
    enum eRequest { kSettings = 0, kTournamentInfo = 1, kFullTournamentInfo = 2, kUpdateScore = 3, kTakeReward = 4 };

    // Serves for the current tournament and for a waiting reward; a reward leaves the mission and
    // the times at 0.
    struct sTournament {
        Engine::cString tournamentId;
        Engine::cString type;
        int partyId = 0;
        int rank = 0;
        // In seconds, and not below 0 once handleResponse has filled it.
        int timeToLive = 0;
        int missionId = 0;
        int64_t receiptTime = 0;   // the device clock when the answer was handled
        int64_t finishTime = 0;    // receipt time + time to live
    };
    struct sUserRating {
        int userId = 0;
        int score = 0;
        int rank = 0;
        // Holds just the networks an account was read for. Look them up with find, as operator[]
        // would add an empty one.
        std::map<eSocialNetworks, Engine::cString> socialAccounts;
    };
    struct sFullTournamentInfo {
        Engine::cString text;   // no answer fills it
        // In the order of the answer; nothing sorts them by rank.
        std::deque<sUserRating> ratings;
    };

    using tTournamentInfoDelegate =
        tge::delegates::cMultiDelegate<const sTournament&, const std::vector<sTournament>&, const int, const int>;
    using tFullTournamentInfoDelegate = tge::delegates::cMultiDelegate<const sFullTournamentInfo&>;
    using tScoreUpdatedDelegate = tge::delegates::cMultiDelegate<const bool, const int>;
    using tRewardTakenDelegate = tge::delegates::cMultiDelegate<>;

    const char* getServiceName() const override { return kServiceName; }
    void init(const cConfigParams& params) override;
    // Lowers the flag only: the URLs and the attached listeners stay.
    void deinit() override { m_initialized = false; }
    void update(float) override {}

    virtual void getTournamentInfo();
    virtual void getFullTournamentInfo(const Engine::cString& tournamentId, const int partyId);
    virtual void updateScore(const Engine::cString& tournamentId, const int partyId, const int score);
    virtual void takeReward(const Engine::cString& tournamentId, const int partyId);

    virtual tTournamentInfoDelegate& tournamentInfoDelegate() { return m_tournamentInfo; }
    virtual tFullTournamentInfoDelegate& fullTournamentInfoDelegate() { return m_fullTournamentInfo; }
    virtual tScoreUpdatedDelegate& scoreUpdatedDelegate() { return m_scoreUpdated; }
    virtual tRewardTakenDelegate& rewardTakenDelegate() { return m_rewardTaken; }

    // The endpoint of a request type (empty before init).
    const std::string& url(int requestType) const;

    // Static so that it can be passed as a plain function pointer; the client comes back through
    // userData.
    static void responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    void handleResponse(int requestType, const rapidjson::Document& document);

private:
    void onError(int requestType, int errorCode, const std::string& message);

    // Indexed by eRequest; read through url(), which checks the range.
    std::string m_urls[5];
    tTournamentInfoDelegate m_tournamentInfo;
    tFullTournamentInfoDelegate m_fullTournamentInfo;
    tScoreUpdatedDelegate m_scoreUpdated;
    tRewardTakenDelegate m_rewardTaken;
};

} // namespace tgn
