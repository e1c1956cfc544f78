#pragma once
// The tournament side of the loopback services server, kept in memory: the
// weekly tournament's scores and profiles, rating pages, per-level score
// tables, one running party tournament with its rewards, and the server
// time. Answers are the JSON the clients read; numbers go as integers. Not
// thread-safe on its own: the services server calls it under its lock.

#include "LocalHttpServer.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

class ServicesTournament {
public:
    using Fields = std::multimap<std::string, std::string>;

    static constexpr int kTournamentId = 1;
    static constexpr int kWeekSeconds = 7 * 24 * 3600;

    // The answer to an operation (the path after the slug, without "/");
    // false for an operation that is not the tournament's.
    bool handle(const std::string& operation, const std::string& method, const Fields& fields,
                LocalHttpServer::Response& response);

private:
    struct sProfile {
        uint32_t exp = 0, maxScore = 0, games = 0, first = 0, second = 0, third = 0;
    };

    std::string ratings(size_t from, size_t count) const;
    std::vector<std::pair<std::string, uint32_t>> ranked() const;
    int64_t secondsLeft() const;

    std::map<std::string, uint32_t> m_scores;
    std::map<std::string, sProfile> m_profiles;
    std::map<std::string, std::map<std::string, int>> m_levels;   // level → user → score
    std::map<std::string, int> m_partyScores;                     // "tournament/party/sid" → score
    std::time_t m_started = std::time(nullptr);
};
