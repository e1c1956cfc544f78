// A survival game through the whole program (tests/scripts/survival_game.script)
// against the score-server fake: tournament 20 with 2 days 3 hours left, the
// stand-in's three playing friends at 900, 700 and 300. The run opens the
// survival view from the map, logs in, plays the week's map (scheme 2)
// until the base falls and leaves through the survival-over dialog.

#include "src/ProgramRun.h"
#include "support/ScoreServerFake.h"

#include <cstdlib>
#include <regex>

namespace {

using namespace program_test;

class SurvivalProgram : public ProgramTest {
protected:
    static BundleCopy bundleCopy()
    {
        return BundleCopy({BundleCopy::addKeys("\t<key>NetworkStandIn</key>\n\t<true/>\n")});
    }
};

const char* const kPlayer = "300000000000001";

TEST_F(SurvivalProgram, ASurvivalGameIsPlayedAgainstTheFriendsAndScored)
{
#ifdef BRICKGUARD_SANITIZED
    GTEST_SKIP() << "a whole survival game is left to the plain build";
#endif
    ScoreServerFake fake;
    fake.setTournament(20, 2 * 86400 + 3 * 3600 + 30 * 60);
    fake.setScore(20, "300000000000002", 900);
    fake.setScore(20, "300000000000003", 700);
    fake.setScore(20, "300000000000004", 300);
    const int32_t stars = 40;
    writeProfile(m_folders.documents(), {dailyPackToday(), {"shop_money", stars},
                                         {"tutorial_already_shown", 0x1ff}, {"new_packs_already_shown", 1}});
    fs::create_directories(m_folders.documents() + "/brickguard/game");
    ASSERT_TRUE(fake.writeConfig(m_folders.documents() + "/brickguard/game/survival_cfg.xml"));
    const BundleCopy bundle = bundleCopy();

    auto args = scriptedRunArgs("survival_game.script");
    args.insert(args.end(), {"--bundle", bundle.path(), "--wait-limit", "900"});
    Program program(args, m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    ASSERT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();

    EXPECT_TRUE(inOrder(log, {"cSurvivalSelector: the ranking shows 4 rows", "cGame: the survival game scored",
                              "(II) cGame: the survival-over dialog"}))
        << log;
    std::smatch scored;
    ASSERT_TRUE(std::regex_search(log, scored, std::regex("the survival game scored (-?[0-9]+), ([0-9]+) stars")));
    const int32_t score = std::atoi(scored[1].str().c_str());
    const int32_t earned = std::atoi(scored[2].str().c_str());

    // The time-limited report of the game: the week's map 2, to the end, past the templates.
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    std::smatch length;
    ASSERT_TRUE(std::regex_search(report, length, std::regex("[^\\n]*\"tournament_length\"[^\\n]*\"map_id\"[^\\n]*"))) << report;
    const std::string line = length.str();
    EXPECT_NE(line.find("\"map_id\":\"2\""), std::string::npos) << line;
    EXPECT_NE(line.find("\"reason\":\"finish\""), std::string::npos) << line;
    std::smatch waves;
    ASSERT_TRUE(std::regex_search(line, waves, std::regex("\"waves\":\"([0-9]+)\""))) << line;
    const int32_t wave = std::atoi(waves[1].str().c_str());
    // Map 2 has four template waves (0 to 3): the game went on into generated ones.
    EXPECT_GE(wave, 4);

    // The score reached the server under the player's id and is the one kept for sending.
    bool sent = false;
    for (const ScoreServerFake::Request& request : fake.requests(ScoreServerFake::Kind::UpdateScore))
        sent = sent || (request.field("user_id") == kPlayer && request.field("score") == std::to_string(score));
    EXPECT_TRUE(sent) << "no UpdateScore of " << score;
    EXPECT_EQ(fake.score(20, kPlayer), score);
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_EQ(stored.count("tournament_score_for_send"), 1u);
    EXPECT_EQ(stored.at("tournament_score_for_send"), std::to_string(score));
    // Triple stars for the first game of the day, one per wave reached.
    EXPECT_EQ(earned, 3 * wave);
    ASSERT_EQ(stored.count("shop_money"), 1u);
    EXPECT_EQ(stored.at("shop_money"), std::to_string(stars + earned));
    EXPECT_EQ(stored.count("last_time_played_tournament"), 1u);
}

} // namespace
