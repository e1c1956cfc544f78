/*
 * Answers tournament requests by turning request fields into changes to in-memory maps and into
 * JSON text built by hand. handle() picks a branch by operation name, reads its input through the
 * small field helpers, which turn a missing field into an empty string or zero, and fills the
 * response. An unknown name leaves the response untouched and returns false. Weekly scores feed
 * both the ranking and the best score kept in a profile, so score_update writes two maps. Party
 * scores and level tables are kept apart from the weekly ranking.
 */
#include "ServicesTournament.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace {

// Adds the outer quotes itself, so callers must not. Quotes and backslashes get a backslash in
// front; control characters are dropped rather than escaped, since JSON does not allow them raw.
std::string jsonText(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and UTF-8
        // text would lose them here.
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        out += c;
    }
    return out + "\"";
}

LocalHttpServer::Response json(std::string body)
{
    LocalHttpServer::Response response = LocalHttpServer::Response::ok(std::move(body));
    response.headers.emplace_back("Content-Type", "application/json");
    return response;
}

// A missing field and an empty one look the same to callers: both give an empty string.
std::string first(const ServicesTournament::Fields& fields, const std::string& name)
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The multimap keeps equal keys in the order they were inserted, so lists built from a repeated
// user_id follow that order.
std::vector<std::string> all(const ServicesTournament::Fields& fields, const std::string& name)
{
    std::vector<std::string> out;
    const auto range = fields.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// A decimal field as an unsigned 32-bit number; 0 for anything else.
uint32_t number(const ServicesTournament::Fields& fields, const std::string& name)
{
    const std::string text = first(fields, name);
    // strtoull would accept spaces and a sign, so everything but digits is turned away first. Ten
    // digits always fit its 64 bits: "4294967295" passes, "4294967296" parses but is too large and
    // gives 0.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 10)
        return 0;
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 10);
    return value > std::numeric_limits<uint32_t>::max() ? 0 : static_cast<uint32_t>(value);
}

// Unlike number(), this keeps a sign and reads leading digits only: "-5" gives -5, "12x" gives 12,
// and text without digits gives 0.
int integer(const ServicesTournament::Fields& fields, const std::string& name)
{
    return static_cast<int>(std::strtol(first(fields, name).c_str(), nullptr, 10));
}

} // namespace

int64_t ServicesTournament::secondsLeft() const
{
    // The week runs from the construction of this object and does not start again: 1000 seconds
    // in, 604800 - 1000 = 603800 are left, and after the week the answer stays at 0.
    const int64_t elapsed = static_cast<int64_t>(std::time(nullptr) - m_started);
    return std::max<int64_t>(0, kWeekSeconds - elapsed);
}

std::vector<std::pair<std::string, uint32_t>> ServicesTournament::ranked() const
{
    std::vector<std::pair<std::string, uint32_t>> order(m_scores.begin(), m_scores.end());
    // The map hands over the users sorted by id and the stable sort keeps that order among equal
    // scores, so pages do not shuffle ties. Scores a=5, b=9, c=5 come out as b, a, c.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return order;
}

// Takes a window of the ranking by zero-based position, while the ranks it prints start at 1. A
// window past the end gives an empty list, but participants still counts everybody with a score.
std::string ServicesTournament::ratings(size_t from, size_t count) const
{
    const auto order = ranked();
    std::string ranks;
    for (size_t i = from; i < order.size() && i < from + count; ++i) {
        if (!ranks.empty())
            ranks += ",";
        ranks += R"({"user_id":)" + jsonText(order[i].first) + R"(,"rank":)" + std::to_string(i + 1) +
                 R"(,"score":)" + std::to_string(order[i].second) + "}";
    }
    return R"({"participants":)" + std::to_string(order.size()) + R"(,"tournament_num":)" +
           std::to_string(kTournamentId) + R"(,"ranks":[)" + ranks + "]}";
}

