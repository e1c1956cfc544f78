// The score-server fake seen by libcurl on 127.0.0.1: best scores per
// tournament and user, the scores of the tournament before, the number
// rolling over on its clock, a score changed from the k-th scores request,
// the error modes and the recorded fields.

#include "ScoreServerFake.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using Kind = ScoreServerFake::Kind;

// libcurl may deliver a body in several pieces, so each is appended. Returning any other count
// than the one given would make it abort the transfer.
size_t append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// A blocking form POST; ok false on a transfer error.
std::string post(const std::string& url, const std::string& form, bool* ok = nullptr)
{
    std::string body;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Keeps a proxy set in the environment from catching requests meant for the loopback server.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 5000L);
    // Setting the fields also makes the request a POST. libcurl keeps only the pointer, so the
    // form must stay alive until the transfer is done.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    // An HTTP error status still counts as done, because CURLOPT_FAILONERROR is not set; only a
    // broken transfer gives false.
    const bool done = curl_easy_perform(easy) == CURLE_OK;
    curl_easy_cleanup(easy);
    if (ok)
        *ok = done;
    return body;
}

} // namespace

TEST(ScoreServerFake, KeepsTheBestScorePerTournamentAndAnswersTheShiftedOne)
{
    ScoreServerFake fake;
    // Tournament 20 is the current one, so a tournament_shift of 1 asks for 20 - 1 = 19 and a
    // shift of 0 for 20 itself.
    fake.setTournament(20, 3600);
    fake.setScore(19, "F1", 900);
    fake.setScore(19, "me", 700);

    EXPECT_EQ(post(fake.url(Kind::UpdateScore), "user_id=me&score=300"), R"({"rs":1})");
    // The lower score gets the same answer as the first, so only the stored value shows that 300
    // was kept.
    EXPECT_EQ(post(fake.url(Kind::UpdateScore), "user_id=me&score=200"), R"({"rs":1})");
    EXPECT_EQ(fake.score(20, "me"), 300);
    // An update goes to the current tournament alone; the 700 set for number 19 stays.
    EXPECT_EQ(fake.score(19, "me"), 700);

    // Only the asked ids with a score, in the order asked.
    EXPECT_EQ(post(fake.url(Kind::UsersScore), "user_id=me%2CF1%2CF9&tournament_shift=1"),
              R"([{"user_id":"me","score":700},{"user_id":"F1","score":900}])");
    // F1 has a score in tournament 19 but none in 20, so it is left out of the answer and not
    // given as zero.
    EXPECT_EQ(post(fake.url(Kind::UsersScore), "user_id=me,F1&tournament_shift=0"),
              R"([{"user_id":"me","score":300}])");

    const auto asked = fake.requests(Kind::UsersScore);
    ASSERT_EQ(asked.size(), 2u);
    // The record holds the ids as asked, with %2C decoded to a comma, and includes F9, which the
    // answer left out.
    EXPECT_EQ(asked[0].userIds(), (std::vector<std::string>{"me", "F1", "F9"}));
    EXPECT_EQ(asked[0].field("tournament_shift"), "1");
    // Two updates and two score reads make four; without a kind the list covers them all, the
    // first update at its head.
    EXPECT_EQ(fake.requests().size(), 4u);
    EXPECT_EQ(fake.requests()[0].field("score"), "300");
}

TEST(ScoreServerFake, TheNumberAdvancesWhenTheTimeLeftRunsOut)
{
    ScoreServerFake fake;
    fake.setTournament(7, 100);
    // Advancing 150 seconds with 100 left goes 50 into the next tournament, so 1000 - 50 = 950
    // remain. The tolerance of 1 allows for the real time the test takes.
    fake.setPeriod(1000);
    EXPECT_EQ(post(fake.url(Kind::TournamentId), ""), R"({"tournament_id":7,"seconds_to_finish":100})");
    fake.advance(150);
    EXPECT_EQ(fake.tournament(), 8);
    EXPECT_NEAR(fake.secondsLeft(), 950, 1);
    // A score sent now belongs to the new tournament.
    post(fake.url(Kind::UpdateScore), "user_id=me&score=5");
    EXPECT_EQ(fake.score(8, "me"), 5);
    // -1 stands for no score, so the update did not reach the tournament that had ended.
    EXPECT_EQ(fake.score(7, "me"), -1);
}

