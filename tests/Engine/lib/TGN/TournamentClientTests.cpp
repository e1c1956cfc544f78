// The tournament client against the signature-checking services server on
// 127.0.0.1: what each request sends, how each answer is read (numbers as
// integers or decimal text, missing and mistyped members, non-array
// answers), and the error path with its new login on code 2001.

#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"
#include "tgn/cTournamentClient.h"

#include "Platform.h"
#include "logic/cSettings.h"
#include "file/cFileManager.h"
#include "support/LogCapture.h"
#include "support/ManualWallClock.h"
#include "support/ServicesServer.h"
#include "support/TempFolders.h"
#include "../../net/NetFixture.h"

#include <gtest/gtest.h>

#include <list>
#include <map>
#include <string>
#include <vector>

using tgn::cLoginClient;
using tgn::cServiceManager;
using tgn::cTournamentClient;

namespace {

// Gathers what the client's delegates report, one vector for each delegate, in order of arrival.
// Tests compare total() before and after a request to learn that an answer was handled, then look
// at the vector they expect to have grown.
struct sSeen {
    std::vector<cTournamentClient::tScores> scores;
    std::vector<std::pair<bool, unsigned>> scoreUpdates;
    std::vector<cTournamentClient::sTournament> tournaments;
    std::vector<std::list<cTournamentClient::sProfile>> profiles;
    std::vector<bool> profileUpdates;
    std::vector<cTournamentClient::sRatings> pages;
    std::vector<cTournamentClient::sRatings> userRatings;
    std::vector<std::pair<std::string, cTournamentClient::tScores>> levelScores;
    struct sError {
        int type;
        int code;
        std::string message;
    };
    std::vector<sError> errors;
    // Must count each vector of the struct: a delegate whose vector is left out here would never
    // end the wait in exchange().
    size_t total() const
    {
        return scores.size() + scoreUpdates.size() + tournaments.size() + profiles.size() + profileUpdates.size() +
               pages.size() + userRatings.size() + levelScores.size() + errors.size();
    }
};
// The static delegates take plain functions with no context, so the handlers below find the
// running fixture's record through this pointer. It is set from SetUp to TearDown and null
// otherwise, and the handlers use it unchecked.
sSeen* s_seen = nullptr;

void onScores(const cTournamentClient::tScores& scores) { s_seen->scores.push_back(scores); }
void onScoreUpdated(bool updated, unsigned score) { s_seen->scoreUpdates.emplace_back(updated, score); }
void onTournament(const cTournamentClient::sTournament& t) { s_seen->tournaments.push_back(t); }
void onProfiles(const std::list<cTournamentClient::sProfile>& p) { s_seen->profiles.push_back(p); }
void onProfileUpdated(bool updated) { s_seen->profileUpdates.push_back(updated); }
void onPage(const cTournamentClient::sRatings& r) { s_seen->pages.push_back(r); }
void onUserRating(const cTournamentClient::sRatings& r) { s_seen->userRatings.push_back(r); }
// The level arrives as an Engine::cString and is stored as std::string, which lets the tests
// compare it with plain literals.
void onLevelScores(const Engine::cString& level, const cTournamentClient::tScores& scores)
{
    s_seen->levelScores.emplace_back(level, scores);
}
void onError(int type, int code, std::string message) { s_seen->errors.push_back({type, code, std::move(message)}); }

LocalHttpServer::Response json(const std::string& body)
{
    return LocalHttpServer::Response::ok(body);
}

std::string path(const char* name)
{
    return std::string(ServicesServer::kSlug) + name;
}

// Returns the values of a repeated field in the order they were inserted, since a multimap keeps
// equal keys in that order. A missing field gives an empty vector, so comparing with a one-element
// vector also proves that the field occurs exactly once.
std::vector<std::string> values(const ServicesServer::Request& request, const std::string& name)
{
    std::vector<std::string> out;
    const auto range = request.fields.equal_range(name);
    for (auto it = range.first; it != range.second; ++it)
        out.push_back(it->second);
    return out;
}

// Runs a service manager with a login client and a tournament client against the local server.
// SetUp ends only when the configuration is read and the login is over, so each test starts with a
// session and sends right away.
class TournamentClient : public NetFixture {
protected:
    void SetUp() override
    {
        NetFixture::SetUp();
        // Set before the delegates are attached, because any of them writes through this pointer
        // as soon as it fires.
        s_seen = &seen;
        files = std::make_unique<Engine::cFileManager>("", "pack");
        settings = std::make_unique<Engine::cSettings>("sys/settings.xml");
        // Scripted before requestConfig(), because the login runs during the wait below without a
        // call from the test. The key S-77 is what later requests must carry as "sid".
        server.answer(path("/login/simple"), json(R"({"session_key":"S-77"})"));
        hub = std::make_unique<cServiceManager>();
        hub->setSigner(ServicesServer::kTestSecret);
        auto login = std::make_unique<cLoginClient>(4242, 1);
        login->setDeviceId("DEV-1");
        hub->registerClient(std::move(login));
        auto client = std::make_unique<cTournamentClient>();
        client->scoresDelegate() += new tge::delegates::cStaticDelegate<const cTournamentClient::tScores&>(&onScores);
        client->scoreUpdatedDelegate() += new tge::delegates::cStaticDelegate<bool, unsigned>(&onScoreUpdated);
        client->tournamentDelegate() +=
            new tge::delegates::cStaticDelegate<const cTournamentClient::sTournament&>(&onTournament);
        client->profilesDelegate() +=
            new tge::delegates::cStaticDelegate<const std::list<cTournamentClient::sProfile>&>(&onProfiles);
        client->profileUpdatedDelegate() += new tge::delegates::cStaticDelegate<bool>(&onProfileUpdated);
        client->ratingPageDelegate() += new tge::delegates::cStaticDelegate<const cTournamentClient::sRatings&>(&onPage);
        client->userRatingDelegate() +=
            new tge::delegates::cStaticDelegate<const cTournamentClient::sRatings&>(&onUserRating);
        client->levelScoresDelegate() +=
            new tge::delegates::cStaticDelegate<const Engine::cString&, const cTournamentClient::tScores&>(
                &onLevelScores);
        client->errorDelegate() += new tge::delegates::cStaticDelegate<int, int, std::string>(&onError);
        // The manager takes ownership here, so the delegates are attached beforehand through the
        // local pointer, and the test gets its own pointer back from the hub afterwards.
        hub->registerClient(std::move(client));
        hub->requestConfig(server.configUrl());
        // Having the configuration is not enough: a request sent while the login is still
        // connecting could go out before the session key is known. The log is printed if the wait
        // runs out.
        ASSERT_TRUE(runUntil([&] {
            return hub->hasConfiguration() && !hub->getClient<cLoginClient>()->isConnecting();
        })) << log.text();
        tournament = hub->getClient<cTournamentClient>();
        ASSERT_TRUE(tournament->isInitialized());
    }
    void TearDown() override
    {
        // The hub goes first, while the file manager, the settings and s_seen still exist, so a
        // delegate fired during its destruction would still find its record. The rest follows in
        // reverse order of creation.
        hub.reset();
        settings.reset();
        files.reset();
        s_seen = nullptr;
        NetFixture::TearDown();
    }