bool ServicesTournament::handle(const std::string& operation, const std::string& method, const Fields& fields,
                                LocalHttpServer::Response& response)
{
    if (operation == "score_read") {
        std::string list;
        // Users without a score are left out instead of being answered with 0, so the list can be
        // shorter than the request.
        for (const std::string& id : all(fields, "user_id")) {
            const auto it = m_scores.find(id);
            if (it == m_scores.end())
                continue;
            list += (list.empty() ? "" : ",") + std::string(R"({"user_id":)") + jsonText(id) + R"(,"score":)" +
                    std::to_string(it->second) + "}";
        }
        response = json("[" + list + "]");
    } else if (operation == "score_update") {
        // An unknown user starts at 0 and becomes a participant even when the score sent is 0. A
        // lower or equal score leaves the best one alone and answers rs 0.
        uint32_t& best = m_scores[first(fields, "user_id")];
        const uint32_t score = number(fields, "score");
        const bool updated = score > best;
        best = std::max(best, score);
        m_profiles[first(fields, "user_id")].maxScore = best;
        response = json(R"({"rs":)" + std::string(updated ? "1" : "0") + R"(,"current_score":)" +
                        std::to_string(best) + "}");
    } else if (operation == "tournament") {
        response = json(R"({"seconds_to_finish":)" + std::to_string(secondsLeft()) + R"(,"tournament_id":)" +
                        std::to_string(kTournamentId) + R"(,"participants":)" + std::to_string(m_scores.size()) +
                        "}");
    } else if (operation == "profile_read") {
        std::string list;
        for (const std::string& id : all(fields, "user_id")) {
            const auto it = m_profiles.find(id);
            if (it == m_profiles.end())
                continue;
            const sProfile& p = it->second;
            list += (list.empty() ? "" : ",") + std::string(R"({"user_id":)") + jsonText(id) + R"(,"exp":)" +
                    std::to_string(p.exp) + R"(,"max_score":)" + std::to_string(p.maxScore) +
                    R"(,"tournament_games":)" + std::to_string(p.games) + R"(,"first_places":)" +
                    std::to_string(p.first) + R"(,"second_places":)" + std::to_string(p.second) +
                    R"(,"third_places":)" + std::to_string(p.third) + "}";
        }
        response = json("[" + list + "]");
    } else if (operation == "profile_update") {
        // Replaces these five values as a whole, so a field left out becomes 0. maxScore is not
        // touched: it changes through score_update alone.
        sProfile& p = m_profiles[first(fields, "user_id")];
        p.exp = number(fields, "exp");
        p.games = number(fields, "tournament_games");
        p.first = number(fields, "first_places");
        p.second = number(fields, "second_places");
        p.third = number(fields, "third_places");
        response = json(R"({"rs":1})");
    } else if (operation == "get_rating_page") {
        const size_t size = std::min<uint32_t>(number(fields, "page_size"), 100);
        // Pages count from 0: page 2 with page_size 10 starts at position 20 and lists ranks 21 to
        // 30. A missing page_size gives size 0 and an empty list.
        response = json(ratings(static_cast<size_t>(number(fields, "page")) * size, size));
    } else if (operation == "get_user_rating") {
        const auto order = ranked();
        size_t at = 0;
        while (at < order.size() && order[at].first != first(fields, "user_id"))
            ++at;
        if (at == order.size()) {
            response = json(ratings(0, 0));
        } else {
            // The users above are capped by the position itself, or the unsigned at - upper would
            // wrap round. At position 5 with upper 2 and lower 3 the window starts at 3 and holds
            // 2 + 1 + 3 = 6 users, ranks 4 to 9.
            const size_t upper = std::min<size_t>(number(fields, "upper"), at);
            response = json(ratings(at - upper, upper + 1 + std::min<uint32_t>(number(fields, "lower"), 100)));
        }
    } else if (operation == "level" && method == "POST") {
        // The last score sent wins here, even a lower one, unlike the weekly and party scores.
        // This branch must stay ahead of the plain "level" one, which takes all other methods.
        m_levels[first(fields, "level_id")][first(fields, "user_id")] = integer(fields, "score");
        response = json(R"({"rs":1})");
    } else if (operation == "level") {
        const std::string level = first(fields, "level_id");
        std::string list;
        for (const std::string& id : all(fields, "user_id")) {
            const auto& table = m_levels[level];
            const auto it = table.find(id);
            if (it == table.end())
                continue;
            // A negative score is stored as sent and shown as 0.
            list += (list.empty() ? "" : ",") + std::string(R"({"user_id":)") + jsonText(id) + R"(,"score":)" +
                    std::to_string(std::max(0, it->second)) + R"(,"level":)" + jsonText(level) + "}";
        }
        response = json("[" + list + "]");
    } else if (operation == "get_tournament_settings") {
        response = json(R"({"types":["weekly"]})");
    } else if (operation == "get_tournament_info") {
        response = json(R"({"skip_counter":0,"current_tournament_info":[{"rank":1,"type":"weekly",)"
                        R"("current_tournament_id":"party-1","party_id":1,"ttl":)" +
                        std::to_string(secondsLeft()) + R"(,"mission_id":0}],"reward_info":[]})");
    } else if (operation == "get_full_tournament_info") {
        std::vector<std::pair<std::string, int>> order(m_partyScores.begin(), m_partyScores.end());
        std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::string list;
        // The user_id in this answer is the place in the sorted list, not the stored key, so it
        // equals the rank.
        for (size_t i = 0; i < order.size(); ++i)
            list += (i ? "," : "") + std::string(R"({"user_id":)") + std::to_string(i + 1) + R"(,"score":)" +
                    std::to_string(order[i].second) + R"(,"rank":)" + std::to_string(i + 1) + "}";
        response = json(R"({"tournament_info":[)" + list + "]}");
    } else if (operation == "update_score") {
        // A new sid starts at 0, so a first score of 0 or less is answered with is_updated false
        // and a score of 0.
        int& best = m_partyScores[first(fields, "sid")];
        const int score = integer(fields, "score");
        const bool updated = score > best;
        best = std::max(best, score);
        response = json(R"({"is_updated":)" + std::string(updated ? "true" : "false") + R"(,"score":)" +
                        std::to_string(best) + "}");
    } else if (operation == "take_reward") {
        response = json("{}");
    } else if (operation == "get_server_time") {
        response = json(R"({"server_time":)" + std::to_string(static_cast<long long>(std::time(nullptr))) + "}");
    } else {
        return false;
    }
    return true;
}
