#pragma once
// The "tournament" client: weekly tournament scores and player profiles, the
// current tournament's timing, rating pages and per-level score tables. Every
// request is signed; answers reach the delegates below, failures the error
// delegate (code 2001 also logs in again).

#include "cString.h"
#include "tgn/cServiceManager.h"

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace tgn {

// "tournamentService" + "applicationSlug" in base; false (the client stays
// off) without a service or, with a line naming the client, for a base other
// than https or the loopback.
bool tournamentBaseUrl(const iServiceClient::cConfigParams& params, const char* client, std::string& base);

class cTournamentClient : public iServiceClient {
public:
    static constexpr const char* kServiceName = "tournament";
    enum eRequest {
        kReadScores = 0,
        kUpdateScore = 1,
        kTournament = 2,
        kReadProfiles = 3,
        kUpdateProfile = 4,
        kRatingPage = 5,
        kUserRating = 6,
        kLevelScores = 7,
        kSetLevelScore = 8,
    };
    // The answer code after which the session is made again.
    static constexpr int kSessionLost = 2001;

    struct sTournament {
        int64_t finishTime = 0;    // seconds since 1970: receipt + seconds to finish
        int64_t receiptTime = 0;   // the device clock when the answer was handled
        uint32_t secondsToFinish = 0;
        uint32_t tournamentId = 0;
        uint32_t participants = 0;
    };
    struct sProfile {
        Engine::cString userId;
        uint32_t exp = 0;
        uint32_t maxScore = 0;
        uint32_t tournamentGames = 0;
        uint32_t firstPlaces = 0;
        uint32_t secondPlaces = 0;
        uint32_t thirdPlaces = 0;
    };
    struct sUserRating {
        uint32_t score = 0;
        Engine::cString userId;
        uint32_t rank = 0;
    };
    struct sRatings {
        std::deque<sUserRating> ratings;
        uint32_t tournamentNumber = 0;
        uint32_t participants = 0;
    };
    using tScores = std::map<Engine::cString, unsigned long>;

    using tScoresDelegate = tge::delegates::cMultiDelegate<const tScores&>;
    using tScoreUpdatedDelegate = tge::delegates::cMultiDelegate<bool, unsigned>;
    using tTournamentDelegate = tge::delegates::cMultiDelegate<const sTournament&>;
    using tProfilesDelegate = tge::delegates::cMultiDelegate<const std::list<sProfile>&>;
    using tProfileUpdatedDelegate = tge::delegates::cMultiDelegate<bool>;
    using tRatingsDelegate = tge::delegates::cMultiDelegate<const sRatings&>;
    using tLevelScoresDelegate = tge::delegates::cMultiDelegate<const Engine::cString&, const tScores&>;
    using tLevelScoreUpdatedDelegate = tge::delegates::cMultiDelegate<int, bool>;

    const char* getServiceName() const override { return kServiceName; }
    void init(const cConfigParams& params) override;
    void deinit() override { m_initialized = false; }
    void update(float) override {}

    virtual void readScores(const Engine::cString& userIds, int tournamentShift);
    virtual void updateScore(const Engine::cString& userId, unsigned score);
    virtual void requestTournament();
    virtual void readProfiles(const Engine::cString& userIds);
    virtual void updateProfile(const Engine::cString& userId, unsigned exp, unsigned tournamentGames,
                               unsigned firstPlaces, unsigned secondPlaces, unsigned thirdPlaces);
    virtual void getRatingPage(int page, int pageSize, int tournamentNumber);
    virtual void getUserRating(const Engine::cString& userId, int upper, int lower, int tournamentNumber);
    virtual void setLevelScore(const Engine::cString& levelId, const Engine::cString& userId, int score);
    virtual void getLevelScores(const Engine::cString& levelId, const std::vector<Engine::cString>& userIds);

    virtual tScoresDelegate& scoresDelegate() { return m_scores; }
    virtual tScoreUpdatedDelegate& scoreUpdatedDelegate() { return m_scoreUpdated; }
    virtual tTournamentDelegate& tournamentDelegate() { return m_tournament; }
    virtual tProfilesDelegate& profilesDelegate() { return m_profiles; }
    virtual tProfileUpdatedDelegate& profileUpdatedDelegate() { return m_profileUpdated; }
    virtual tRatingsDelegate& ratingPageDelegate() { return m_ratingPage; }
    virtual tRatingsDelegate& userRatingDelegate() { return m_userRating; }
    virtual tLevelScoresDelegate& levelScoresDelegate() { return m_levelScores; }
    virtual tLevelScoreUpdatedDelegate& levelScoreUpdatedDelegate() { return m_levelScoreUpdated; }

    // The endpoint of a request type (empty before init).
    const std::string& url(int requestType) const;

    static void responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData);
    void handleResponse(int requestType, const rapidjson::Document& document);

private:
    void send(int requestType, bool get, transports::tParams params);
    void onError(int requestType, int errorCode, const std::string& message);

    std::string m_urls[9];
    tScoresDelegate m_scores;
    tScoreUpdatedDelegate m_scoreUpdated;
    tTournamentDelegate m_tournament;
    tProfilesDelegate m_profiles;
    tProfileUpdatedDelegate m_profileUpdated;
    tRatingsDelegate m_ratingPage;
    tRatingsDelegate m_userRating;
    tLevelScoresDelegate m_levelScores;
    tLevelScoreUpdatedDelegate m_levelScoreUpdated;
};

// Answer members shared by the tournament clients.
namespace answers {
// An unsigned 32-bit number given as a JSON integer or as decimal text; false
// for anything else (negative, too large, other text, other types).
bool readNumber(const rapidjson::Value& object, const char* name, uint32_t& out);
// A JSON int member; false when absent or of another type.
bool readInt(const rapidjson::Value& object, const char* name, int& out);
// A text member; false when absent or of another type.
bool readText(const rapidjson::Value& object, const char* name, Engine::cString& out);
// The blank-separated tokens of a text.
std::vector<std::string> tokens(const std::string& text);
// The device clock in whole seconds since 1970.
int64_t deviceSeconds();
} // namespace answers

} // namespace tgn
