/*
 * Sends tournament requests through the service hub and turns the JSON answers into delegate
 * calls. A request method gathers its parameters as text and hands them to send with a request
 * type, which picks the URL that init built. The same type comes back with the answer to
 * responseRecieved, which routes errors to onError and parsed documents to the matching case of
 * handleResponse. The URLs are empty until init has accepted a configuration. The helpers in
 * answers report a missing or mistyped field by returning false, so each case decides whether to
 * skip it or use a default.
 */
#include "tgn/cTournamentClient.h"

#include "Platform.h"
#include "tgn/cLoginClient.h"

#include <limits>

namespace tgn {

namespace answers {

// Takes an unsigned 32-bit JSON integer or the same number written as a string of decimal digits;
// out is left alone on false. So 42 and "42" both give 42, while -1, 4.5, "" and " 42" are
// refused.
bool readNumber(const rapidjson::Value& object, const char* name, uint32_t& out)
{
    if (!object.IsObject())
        return false;
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd())
        return false;
    const rapidjson::Value& value = it->value;
    if (value.IsUint()) {
        out = value.GetUint();
        return true;
    }
    if (!value.IsString() || value.GetStringLength() == 0)
        return false;
    uint64_t number = 0;
    const char* text = value.GetString();
    for (rapidjson::SizeType i = 0; i < value.GetStringLength(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        number = number * 10 + static_cast<uint64_t>(text[i] - '0');
        // Testing after each digit keeps number at or below 4294967295 before the next one, so
        // times 10 plus 9 cannot overflow 64 bits. "4294967296" is refused here at its last digit.
        if (number > std::numeric_limits<uint32_t>::max())
            return false;
    }
    out = static_cast<uint32_t>(number);
    return true;
}

// Stricter than readNumber: the integer has to be a JSON number, and digits in a string are
// refused.
bool readInt(const rapidjson::Value& object, const char* name, int& out)
{
    if (!object.IsObject())
        return false;
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsInt())
        return false;
    out = it->value.GetInt();
    return true;
}

bool readText(const rapidjson::Value& object, const char* name, Engine::cString& out)
{
    if (!object.IsObject())
        return false;
    const auto it = object.FindMember(name);
    if (it == object.MemberEnd() || !it->value.IsString())
        return false;
    out = Engine::cString(std::string(it->value.GetString(), it->value.GetStringLength()));
    return true;
}

// For " 12  34 " the first round has at 1 and end 3, giving "12", the second at 5 and end 7,
// giving "34"; the search from 7 finds nothing and ends the loop. Empty or blank text gives an
// empty list.
std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    const char* blanks = " \t\r\n\v\f";
    size_t at = text.find_first_not_of(blanks);
    while (at != std::string::npos) {
        const size_t end = text.find_first_of(blanks, at);
        out.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? end : text.find_first_not_of(blanks, end);
    }
    return out;
}

// Whole seconds with the fraction cut off: 1999999 microseconds give 1.
int64_t deviceSeconds()
{
    return Platform::getWallClockMicroseconds() / 1000000;
}

} // namespace answers

namespace {

// Indexed by request type, so the order has to follow the request constants, and the 9 in init and
// url has to change with the table. The two "/level" entries are told apart by the HTTP method:
// getLevelScores sends a GET, setLevelScore a POST.
const char* const kPaths[9] = {"/score_read",      "/score_update",    "/tournament",
                               "/profile_read",    "/profile_update",  "/get_rating_page",
                               "/get_user_rating", "/level",           "/level"};

void softAssert(const char* text)
{
    Platform::log("Assert Message('%s')", text);
}

transports::sParam text(const std::string& value)
{
    return transports::sParam::textValue(value);
}

template <class T>
transports::sParam number(T value)
{
    return transports::sParam::textValue(std::to_string(value));
}

// Adds one "user_id" entry per id, so "12 34" adds two. Blank text adds none, and the request
// still goes out.
void addUserIds(transports::tParams& params, const std::string& userIds)
{
    for (const std::string& id : answers::tokens(userIds))
        params.emplace("user_id", text(id));
}

// A missing or malformed field and a real 0 look alike to the listener.
uint32_t numberOr0(const rapidjson::Value& object, const char* name)
{
    uint32_t value = 0;
    return answers::readNumber(object, name, value) ? value : 0;
}

cTournamentClient::sRatings readRatings(const rapidjson::Document& document)
{
    cTournamentClient::sRatings ratings;
    if (!answers::readNumber(document, "participants", ratings.participants))
        softAssert("not find TagName::count_users_in_tournamnet");
    if (!answers::readNumber(document, "tournament_num", ratings.tournamentNumber))
        softAssert("not find TagName::tournament_num");
    if (document.IsObject()) {
        const auto ranks = document.FindMember("ranks");
        if (ranks != document.MemberEnd() && ranks->value.IsArray())
            for (const rapidjson::Value& item : ranks->value.GetArray()) {
                // An entry with missing fields is kept, unlike in the score answers, so the list
                // has one rating per array item.
                cTournamentClient::sUserRating rating;
                answers::readText(item, "user_id", rating.userId);
                rating.rank = numberOr0(item, "rank");
                rating.score = numberOr0(item, "score");
                ratings.ratings.push_back(rating);
            }
    }
    return ratings;
}

} // namespace

