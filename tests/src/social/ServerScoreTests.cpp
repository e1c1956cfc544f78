// The score-server client against a local HTTP server: the answers of each
// request kind and their failure paths, two answers arriving in the other
// order, the form fields, the URL table read last to first, and URLs that
// are refused.

#include "src/StateFixture.h"

#include "Engine/net/NetFixture.h"
#include "social/cServerScore.h"
#include "support/LocalHttpServer.h"
#include "support/ScoreServerFake.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using state_test::StateFixture;

// Receives all three signals of the client into one list, so the order of arrival across request
// kinds can be checked. Kind 0 is a score update, 1 the users' scores and 2 the tournament; the
// fields a kind does not carry stay empty.
struct Listener {
    struct Answer {
        int kind;
        bool ok;
        cServerScore::UserScores scores;
        cServerScore::TournamentInfo info;
        // The user word of the request, turned back into a number. Tests pass small integers cast
        // to pointers, so it must never be dereferenced.
        intptr_t word;
    };
    std::vector<Answer> answers;

    void onUpdated(bool ok, void* word, void*) { answers.push_back({0, ok, {}, {}, reinterpret_cast<intptr_t>(word)}); }
    void onScores(bool ok, const cServerScore::UserScores& scores, void* word, void*)
    {
        answers.push_back({1, ok, scores, {}, reinterpret_cast<intptr_t>(word)});
    }
    void onTournament(bool ok, const cServerScore::TournamentInfo& info, void* word, void*)
    {
        answers.push_back({2, ok, {}, info, reinterpret_cast<intptr_t>(word)});
    }
};

class ServerScore : public StateFixture {
protected:
    void SetUp() override
    {
        StateFixture::SetUp();
        nettest::isolate();
        // The body is read when a request is handled, not when it is sent. A test must therefore
        // set m_body before sending and leave it alone until the answer is in; requests in flight
        // together share one body.
        m_server.setHandler([this](const LocalHttpServer::Request& request) {
            LocalHttpServer::Response response = LocalHttpServer::Response::ok(m_body);
            // The delay lets a request sent later to another path be answered first.
            if (request.target == "/slow")
                response.delayMs = 300;
            return response;
        });
    }
    void TearDown() override
    {
        // The client goes before its queued tasks are cleared, so it cannot queue another one
        // afterwards, and both happen before the base fixture is taken down.
        m_client.reset();
        Platform::clearMainThreadTasks();
        StateFixture::TearDown();
    }
    // The client over a configuration naming every kind at path.
    void make(const std::string& requests)
    {
        // Written before the stores start and the client is built, because the client's URLs come
        // from this file.
        folders.writeDocumentsFile("game/survival_cfg.xml", "<survival_cfg><requests>" + requests +
                                                                "</requests></survival_cfg>");
        startStores();
        m_client = std::make_unique<cServerScore>();
        m_client->scoreUpdatedSignal.attach(&m_listener, &Listener::onUpdated);
        m_client->usersScoreSignal.attach(&m_listener, &Listener::onScores);
        m_client->tournamentIdSignal.attach(&m_listener, &Listener::onTournament);
    }
    // The address of the local server is known only at run time, so the entries are put together
    // here instead of standing in a fixed file.
    std::string entry(const char* name, const std::string& path) const
    {
        return std::string("<request name=\"") + name + "\" url=\"" + m_server.url(path) + "\"/>";
    }
    void makeAll()
    {
        make(entry("UpdateScore", "/update") + entry("GetUsersScore", "/users") +
             entry("GetTournamentId", "/tournament"));
    }
    // Sends one request of the kind and waits for its answer.
    const Listener::Answer& ask(int kind, const std::string& body)
    {
        m_body = body;
        // Answers pile up over a whole test, so the new one is recognised by the list growing past
        // this size.
        const size_t before = m_listener.answers.size();
        if (kind == 0)
            m_client->updateScore("me", 5, reinterpret_cast<void*>(7));
        else if (kind == 1)
            m_client->getUsersScore({"me", "a"}, 0, reinterpret_cast<void*>(7));
        else
            m_client->requestTournamentId(reinterpret_cast<void*>(7));
        EXPECT_TRUE(nettest::runUntil([&] { return m_listener.answers.size() > before; }));
        // Runs on for a moment after the first answer, so that a second signal for the same
        // request would still be caught by the next check.
        nettest::runFor(20);
        EXPECT_EQ(m_listener.answers.size(), before + 1) << "one signal per request";
        EXPECT_EQ(m_client->pendingCount(), 0u);
        // Stands in when no answer came, since back() on an empty list is undefined. It is static
        // because a reference to it is returned, and its kind of -1 matches none of the expected
        // kinds.
        static const Listener::Answer none{-1, false, {}, {}, 0};
        // The reference points into the answers vector, and the next answer may move its elements,
        // so callers must finish with it before they ask again.
        return m_listener.answers.size() > before ? m_listener.answers.back() : none;
    }