    // Compares the full path including the slug, so callers build the target with path(). The
    // result holds copies and stays valid while further requests arrive.
    std::vector<ServicesServer::Request> requestsTo(const std::string& target) const
    {
        std::vector<ServicesServer::Request> out;
        for (const auto& r : server.requests())
            if (r.path == target)
                out.push_back(r);
        return out;
    }
    // Sends through fn with that answer scripted and waits for one delegate.
    ServicesServer::Request exchange(const char* name, const std::string& answer, const std::function<void()>& send)
    {
        // The answer has to be scripted and both counters read before send(), or a quick reply
        // could be missed by the wait.
        server.answer(path(name), json(answer));
        const size_t before = seen.total();
        const size_t sent = server.requestCount();
        send();
        // A delegate of any kind ends this wait, the error delegate included. Callers therefore
        // still check which vector grew and what it holds.
        EXPECT_TRUE(runUntil([&] { return seen.total() > before; })) << name << "\n" << log.text();
        EXPECT_GT(server.requestCount(), sent);
        // The last request is the one just sent as long as the test has no other request under
        // way. The list is not empty even after a failed wait, since SetUp has already logged in.
        return server.requests().back();
    }

    TempFolders folders;
    ServicesServer server;
    LogCapture log;
    sSeen seen;
    ManualWallClock clock;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cSettings> settings;
    std::unique_ptr<cServiceManager> hub;
    // Borrowed from the hub, which owns the client; valid until the hub is destroyed in TearDown.
    cTournamentClient* tournament = nullptr;
};

} // namespace

