/*
 * Serves a tournament's score requests from memory and lets a test set up and inspect that state.
 * Each HTTP request enters through handle(), which decodes the form, records the request, brings
 * the tournament up to date, applies the mode set for that kind and only then reads or changes
 * scores. Test calls and requests share the clock, scores and record under one mutex, which the
 * private helpers expect to be held already. Time is a steady clock plus an offset, so a
 * tournament's end can be crossed without waiting.
 */
#include "ScoreServerFake.h"

#include "ServicesServer.h"
#include "online/ReportStandIns.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

// The steady clock has an arbitrary starting point but never steps back, so only differences
// between two readings mean anything.
double wallSeconds()
{
    using namespace std::chrono;
    return duration_cast<duration<double>>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

std::string ScoreServerFake::Request::field(const std::string& name) const
{
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

std::vector<std::string> ScoreServerFake::Request::userIds() const
{
    std::vector<std::string> ids;
    std::stringstream joined(field("user_id"));
    std::string id;
    // An empty field gives no ids, and "a,,b" gives "a", "" and "b", but a trailing comma adds no
    // empty id.
    while (std::getline(joined, id, ','))
        ids.push_back(id);
    return ids;
}

ScoreServerFake::ScoreServerFake()
{
    // Set before the handler is installed, because handling a request compares the clock with this
    // end.
    m_endsAt = now() + m_period;
    m_http.setHandler([this](const LocalHttpServer::Request& request) { return handle(request); });
}

std::string ScoreServerFake::url(Kind kind) const
{
    switch (kind) {
    case Kind::UpdateScore:
        return m_http.url(kUpdateScorePath);
    case Kind::UsersScore:
        return m_http.url(kUsersScorePath);
    case Kind::TournamentId:
        return m_http.url(kTournamentIdPath);
    case Kind::Other:
        break;
    }
    return m_http.url("/");
}

std::string ScoreServerFake::configXml() const
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<survival_cfg>\n  <requests>\n"
           "    <request name=\"UpdateScore\" url=\"" +
           url(Kind::UpdateScore) + "\"/>\n    <request name=\"GetUsersScore\" url=\"" + url(Kind::UsersScore) +
           "\"/>\n    <request name=\"GetTournamentId\" url=\"" + url(Kind::TournamentId) +
           "\"/>\n  </requests>\n</survival_cfg>\n";
}

bool ScoreServerFake::writeConfig(const std::string& path) const
{
    std::error_code error;
    const std::filesystem::path target(path);
    // A failure to create the folders is not reported here; it shows when the file cannot be
    // opened.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << configXml();
    return static_cast<bool>(out);
}

double ScoreServerFake::now() const
{
    return wallSeconds() + m_offset;
}

void ScoreServerFake::rollOver()
{
    const double t = now();
    // Loops because one advance() may skip several tournaments: number 20 ending at 100 with
    // period 50, read at 210, becomes 23 ending at 250. A period of zero or less falls back to a
    // week, otherwise the end would never pass the clock.
    while (t >= m_endsAt) {
        ++m_number;
        m_endsAt += m_period > 0 ? m_period : kWeekSeconds;
    }
}

void ScoreServerFake::setTournament(int32_t number, double secondsLeft)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_number = number;
    m_endsAt = now() + secondsLeft;
}

void ScoreServerFake::setPeriod(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The current end stays as it is; the new length counts from the next roll-over.
    m_period = seconds;
}

void ScoreServerFake::advance(double seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Only the clock moves here; the number changes at the next tournament(), secondsLeft() or
    // request.
    m_offset += seconds;
}

int32_t ScoreServerFake::tournament()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    rollOver();
    return m_number;
}

double ScoreServerFake::secondsLeft()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    rollOver();
    return m_endsAt - now();
}

void ScoreServerFake::setScore(int32_t tournament, const std::string& userId, int32_t score)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_scores[{tournament, userId}] = score;
}

int32_t ScoreServerFake::score(int32_t tournament, const std::string& userId) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_scores.find({tournament, userId});
    return it == m_scores.end() ? -1 : it->second;
}

void ScoreServerFake::changeScoreFrom(size_t k, int32_t tournament, const std::string& userId, int32_t score)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_changes.push_back({k, tournament, userId, score});
}

void ScoreServerFake::setMode(Kind kind, Mode mode)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_modes[kind] = mode;
}

std::vector<ScoreServerFake::Request> ScoreServerFake::requests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<ScoreServerFake::Request> ScoreServerFake::requests(Kind kind) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<Request> out;
    for (const Request& request : m_requests)
        if (request.kind == kind)
            out.push_back(request);
    return out;
}