    LocalHttpServer m_server;
    std::string m_body;
    Listener m_listener;
    // Declared last and so destroyed first, before the listener its signals are attached to.
    std::unique_ptr<cServerScore> m_client;
};

TEST_F(ServerScore, EachKindReadsItsAnswerAndFailsOnErrorsAndOtherShapes)
{
    makeAll();
    // Only the integer 1 in "rs" counts as success: the string "1" and the number 1.0 both fail,
    // and an errorCode fails the answer even next to "rs":1. An empty body and one that is not
    // JSON fail too.
    const struct {
        const char* body;
        bool ok;
    } updates[] = {
        {R"({"rs":1})", true},     {R"({"rs":0})", false},  {"{}", false},
        {R"({"ok":1})", false},    {R"({"rs":"1"})", false}, {R"({"rs":1.0})", false},
        {R"([1])", false},         {R"({"errorCode":3,"rs":1})", false}, {"", false},
        {"<html>", false},
    };
    for (const auto& c : updates) {
        const auto& answer = ask(0, c.body);
        EXPECT_EQ(answer.kind, 0) << c.body;
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.word, 7) << c.body;
    }

    using Scores = cServerScore::UserScores;
    // Bad entries are skipped one by one without failing the answer. In the mixed row a score
    // given as a string, a bare 3, an entry without a user_id and one with a numeric user_id all
    // drop out, leaving only "a" with 7. An object in place of the array is still ok but empty,
    // unless it carries an errorCode.
    const struct {
        const char* body;
        bool ok;
        Scores scores;
    } users[] = {
        {"[]", true, {}},
        {R"([{"user_id":"me","score":5},{"user_id":"a","score":7}])", true, {{"me", 5}, {"a", 7}}},
        {R"({"user_id":"me","score":5})", true, {}},
        {R"([{"user_id":"me","score":"5"},{"user_id":"a","score":7},3,{"score":1},{"user_id":2,"score":1}])", true,
         {{"a", 7}}},
        {R"({"errorCode":1,"errorMessage":"x"})", false, {}},
        {"", false, {}},
    };
    for (const auto& c : users) {
        const auto& answer = ask(1, c.body);
        EXPECT_EQ(answer.kind, 1) << c.body;
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.scores, c.scores) << c.body;
    }

    EXPECT_EQ(m_client->tournamentId, 0);
    EXPECT_EQ(m_client->secondsToFinish, 0.0f);
    // Both fields must be present and be numbers, or the answer fails with 0 and 0. The seconds
    // are clamped: -5 becomes 0 and 1e12 becomes 2147483647, the largest 32-bit int, which a float
    // can only hold as 2147483648. The id is not clamped, so -4 passes through.
    const struct {
        const char* body;
        bool ok;
        int id;
        float seconds;
    } tournaments[] = {
        {R"({"tournament_id":20,"seconds_to_finish":3600.5})", true, 20, 3600.5f},
        {R"({"tournament_id":21,"seconds_to_finish":-5})", true, 21, 0.0f},
        {R"({"tournament_id":-4,"seconds_to_finish":1e12})", true, -4, 2147483647.0f},
        {R"({"tournament_id":"22","seconds_to_finish":5})", false, 0, 0.0f},
        {R"({"tournament_id":22})", false, 0, 0.0f},
        {R"({"tournament_id":22,"seconds_to_finish":"5"})", false, 0, 0.0f},
        {R"({"errorCode":500})", false, 0, 0.0f},
        {"", false, 0, 0.0f},
    };
    for (const auto& c : tournaments) {
        const auto& answer = ask(2, c.body);
        EXPECT_EQ(answer.kind, 2) << c.body;
        EXPECT_EQ(answer.ok, c.ok) << c.body;
        EXPECT_EQ(answer.info.first, c.id) << c.body;
        EXPECT_EQ(answer.info.second, c.seconds) << c.body;
    }
    // A failure keeps the last good answer's values.
    EXPECT_EQ(m_client->tournamentId, -4);
    EXPECT_EQ(m_client->secondsToFinish, 2147483647.0f);
}

TEST_F(ServerScore, AnswersInTheOtherOrderKeepTheirOwnUserWords)
{
    make(entry("GetTournamentId", "/slow") + entry("GetUsersScore", "/users"));
    // One body serves both requests: an empty array is a good list of users but no valid
    // tournament.
    m_body = "[]";
    m_client->requestTournamentId(reinterpret_cast<void*>(1));
    m_client->getUsersScore({"me"}, 1, reinterpret_cast<void*>(2));
    ASSERT_TRUE(nettest::runUntil([&] { return m_listener.answers.size() == 2; }));
    // The users' scores were asked for second but arrive first, and still carry word 2. Words
    // handed out in the order of sending would be swapped here.
    EXPECT_EQ(m_listener.answers[0].kind, 1);
    EXPECT_EQ(m_listener.answers[0].word, 2);
    EXPECT_EQ(m_listener.answers[1].kind, 2);
    EXPECT_EQ(m_listener.answers[1].word, 1);
    EXPECT_FALSE(m_listener.answers[1].ok) << "[] is no tournament";
}

