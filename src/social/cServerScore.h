#pragma once
// The score server of the weekly friends tournament: best scores, the
// friends' scores and the running tournament's number, as form POSTs over
// the engine's HTTP transport. The URLs come from "game/survival_cfg.xml";
// every request ends in exactly one raise of its kind's signal.

#include "cMultiListenerSignal.h"
#include "cSingleton.h"
#include "cString.h"
#include "iHttpTransport.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class cServerScore : public Engine::cSingleton<cServerScore> {
public:
    static constexpr const char* kFileName = "game/survival_cfg.xml";

    enum eRequestType : int32_t { UpdateScore = 0, GetUsersScore = 1, GetTournamentId = 2, Unknown = 3 };

    struct sRequest {
        eRequestType kind;
        void* user;
        uint64_t serial;
    };

    using UserScores = std::vector<std::pair<Engine::cString, int>>;
    using TournamentInfo = std::pair<int, float>;

    // Success flag, user word.
    cMultiListenerSignal2<bool, void*> scoreUpdatedSignal;
    // Success flag, (user id, score) in the answer's order, user word.
    cMultiListenerSignal3<bool, const UserScores&, void*> usersScoreSignal;
    // Success flag, (tournament number, seconds to its end), user word.
    cMultiListenerSignal3<bool, const TournamentInfo&, void*> tournamentIdSignal;

    // Of the last successful tournament answer; 0 before one.
    int32_t tournamentId = 0;
    float secondsToFinish = 0;

    cServerScore();
    ~cServerScore() override;

    // Once per frame.
    void update();
    void updateScore(const Engine::cString& userId, int score, void* user);
    // The ids joined with ","; shift 0 the running tournament, 1 the one before.
    void getUsersScore(const std::vector<Engine::cString>& userIds, int shift, void* user);
    void requestTournamentId(void* user);

    // The URL of a request name ("UpdateScore", ...); Unknown for others.
    static eRequestType requestType(const Engine::cString& name);
    // https:// anywhere, plain http only to 127.0.0.1.
    static bool isAllowedUrl(const Engine::cString& url);
    const Engine::cString& url(eRequestType kind);
    size_t pendingCount() const { return m_pending.size(); }

    // What an answer body says, by kind: the success flag and the payload
    // (empty, or 0 and 0.0, on a failure).
    struct sAnswer {
        bool ok = false;
        UserScores scores;
        TournamentInfo info{0, 0.0f};
    };
    static sAnswer readAnswer(eRequestType kind, const Engine::HttpBody& body);

    // The transport's completion.
    static void onResponse(const int& tag, const Engine::HttpBody& body, void* data);

private:
    // The pair list is the form fields, name then value.
    void send(eRequestType kind, void* user, const std::vector<std::pair<const char*, std::string>>& fields);
    void answer(sRequest* request, const Engine::HttpBody& body);

    std::map<eRequestType, Engine::cString> m_urls;
    std::vector<std::unique_ptr<sRequest>> m_pending;
    std::unique_ptr<Engine::iHttpTransport> m_transport;
    uint64_t m_serial = 0;
};