size_t ScoreServerFake::requestCount(Kind kind) const
{
    // Takes no lock itself, since requests() locks the mutex and it is not recursive.
    return requests(kind).size();
}

bool ScoreServerFake::waitForRequests(Kind kind, size_t count, int timeoutMs) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Counts every request of the kind since construction, not since this call. The count is
    // checked before the deadline, so a timeout of 0 still succeeds when enough have arrived. The
    // mutex is free during the sleep, which lets handle() record more.
    while (requestCount(kind) < count) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::map<std::string, std::string> ScoreServerFake::decodeForm(const std::string& body)
{
    std::map<std::string, std::string> fields;
    std::stringstream pairs(body);
    std::string pair;
    // Splits before decoding, so an encoded "&" or "=" stays inside its value. "a=1&&b" gives a as
    // "1" and b as empty; a repeated name keeps its last value.
    while (std::getline(pairs, pair, '&')) {
        if (pair.empty())
            continue;
        const size_t equals = pair.find('=');
        const std::string name = ServicesServer::percentDecode(pair.substr(0, equals));
        fields[name] = equals == std::string::npos ? std::string() : ServicesServer::percentDecode(pair.substr(equals + 1));
    }
    return fields;
}

std::string ScoreServerFake::usersScoreAnswer(const Request& request)
{
    ++m_scoreRequests;
    // Due changes are written again on every scores request, so they override scores stored in
    // between; for the same user and tournament the one added last wins.
    for (const Change& change : m_changes)
        if (m_scoreRequests >= change.from)
            m_scores[{change.tournament, change.user}] = change.score;
    // A missing or non-numeric shift counts as 0, the running tournament. With number 20, a shift
    // of 1 reads tournament 19.
    const int32_t shift = std::atoi(request.field("tournament_shift").c_str());
    const int32_t number = m_number - shift;
    std::string out = "[";
    for (const std::string& id : request.userIds()) {
        const auto it = m_scores.find({number, id});
        if (it == m_scores.end())
            continue;
        if (out.size() > 1)
            out += ",";
        out += "{\"user_id\":";
        Engine::appendJsonString(out, id);
        out += ",\"score\":" + std::to_string(it->second) + "}";
    }
    return out + "]";
}

LocalHttpServer::Response ScoreServerFake::handle(const LocalHttpServer::Request& http)
{
    Request request;
    request.path = http.target.substr(0, http.target.find('?'));
    request.fields = decodeForm(http.body);
    if (request.path == kUpdateScorePath)
        request.kind = Kind::UpdateScore;
    else if (request.path == kUsersScorePath)
        request.kind = Kind::UsersScore;
    else if (request.path == kTournamentIdPath)
        request.kind = Kind::TournamentId;

    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests.push_back(request);
    rollOver();
    // Checked after recording but before any score work, so a request answered with an error still
    // counts for waitForRequests() but not towards the k of changeScoreFrom().
    const auto mode = m_modes.find(request.kind);
    switch (mode == m_modes.end() ? Mode::Normal : mode->second) {
    case Mode::Normal:
        break;
    case Mode::ErrorCode:
        return LocalHttpServer::Response::ok(R"({"errorCode":500,"errorMessage":"failure"})");
    case Mode::NotJson:
        return LocalHttpServer::Response::ok("<html>");
    case Mode::NoAnswer: {
        LocalHttpServer::Response none;
        none.closeWithoutAnswer = true;
        return none;
    }
    }

    switch (request.kind) {
    case Kind::UpdateScore: {
        const std::string user = request.field("user_id");
        const int32_t value = std::atoi(request.field("score").c_str());
        if (user.empty())
            return LocalHttpServer::Response::ok(R"({"rs":0})");
        // A new entry starts at 0; after 250, a later 100 leaves 250 in place.
        auto& best = m_scores[{m_number, user}];
        best = std::max(best, value);
        return LocalHttpServer::Response::ok(R"({"rs":1})");
    }
    case Kind::UsersScore:
        return LocalHttpServer::Response::ok(usersScoreAnswer(request));
    case Kind::TournamentId: {
        // The clock is read again after rollOver(), so the end may just have passed; the clamp
        // keeps the answer from going negative. 59.6 seconds are reported as 60.
        const long seconds = std::lround(std::max(m_endsAt - now(), 0.0));
        return LocalHttpServer::Response::ok("{\"tournament_id\":" + std::to_string(m_number) +
                                             ",\"seconds_to_finish\":" + std::to_string(seconds) + "}");
    }
    case Kind::Other:
        break;
    }
    return LocalHttpServer::Response::withStatus(404, "Not Found");
}