TEST_F(ServerScore, SendsTheFormFieldsTheIdsJoinedWithCommas)
{
    makeAll();
    m_body = "[]";
    m_client->getUsersScore({"a", "b", "c"}, 1, nullptr);
    m_client->getUsersScore({"a"}, 0, nullptr);
    m_client->updateScore("me", 1234, nullptr);
    m_client->requestTournamentId(nullptr);
    ASSERT_TRUE(nettest::runUntil([&] { return m_listener.answers.size() == 4; }));
    std::map<std::string, std::string> bodies;
    // Two requests go to /users and may reach the server in either order, so they are collected
    // and sorted. The comma sorts before the bar, which puts "a,b,c|1" ahead of "a|0". The other
    // two targets are asked once each and can be keyed by target.
    std::vector<std::string> multi;
    for (const auto& request : m_server.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.header("Content-Type"), "application/x-www-form-urlencoded");
        // The form is decoded before the ids are compared, so the check does not depend on whether
        // the comma was sent escaped.
        const auto fields = ScoreServerFake::decodeForm(request.body);
        if (request.target == "/users")
            multi.push_back(fields.at("user_id") + "|" + fields.at("tournament_shift"));
        else
            bodies[request.target] = request.body;
    }
    std::sort(multi.begin(), multi.end());
    EXPECT_EQ(multi, (std::vector<std::string>{"a,b,c|1", "a|0"}));
    // Compared undecoded, so the order of the fields counts as well.
    EXPECT_EQ(bodies["/update"], "user_id=me&score=1234");
    EXPECT_EQ(bodies["/tournament"], "");
}

TEST_F(ServerScore, TheFirstEntryOfANameWinsAndForeignPlainHttpIsRefused)
{
    // The table is read from the last entry to the first and a later write replaces an earlier
    // one, so "/tournament" ends up in place of "/second".
    make(entry("GetTournamentId", "/tournament") + entry("GetTournamentId", "/second") +
         "<request name=\"GetUsersScore\" url=\"http://score.example/users\"/>"
         "<request name=\"UpdateScore\" url=\"https://score.example/update\"/>"
         "<request name=\"Other\" url=\"http://127.0.0.1:1/other\"/>");
    EXPECT_EQ(m_client->url(cServerScore::GetTournamentId), m_server.url("/tournament"));
    EXPECT_EQ(m_client->url(cServerScore::UpdateScore), "https://score.example/update");
    // A name that is none of the three request kinds lands under Unknown.
    EXPECT_EQ(m_client->url(cServerScore::Unknown), "http://127.0.0.1:1/other");

    for (const char* url : {"https://a.example/x", "http://127.0.0.1", "http://127.0.0.1:8711/x", "http://127.0.0.1/x"})
        EXPECT_TRUE(cServerScore::isAllowedUrl(url)) << url;
    for (const char* url : {"", "http://a.example/x", "http://127.0.0.10/x", "http://127.0.0.1.example/x", "https://",
                            "ftp://127.0.0.1/x", "file:///etc/passwd"})
        EXPECT_FALSE(cServerScore::isAllowedUrl(url)) << url;

    // The refusal comes at the time of the request, and the caller still gets its one signal, with
    // ok false. The request count of zero below shows that nothing was sent.
    const auto& refused = ask(1, "[]");
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(log.contains("(WW) cServerScore: refused the URL \"http://score.example/users\""));
    EXPECT_EQ(m_server.requestCount(), 0u);
}

TEST_F(ServerScore, WithoutItsFileEveryRequestFailsThroughItsSignal)
{
    // Called without writing the configuration first, so the client has no URL for any kind.
    startStores();
    m_client = std::make_unique<cServerScore>();
    m_client->tournamentIdSignal.attach(&m_listener, &Listener::onTournament);
    m_client->requestTournamentId(reinterpret_cast<void*>(3));
    // The failure is queued and not signalled from inside the request, so the loop has to run
    // before it shows up.
    ASSERT_TRUE(nettest::runUntil([&] { return m_listener.answers.size() == 1; }));
    EXPECT_FALSE(m_listener.answers[0].ok);
    EXPECT_EQ(m_listener.answers[0].word, 3);
    // A failure queued for a client that is gone reaches nothing.
    m_client->requestTournamentId(nullptr);
    // Destroyed straight after the request, while its failure is still waiting. The short run that
    // follows gives the queued task time to execute, and the count must stay at 1.
    m_client.reset();
    nettest::runFor(20);
    EXPECT_EQ(m_listener.answers.size(), 1u);
}

} // namespace