TEST_F(TournamentClient, EachRequestSendsItsSignedParametersToItsEndpoint)
{
    struct Case {
        const char* name;
        std::function<void(cTournamentClient&)> send;
        const char* method;
        const char* target;
        // A multimap, because user_id may be repeated, once for each id.
        std::multimap<std::string, std::string> fields;   // without "sid" and "sig"
    };
    // A shift or tournament number of 0 means the current one and is left out, while -1, 9 and -2
    // are sent; page 0 is sent as it is. Id strings are split on blanks, so " 12  34\t" gives two
    // user_id fields, but the ids of getLevelScores come as a list and "6 7" stays one value. The
    // score 4000000000 lies above the signed 32-bit limit of 2147483647 and must not turn
    // negative.
    const std::vector<Case> cases = {
        {"ids split on blanks, no shift", [](cTournamentClient& c) { c.readScores(" 12  34\t", 0); }, "POST",
         "/score_read", {{"user_id", "12"}, {"user_id", "34"}}},
        {"a shift", [](cTournamentClient& c) { c.readScores("7", -1); }, "POST", "/score_read",
         {{"user_id", "7"}, {"tournament_shift", "-1"}}},
        {"score update", [](cTournamentClient& c) { c.updateScore("12", 4000000000u); }, "POST", "/score_update",
         {{"user_id", "12"}, {"score", "4000000000"}}},
        {"tournament", [](cTournamentClient& c) { c.requestTournament(); }, "POST", "/tournament", {}},
        {"profiles", [](cTournamentClient& c) { c.readProfiles("5 6"); }, "POST", "/profile_read",
         {{"user_id", "5"}, {"user_id", "6"}}},
        {"profile update", [](cTournamentClient& c) { c.updateProfile("5", 100, 7, 3, 2, 1); }, "POST",
         "/profile_update",
         {{"user_id", "5"}, {"exp", "100"}, {"tournament_games", "7"}, {"first_places", "3"}, {"second_places", "2"},
          {"third_places", "1"}}},
        {"page of this tournament", [](cTournamentClient& c) { c.getRatingPage(2, 25, 0); }, "POST",
         "/get_rating_page", {{"page", "2"}, {"page_size", "25"}}},
        {"page of another", [](cTournamentClient& c) { c.getRatingPage(0, 10, 9); }, "POST", "/get_rating_page",
         {{"page", "0"}, {"page_size", "10"}, {"tournament_num", "9"}}},
        {"user rating", [](cTournamentClient& c) { c.getUserRating("5", 3, 4, 0); }, "POST", "/get_user_rating",
         {{"user_id", "5"}, {"upper", "3"}, {"lower", "4"}}},
        {"user rating of another", [](cTournamentClient& c) { c.getUserRating("5", 1, 1, -2); }, "POST",
         "/get_user_rating", {{"user_id", "5"}, {"upper", "1"}, {"lower", "1"}, {"tournament_num", "-2"}}},
        {"level score", [](cTournamentClient& c) { c.setLevelScore("w1m3", "5", 900); }, "POST", "/level",
         {{"level_id", "w1m3"}, {"score", "900"}, {"user_id", "5"}}},
        {"level scores", [](cTournamentClient& c) { c.getLevelScores("w1m3", {"5", "6 7"}); }, "GET", "/level",
         {{"level_id", "w1m3"}, {"user_id", "5"}, {"user_id", "6 7"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = server.requestCount();
        c.send(*tournament);
        ASSERT_TRUE(runUntil([&] { return server.requestCount() == before + 1; })) << log.text();
        // The wait above ends when the request reaches the server. This short run lets the client
        // take the answer too, before the next case sends.
        runFor(20);
        const ServicesServer::Request request = server.requests().back();
        EXPECT_EQ(request.http.method, c.method);
        EXPECT_EQ(request.path, path(c.target));
        EXPECT_TRUE(request.signatureValid);
        EXPECT_EQ(values(request, "sid"), std::vector<std::string>{"S-77"});
        // Works on a copy, since the request is const. Erasing by name removes each field of that
        // name, and what remains must match exactly, so an unexpected extra parameter fails the
        // case.
        std::multimap<std::string, std::string> fields = request.fields;
        fields.erase("sid");
        fields.erase("sig");
        // Equal names keep their order; the map compares them in it.
        EXPECT_EQ(fields, c.fields);
    }
    // Reading and setting level scores share one address; the server tells them apart by the
    // method, GET for reading and POST for setting.
    EXPECT_EQ(tournament->url(cTournamentClient::kLevelScores), tournament->url(cTournamentClient::kSetLevelScore));
    // Without a hub nothing is sent and nothing breaks.
    std::unique_ptr<cServiceManager> gone = std::move(hub);
    // This client was never registered, so it has no manager to send through. The fixture's hub is
    // only parked in the meantime and moved back, so that TearDown destroys it in the usual order.
    cTournamentClient orphan;
    orphan.requestTournament();
    orphan.readScores("1 2", 3);
    hub = std::move(gone);
}

TEST_F(TournamentClient, AnswersAreReadWithNumbersAsIntegersOrDecimalText)
{
    using Scores = cTournamentClient::tScores;
    // Scores: text and integer equal; later ids overwrite; bad numbers skip the element.
    exchange("/score_read",
             R"([{"user_id":"12","score":"1500"},{"user_id":"34","score":1500},{"user_id":"56","score":"-5"},)"
             R"({"user_id":"78","score":"99999999999"},{"user_id":"90","score":1.5},{"user_id":7,"score":1},)"
             R"({"user_id":"34","score":"4294967295"},{"score":3},"junk"])",
             [&] { tournament->readScores("12 34", 0); });
    ASSERT_EQ(seen.scores.size(), 1u);
    // Of nine elements two ids remain. 12 comes from text; 34 is first 1500 and then replaced by
    // 4294967295, the largest unsigned 32-bit value. Dropped are -5 (negative), 99999999999 (too
    // large), 1.5 (a fraction), the id 7 (a number where text is needed), the element without an
    // id and the bare string.
    EXPECT_EQ(seen.scores[0], (Scores{{"12", 1500}, {"34", 4294967295ul}}));

    // The delegate has to fire for this answer as well, otherwise exchange() would run into its
    // time limit.
    exchange("/score_read", R"({"user_id":"12","score":1})", [&] { tournament->readScores("12", 0); });
    ASSERT_EQ(seen.scores.size(), 2u);
    EXPECT_TRUE(seen.scores[1].empty()) << "a non-array answer gives an empty table";

    exchange("/score_update", R"({"rs":1,"current_score":900})", [&] { tournament->updateScore("1", 900); });
    exchange("/score_update", R"({"rs":"1"})", [&] { tournament->updateScore("1", 900); });
    exchange("/score_update", R"({"rs":1,"current_score":-7})", [&] { tournament->updateScore("1", 900); });
    // Only the integer 1 in "rs" counts as updated; the text "1" does not, although scores may be
    // text. A missing or negative current_score is read as 0 and leaves the flag alone, hence
    // {true, 0} for -7.
    EXPECT_EQ(seen.scoreUpdates, (std::vector<std::pair<bool, unsigned>>{{true, 900}, {false, 0}, {true, 0}}));

    // The finish is the receipt time plus the seconds left, on the device clock.
    const int64_t now = clock.now() / 1000000;
    // The division above turns the clock's microseconds into seconds. The exact comparisons below
    // need the clock to stay within the same second until the answer is read.
    exchange("/tournament", R"({"seconds_to_finish":"3600","tournament_id":17,"participants":"250"})",
             [&] { tournament->requestTournament(); });
    exchange("/tournament", R"({"tournament_id":18})", [&] { tournament->requestTournament(); });
    ASSERT_EQ(seen.tournaments.size(), 2u);
    EXPECT_EQ(seen.tournaments[0].receiptTime, now);
    EXPECT_EQ(seen.tournaments[0].finishTime, now + 3600);
    EXPECT_EQ(seen.tournaments[0].secondsToFinish, 3600u);
    EXPECT_EQ(seen.tournaments[0].tournamentId, 17u);
    EXPECT_EQ(seen.tournaments[0].participants, 250u);
    // With seconds_to_finish missing, 0 seconds are left and the finish equals the receipt time.
    // The other members of the answer are still read.
    EXPECT_EQ(seen.tournaments[1].finishTime, seen.tournaments[1].receiptTime);
    EXPECT_EQ(seen.tournaments[1].tournamentId, 18u);

    exchange("/profile_read",
             R"([{"user_id":"5","exp":"10","max_score":20,"tournament_games":3,"first_places":"1",)"
             R"("second_places":2,"third_places":"x"},{"exp":4}])",
             [&] { tournament->readProfiles("5"); });
    ASSERT_EQ(seen.profiles.size(), 1u);
    // Unlike a score, a profile with missing or unusable members is kept: the second has no
    // user_id and gets an empty one, and the third_places text "x" of the first becomes 0.
    ASSERT_EQ(seen.profiles[0].size(), 2u);
    const cTournamentClient::sProfile& first = seen.profiles[0].front();
    EXPECT_EQ(std::string(first.userId), "5");
    EXPECT_EQ(first.exp, 10u);
    EXPECT_EQ(first.maxScore, 20u);
    EXPECT_EQ(first.tournamentGames, 3u);
    EXPECT_EQ(first.firstPlaces, 1u);
    EXPECT_EQ(first.secondPlaces, 2u);
    EXPECT_EQ(first.thirdPlaces, 0u);
    EXPECT_EQ(std::string(seen.profiles[0].back().userId), "");
    EXPECT_EQ(seen.profiles[0].back().exp, 4u);

    exchange("/profile_update", R"({"rs":1})", [&] { tournament->updateProfile("5", 1, 1, 1, 1, 1); });
    exchange("/profile_update", R"({"rs":0})", [&] { tournament->updateProfile("5", 1, 1, 1, 1, 1); });
    EXPECT_EQ(seen.profileUpdates, (std::vector<bool>{true, false}));

    exchange("/get_rating_page",
             R"({"participants":"40","tournament_num":3,"ranks":[{"user_id":"5","rank":1,"score":"70"},{"rank":"2"}]})",
             [&] { tournament->getRatingPage(0, 10, 0); });
    // Here "ranks" is text instead of an array and the other two members are missing. The rating
    // is still delivered, with an empty list, and each missing member leaves a line in the log.
    exchange("/get_user_rating", R"({"ranks":"none"})", [&] { tournament->getUserRating("5", 1, 1, 0); });
    ASSERT_EQ(seen.pages.size(), 1u);
    EXPECT_EQ(seen.pages[0].participants, 40u);
    EXPECT_EQ(seen.pages[0].tournamentNumber, 3u);
    ASSERT_EQ(seen.pages[0].ratings.size(), 2u);
    EXPECT_EQ(std::string(seen.pages[0].ratings[0].userId), "5");
    EXPECT_EQ(seen.pages[0].ratings[0].score, 70u);
    // The second rank has neither a user_id nor a score and still takes its place in the list; its
    // rank is read from the text "2".
    EXPECT_EQ(seen.pages[0].ratings[1].rank, 2u);
    ASSERT_EQ(seen.userRatings.size(), 1u) << "a user rating goes to its own delegate";
    EXPECT_TRUE(seen.userRatings[0].ratings.empty());
    // Log lines are matched letter by letter, so this spelling has to agree with the text the
    // client writes.
    EXPECT_TRUE(log.contains("not find TagName::count_users_in_tournamnet"));
    EXPECT_TRUE(log.contains("not find TagName::tournament_num"));

    exchange("/level",
             R"([{"user_id":"5","score":"10","level":"w1m3"},{"user_id":"6","score":11},)"
             R"({"user_id":"7","score":12,"level":"w9"}])",
             [&] { tournament->getLevelScores("w1m3", {"5"}); });
    ASSERT_EQ(seen.levelScores.size(), 1u);
    EXPECT_EQ(seen.levelScores[0].first, "w1m3");
    // User 6 is dropped, because its element names no level. User 7 stays although its element
    // says w9: the level of an element must be present but is not compared with the one asked for.
    EXPECT_EQ(seen.levelScores[0].second, (Scores{{"5", 10}, {"7", 12}}));
    EXPECT_TRUE(log.contains("not all info in get_level_scores response"));

    // A non-array level answer and a level score fire nothing.
    const size_t before = seen.total();
    // Two answers for the same path, one for each request below. Neither body is an array, so the
    // result does not depend on which request gets which.
    server.answer(path("/level"), json(R"({"user_id":"5"})"));
    server.answer(path("/level"), json(R"({"rs":1})"));
    const size_t sent = server.requestCount();
    tournament->getLevelScores("w1m3", {"5"});
    tournament->setLevelScore("w1m3", "5", 1);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == sent + 2; }));
    // No delegate is expected, so there is nothing to wait for. The run gives a wrong call time to
    // show up before the totals are compared.
    runFor(100);
    EXPECT_EQ(seen.total(), before);
}