// The parts are joined without a separator, so "tournamentService" has to bring its own closing
// slash: "S/" and "game" give "S/game". A missing service returns false quietly, a refused URL
// with a log line; in the second case base has already been written.
bool tournamentBaseUrl(const iServiceClient::cConfigParams& params, const char* client, std::string& base)
{
    if (params.get("tournamentService").empty())
        return false;
    base = params.get("tournamentService") + params.get("applicationSlug");
    if (transports::isAllowedBaseUrl(base))
        return true;
    Platform::log("(EE) %s: \"tournamentService\" is not an https URL; the client stays off", client);
    return false;
}

// Without a usable base URL the client stays uninitialised: the hub's update skips it, and
// loadConfig calls init again with the next configuration.
void cTournamentClient::init(const cConfigParams& params)
{
    std::string base;
    if (!tournamentBaseUrl(params, "cTournamentClient", base))
        return;
    m_initialized = true;
    for (int i = 0; i < 9; ++i)
        m_urls[i] = base + kPaths[i];
}

const std::string& cTournamentClient::url(int requestType) const
{
    static const std::string none;
    return requestType >= 0 && requestType < 9 ? m_urls[requestType] : none;
}

// The request type travels with the request and comes back in responseRecieved, where it picks the
// case. Without a hub the request is dropped and no delegate fires.
void cTournamentClient::send(int requestType, bool get, transports::tParams params)
{
    cServiceManager* hub = cServiceManager::m_this;
    if (!hub)
        return;
    if (get)
        hub->getWithParams(url(requestType), requestType, &cTournamentClient::responseRecieved, this,
                           std::move(params));
    else
        hub->post(url(requestType), requestType, &cTournamentClient::responseRecieved, this, std::move(params));
}

void cTournamentClient::readScores(const Engine::cString& userIds, int tournamentShift)
{
    transports::tParams params;
    addUserIds(params, userIds);
    // A shift of 0 is left out of the request instead of being sent as "0"; tournament numbers
    // below follow the same rule.
    if (tournamentShift != 0)
        params.emplace("tournament_shift", number(tournamentShift));
    send(kReadScores, false, std::move(params));
}

void cTournamentClient::updateScore(const Engine::cString& userId, unsigned score)
{
    transports::tParams params;
    params.emplace("user_id", text(userId));
    params.emplace("score", number(score));
    send(kUpdateScore, false, std::move(params));
}

void cTournamentClient::requestTournament()
{
    send(kTournament, false, transports::tParams());
}

void cTournamentClient::readProfiles(const Engine::cString& userIds)
{
    transports::tParams params;
    addUserIds(params, userIds);
    send(kReadProfiles, false, std::move(params));
}

void cTournamentClient::updateProfile(const Engine::cString& userId, unsigned exp, unsigned tournamentGames,
                                      unsigned firstPlaces, unsigned secondPlaces, unsigned thirdPlaces)
{
    transports::tParams params;
    params.emplace("user_id", text(userId));
    params.emplace("exp", number(exp));
    params.emplace("tournament_games", number(tournamentGames));
    params.emplace("first_places", number(firstPlaces));
    params.emplace("second_places", number(secondPlaces));
    params.emplace("third_places", number(thirdPlaces));
    send(kUpdateProfile, false, std::move(params));
}

void cTournamentClient::getRatingPage(int page, int pageSize, int tournamentNumber)
{
    transports::tParams params;
    params.emplace("page", number(page));
    params.emplace("page_size", number(pageSize));
    if (tournamentNumber != 0)
        params.emplace("tournament_num", number(tournamentNumber));
    send(kRatingPage, false, std::move(params));
}

void cTournamentClient::getUserRating(const Engine::cString& userId, int upper, int lower, int tournamentNumber)
{
    transports::tParams params;
    params.emplace("user_id", text(userId));
    params.emplace("upper", number(upper));
    params.emplace("lower", number(lower));
    if (tournamentNumber != 0)
        params.emplace("tournament_num", number(tournamentNumber));
    send(kUserRating, false, std::move(params));
}

// Only a failure is reported for this request: handleResponse fires no delegate for a good answer.
void cTournamentClient::setLevelScore(const Engine::cString& levelId, const Engine::cString& userId, int score)
{
    transports::tParams params;
    params.emplace("level_id", text(levelId));
    params.emplace("score", number(score));
    params.emplace("user_id", text(userId));
    send(kSetLevelScore, false, std::move(params));
}

void cTournamentClient::getLevelScores(const Engine::cString& levelId, const std::vector<Engine::cString>& userIds)
{
    transports::tParams params;
    params.emplace("level_id", text(levelId));
    for (const Engine::cString& id : userIds)
        params.emplace("user_id", text(id));
    send(kLevelScores, true, std::move(params));
}

