#pragma once
// The friends tournament's score server for tests, over LocalHttpServer on
// 127.0.0.1. It answers three form POSTs at its own paths:
//
//   kUpdateScorePath    fields "user_id", "score": keeps the best score of
//                       that user in the running tournament; {"rs":1}.
//   kUsersScorePath     fields "user_id" ("a,b,c"), "tournament_shift" (n):
//                       [{"user_id":..,"score":..}, ...] of tournament
//                       number - n, for the asked ids that have a score
//                       there, in the order asked.
//   kTournamentIdPath   no fields: {"tournament_id":N,"seconds_to_finish":S}.
//
// Tournament number and time left (setTournament) run on the fake's own
// clock: wall time plus advance(). When the time left reaches 0 the number
// grows by one and the next tournament lasts setPeriod() seconds (a week by
// default). Scores per (tournament, user) are set with setScore; a change
// from the k-th scores request on (1 = the first) with changeScoreFrom.
//
// Error modes per request kind (setMode): Normal; ErrorCode answers
// {"errorCode":500,"errorMessage":"failure"}; NotJson answers "<html>";
// NoAnswer closes the connection unanswered. Nothing is stored in a mode
// other than Normal.
//
// Every request is recorded with its kind and decoded form fields
// (requests(), requests(kind)); waitFor... helpers poll from a test thread,
// so a program driven by the main-thread queue needs its own loop instead.
//
//   ScoreServerFake fake;
//   fake.setTournament(20, 3600);
//   fake.setScore(19, "F1", 900);
//   fake.writeConfig(documents + "/brickguard/game/survival_cfg.xml");

#include "LocalHttpServer.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class ScoreServerFake {
public:
    enum class Kind { UpdateScore = 0, UsersScore = 1, TournamentId = 2, Other = 3 };
    enum class Mode { Normal, ErrorCode, NotJson, NoAnswer };

    struct Request {
        Kind kind = Kind::Other;
        std::string path;
        std::map<std::string, std::string> fields;  // decoded form fields

        std::string field(const std::string& name) const;
        // "user_id" split at ",".
        std::vector<std::string> userIds() const;
    };

    static constexpr const char* kUpdateScorePath = "/score/update";
    static constexpr const char* kUsersScorePath = "/score/users";
    static constexpr const char* kTournamentIdPath = "/score/tournament";
    static constexpr double kWeekSeconds = 7.0 * 24 * 3600;

    ScoreServerFake();
    // Stops the server's threads before the state they use goes.
    ~ScoreServerFake() { m_http.stop(); }
    ScoreServerFake(const ScoreServerFake&) = delete;
    ScoreServerFake& operator=(const ScoreServerFake&) = delete;

    uint16_t port() const { return m_http.port(); }
    std::string url(Kind kind) const;
    // The "game/survival_cfg.xml" text naming this server's three URLs.
    std::string configXml() const;
    // Writes configXml() to the path, creating its folders; false on failure.
    bool writeConfig(const std::string& path) const;

    // The running tournament's number and the seconds it has left from now.
    void setTournament(int32_t number, double secondsLeft);
    // The length of each following tournament.
    void setPeriod(double seconds);
    // Moves the fake's clock on (may cross the end of the tournament).
    void advance(double seconds);
    // The number and the seconds left now (a roll-over happens here).
    int32_t tournament();
    double secondsLeft();

    void setScore(int32_t tournament, const std::string& userId, int32_t score);
    // The stored score; -1 when none.
    int32_t score(int32_t tournament, const std::string& userId) const;
    // From the k-th scores request on (k >= 1, counted over all scores
    // requests), the user's score in that tournament becomes the value.
    void changeScoreFrom(size_t k, int32_t tournament, const std::string& userId, int32_t score);

    void setMode(Kind kind, Mode mode);

    std::vector<Request> requests() const;
    std::vector<Request> requests(Kind kind) const;
    size_t requestCount(Kind kind) const;
    // Polls from the calling thread; false after timeoutMs.
    bool waitForRequests(Kind kind, size_t count, int timeoutMs) const;

    // Percent-decoding of an application/x-www-form-urlencoded body.
    static std::map<std::string, std::string> decodeForm(const std::string& body);

private:
    struct Change {
        size_t from;
        int32_t tournament;
        std::string user;
        int32_t score;
    };

    LocalHttpServer::Response handle(const LocalHttpServer::Request& request);
    // Seconds on the fake's clock; the caller holds the mutex.
    double now() const;
    void rollOver();
    std::string usersScoreAnswer(const Request& request);

    mutable std::mutex m_mutex;
    int32_t m_number = 1;
    double m_endsAt = 0;  // on the fake's clock
    double m_period = kWeekSeconds;
    double m_offset = 0;
    std::map<std::pair<int32_t, std::string>, int32_t> m_scores;
    std::vector<Change> m_changes;
    size_t m_scoreRequests = 0;
    std::map<Kind, Mode> m_modes;
    std::vector<Request> m_requests;
    LocalHttpServer m_http;
};