TEST_F(TournamentClient, ErrorsReachTheErrorDelegateAnd2001LogsInAgain)
{
    // The one login made by SetUp; later counts are taken relative to it.
    const size_t logins = requestsTo(path("/login/simple")).size();
    ASSERT_EQ(logins, 1u);
    // Scripted before the error is provoked, because the client logs in again by itself as soon as
    // it reads code 2001. The different key shows that the new session was taken over.
    server.answer(path("/login/simple"), json(R"({"session_key":"S-78"})"));
    exchange("/tournament", R"({"errorCode":2001,"errorMessage":"session expired"})",
             [&] { tournament->requestTournament(); });
    ASSERT_EQ(seen.errors.size(), 1u);
    EXPECT_EQ(seen.errors[0].type, cTournamentClient::kTournament);
    EXPECT_EQ(seen.errors[0].code, 2001);
    EXPECT_EQ(seen.errors[0].message, "session expired");
    // The log prints the request type as a number, so renumbering the client's request types
    // changes this line.
    EXPECT_TRUE(log.contains("TournamentClient error 2001 (session expired), type: 2")) << log.text();
    ASSERT_TRUE(runUntil([&] { return requestsTo(path("/login/simple")).size() == logins + 1; }))
        << "a new login follows";
    // The request reaching the server does not mean that its answer was read. Waiting for the new
    // key keeps the login from overlapping with the requests below.
    ASSERT_TRUE(runUntil([&] { return hub->getClient<cLoginClient>()->sessionKey() == "S-78"; }));

    // Other codes, empty and unparsable bodies: the error delegate only.
    exchange("/score_read", R"({"errorCode":1201})", [&] { tournament->readScores("1", 0); });
    exchange("/profile_read", "", [&] { tournament->readProfiles("1"); });
    exchange("/get_rating_page", "{oops", [&] { tournament->getRatingPage(0, 1, 0); });
    ASSERT_EQ(seen.errors.size(), 4u);
    EXPECT_EQ(seen.errors[1].code, 1201);
    EXPECT_EQ(seen.errors[1].type, cTournamentClient::kReadScores);
    // A body without a readable error code is reported as code 0, and an empty one with the
    // message "Unknown error". The type still names the request that failed.
    EXPECT_EQ(seen.errors[2].code, 0);
    EXPECT_EQ(seen.errors[2].message, "Unknown error");
    EXPECT_EQ(seen.errors[3].code, 0);
    EXPECT_EQ(seen.errors[3].type, cTournamentClient::kRatingPage);
    // An answer with an error code goes to the error delegate alone; it does not also deliver an
    // empty score table, as a non-array answer without a code does.
    EXPECT_TRUE(seen.scores.empty());
    // Leaves time for an unwanted login to arrive; without it the count below could be taken too
    // early.
    runFor(50);
    EXPECT_EQ(requestsTo(path("/login/simple")).size(), logins + 1) << "only 2001 logs in again";
    EXPECT_TRUE(server.everySignatureValid());
}