void cTournamentClient::responseRecieved(const int& requestType, const std::vector<uint8_t>& body, void* userData)
{
    cServiceManager* hub = cServiceManager::m_this;
    auto* client = static_cast<cTournamentClient*>(userData);
    // An answer for a client that is gone by now is dropped.
    if (!hub || !client || hub->getClient(kServiceName) != client)
        return;
    rapidjson::Document document;
    int code = 0;
    std::string message;
    // An empty or unparsable body also ends here, with code 0, so handleResponse sees only
    // documents that parsed and hold no integer error code.
    if (!readAnswer(body, document, code, message)) {
        client->onError(requestType, code, message);
        return;
    }
    client->handleResponse(requestType, document);
}

// A document of the wrong shape still fires the request's delegate, with empty lists, zeros or
// false. kLevelScores differs: it stays silent unless the answer is an array.
void cTournamentClient::handleResponse(int requestType, const rapidjson::Document& document)
{
    switch (requestType) {
    case kReadScores: {
        tScores scores;
        if (document.IsArray())
            for (const rapidjson::Value& item : document.GetArray()) {
                Engine::cString id;
                uint32_t score = 0;
                // An entry needs both fields and is otherwise skipped without a log line. A
                // repeated user id keeps the last score.
                if (answers::readText(item, "user_id", id) && answers::readNumber(item, "score", score))
                    scores[id] = score;
            }
        m_scores(scores);
        return;
    }
    case kUpdateScore: {
        int rs = 0;
        // Only the integer 1 counts as updated; a missing rs, a 0 or the text "1" gives false.
        const bool updated = answers::readInt(document, "rs", rs) && rs == 1;
        // An integer score; a negative one does not wrap into a large one.
        unsigned current = 0;
        if (document.IsObject()) {
            const auto score = document.FindMember("current_score");
            if (score != document.MemberEnd() && score->value.IsUint())
                current = score->value.GetUint();
        }
        m_scoreUpdated(updated, current);
        return;
    }
    case kTournament: {
        sTournament tournament;
        tournament.secondsToFinish = numberOr0(document, "seconds_to_finish");
        tournament.tournamentId = numberOr0(document, "tournament_id");
        tournament.participants = numberOr0(document, "participants");
        tournament.receiptTime = answers::deviceSeconds();
        // The finish is expressed in the device clock: an answer handled at 1000 with 90 seconds
        // left gives 1090. Compare it with deviceSeconds, not with a server time. A missing
        // "seconds_to_finish" makes it equal to receiptTime.
        tournament.finishTime = tournament.receiptTime + tournament.secondsToFinish;
        m_tournament(tournament);
        return;
    }
    case kReadProfiles: {
        std::list<sProfile> profiles;
        if (document.IsArray())
            for (const rapidjson::Value& item : document.GetArray()) {
                sProfile profile;
                answers::readText(item, "user_id", profile.userId);
                profile.exp = numberOr0(item, "exp");
                profile.maxScore = numberOr0(item, "max_score");
                profile.tournamentGames = numberOr0(item, "tournament_games");
                profile.firstPlaces = numberOr0(item, "first_places");
                profile.secondPlaces = numberOr0(item, "second_places");
                profile.thirdPlaces = numberOr0(item, "third_places");
                profiles.push_back(profile);
            }
        m_profiles(profiles);
        return;
    }
    case kUpdateProfile: {
        int rs = 0;
        m_profileUpdated(answers::readInt(document, "rs", rs) && rs == 1);
        return;
    }
    case kRatingPage:
        m_ratingPage(readRatings(document));
        return;
    case kUserRating:
        m_userRating(readRatings(document));
        return;
    case kLevelScores: {
        if (!document.IsArray())
            return;
        tScores scores;
        Engine::cString levelId;
        bool first = true;
        for (const rapidjson::Value& item : document.GetArray()) {
            Engine::cString id;
            Engine::cString level;
            uint32_t score = 0;
            if (!answers::readNumber(item, "score", score) || !answers::readText(item, "user_id", id) ||
                !answers::readText(item, "level", level)) {
                softAssert("not all info in get_level_scores response");
                continue;
            }
            scores[id] = score;
            // The level comes from the first complete entry, since the continue above leaves first
            // set. With no complete entry the delegate still fires, with a default levelId and no
            // scores.
            if (first)
                levelId = level;
            first = false;
        }
        m_levelScores(levelId, scores);
        return;
    }
    case kSetLevelScore:
        return;
    default:
        softAssert("unknown request");
    }
}

void cTournamentClient::onError(int requestType, int errorCode, const std::string& message)
{
    Platform::log("TournamentClient error %d (%s), type: %d", errorCode, message.c_str(), requestType);
    // The login client is asked to connect before notifyError runs, so listeners hear of the error
    // after that call.
    if (errorCode == kSessionLost)
        if (cServiceManager* hub = cServiceManager::m_this)
            if (auto* login = hub->getClient<cLoginClient>())
                login->connect();
    notifyError(requestType, errorCode, message);
}

} // namespace tgn