TEST(ScoreServerFake, ChangesAScoreFromTheKthScoresRequestOn)
{
    ScoreServerFake fake;
    fake.setTournament(20, 3600);
    fake.setScore(20, "F2", 200);
    // The count starts at 1: the first scores request still sees 200, the second and third see
    // 400. The third shows that the change lasts beyond one answer.
    fake.changeScoreFrom(2, 20, "F2", 400);
    const std::string form = "user_id=F2&tournament_shift=0";
    EXPECT_EQ(post(fake.url(Kind::UsersScore), form), R"([{"user_id":"F2","score":200}])");
    EXPECT_EQ(post(fake.url(Kind::UsersScore), form), R"([{"user_id":"F2","score":400}])");
    EXPECT_EQ(post(fake.url(Kind::UsersScore), form), R"([{"user_id":"F2","score":400}])");
}

TEST(ScoreServerFake, ErrorModesPerKindStoreNothing)
{
    ScoreServerFake fake;
    fake.setTournament(3, 60);
    fake.setMode(Kind::UpdateScore, ScoreServerFake::Mode::ErrorCode);
    fake.setMode(Kind::UsersScore, ScoreServerFake::Mode::NotJson);
    fake.setMode(Kind::TournamentId, ScoreServerFake::Mode::NoAnswer);

    // Looks for the field name alone, so the test does not depend on the code or message given
    // with it.
    EXPECT_NE(post(fake.url(Kind::UpdateScore), "user_id=me&score=9").find("\"errorCode\""), std::string::npos);
    EXPECT_EQ(fake.score(3, "me"), -1);
    EXPECT_EQ(post(fake.url(Kind::UsersScore), "user_id=me&tournament_shift=0"), "<html>");
    // Starts true so that the false expected below can only come from the failed transfer.
    bool ok = true;
    EXPECT_EQ(post(fake.url(Kind::TournamentId), "", &ok), "");
    EXPECT_FALSE(ok);
    // Requests are recorded even when they are answered with an error or not at all.
    EXPECT_EQ(fake.requests().size(), 3u);

    // Back in normal mode the tournament is still number 3 with 60 seconds, so the error modes
    // left the state alone.
    fake.setMode(Kind::TournamentId, ScoreServerFake::Mode::Normal);
    EXPECT_EQ(post(fake.url(Kind::TournamentId), ""), R"({"tournament_id":3,"seconds_to_finish":60})");
}

TEST(ScoreServerFake, WritesAConfigurationNamingItsThreeUrls)
{
    ScoreServerFake fake;
    // BRICKGUARD_TEST_OUTPUT_DIR has to come from the build as a string.
    const std::string path = std::string(BRICKGUARD_TEST_OUTPUT_DIR) + "/score_fake/brickguard/game/survival_cfg.xml";
    ASSERT_TRUE(fake.writeConfig(path));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // The search includes both quotes, so a URL that merely begins with the expected one does not
    // pass.
    for (const Kind kind : {Kind::UpdateScore, Kind::UsersScore, Kind::TournamentId})
        EXPECT_NE(text.str().find("url=\"" + fake.url(kind) + "\""), std::string::npos);
    EXPECT_NE(text.str().find("name=\"GetTournamentId\""), std::string::npos);
    // One form covers three cases: %2C becomes a comma inside a value, a plus becomes a space, and
    // a name without an equals sign is kept with an empty value.
    EXPECT_EQ(ScoreServerFake::decodeForm("a=1%2C2&b=x+y&c"),
              (std::map<std::string, std::string>{{"a", "1,2"}, {"b", "x y"}, {"c", ""}}));
}