TEST_F(TournamentClient, ARoundTripThroughTheLoopbackTournament)
{
    // From here on the server answers from the scores it has been sent instead of from scripted
    // bodies, so the order of the steps decides the results.
    server.enableMemoryTournament();
    // Requests run side by side: each waits for the one before it.
    const auto step = [&](const std::function<void()>& send) {
        const size_t before = seen.total();
        send();
        // A failed assertion leaves only this lambda, not the test, so the steps after it still
        // run.
        ASSERT_TRUE(runUntil([&] { return seen.total() > before; })) << log.text();
    };
    step([&] { tournament->updateScore("12", 500); });
    step([&] { tournament->updateScore("34", 900); });
    step([&] { tournament->updateScore("12", 400); });
    // The server keeps a player's best score: 400 after 500 is not an update, and the answer
    // carries the 500 that stands.
    EXPECT_EQ(seen.scoreUpdates, (std::vector<std::pair<bool, unsigned>>{{true, 500}, {true, 900}, {false, 500}}));

    step([&] { tournament->readScores("12 34 56", 0); });
    step([&] { tournament->getRatingPage(0, 10, 0); });
    step([&] { tournament->getUserRating("12", 1, 1, 0); });
    step([&] { tournament->requestTournament(); });
    // Setting a level score fires no delegate, so step() would wait in vain. The server's request
    // count is watched instead, and the short run lets the answer come in before the level is read
    // back.
    const size_t sent = server.requestCount();
    tournament->setLevelScore("w1m3", "12", 70);
    ASSERT_TRUE(runUntil([&] { return server.requestCount() == sent + 1; }));
    runFor(50);
    step([&] { tournament->getLevelScores("w1m3", {"12", "34"}); });

    // User 56 was asked for but never sent a score, so it is missing from the table instead of
    // appearing with 0.
    EXPECT_EQ(seen.scores[0], (cTournamentClient::tScores{{"12", 500}, {"34", 900}}));
    ASSERT_EQ(seen.pages[0].ratings.size(), 2u);
    EXPECT_EQ(std::string(seen.pages[0].ratings[0].userId), "34");
    EXPECT_EQ(seen.pages[0].ratings[1].rank, 2u);
    EXPECT_EQ(seen.pages[0].participants, 2u);
    // One neighbour was asked for on each side. User 12 with 500 is second of two behind 34 with
    // 900, so the list is 34 and then 12 itself.
    ASSERT_EQ(seen.userRatings[0].ratings.size(), 2u) << "one above, none below";
    EXPECT_EQ(std::string(seen.userRatings[0].ratings[1].userId), "12");
    EXPECT_GT(seen.tournaments[0].finishTime, seen.tournaments[0].receiptTime);
    EXPECT_EQ(seen.tournaments[0].participants, 2u);
    ASSERT_EQ(seen.levelScores.size(), 1u);
    EXPECT_EQ(seen.levelScores[0].first, "w1m3");
    // User 34 has a tournament score but none for this level, so only 12 is returned.
    EXPECT_EQ(seen.levelScores[0].second, (cTournamentClient::tScores{{"12", 70}}));
    EXPECT_TRUE(seen.errors.empty());
    EXPECT_TRUE(server.everySignatureValid());
}
