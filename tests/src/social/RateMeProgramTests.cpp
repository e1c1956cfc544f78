// The rate-me dialog through the whole program (tests/scripts/rateme.script):
// a one-wave mission won three times with every life asks for a rating with
// the second gold; "yes" opens the store page and pays 200 stars once; the
// third gold asks nothing.

#include "src/ProgramRun.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace program_test;

// The dialog's panel and its green "yes" button (tools/uiart).
const int kPanel = 0xecdeba;
const int kYes = 0x3ca14b;

class RateMeProgram : public ProgramTest {
protected:
    static constexpr int32_t kStarsBefore = 100;

};

TEST_F(RateMeProgram, TheSecondGoldAsksYesPaysOnceAndTheThirdAsksNothing)
{
    writeProfile(m_folders.documents(), {dailyPackToday(),
                                         {"shop_money", kStarsBefore},
                                         {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    writeOneWaveMission();
    ASSERT_FALSE(HasFatalFailure());
    Program program(scriptedRunArgs("rateme.script"), m_folders.root() + "/run.log");
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.wait(), 0) << program.log();
    const std::string log = program.log();
    const std::string won = "(II) cGame: the hero-tower collection after a win\n";
    EXPECT_EQ(occurrences(log, won), 3) << log;
    EXPECT_TRUE(inOrder(log, {won, won, "rateme_dialog.png", "(II) openURL: https://store.brickguard.example/brick-guard",
                              "(II) Stars added: 200", "rateme_rated.png", won, "rateme_third.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "(II) openURL: https://"), 1);

    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    EXPECT_EQ(occurrences(report, "\"event\":\"show_rateapp\""), 1) << report;
    EXPECT_EQ(occurrences(report, "\"event\":\"tap_yes_in_rateapp\""), 1) << report;

    // The saved stars: the mission's medal stars, the credits and the 200 once.
    int credited = 0;
    const std::string credit = "(II) Stars added: ";
    for (size_t at = log.find(credit); at != std::string::npos; at = log.find(credit, at + 1))
        credited += std::atoi(log.c_str() + at + credit.size());
    EXPECT_EQ(occurrences(log, credit + "200"), 1);
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_EQ(stored.count("shop_money"), 1u);
    ASSERT_EQ(stored.count("world_100_mission_0_stars"), 1u);
    const int medalStars = std::atoi(stored.at("world_100_mission_0_stars").c_str());
    EXPECT_EQ(std::atoi(stored.at("shop_money").c_str()), kStarsBefore + medalStars + credited);
    EXPECT_GE(credited, 200);
    EXPECT_EQ(stored.count("remindme_never_show") ? stored.at("remindme_never_show") : "", "1");

    std::vector<uint8_t> asked, rated, third;
    readShot("rateme_dialog.png", asked);
    readShot("rateme_rated.png", rated);
    readShot("rateme_third.png", third);
    ASSERT_FALSE(HasFatalFailure());
    // The 440 x 300 dialog centred at (292, 234); its yes button at (70, 186).
    EXPECT_GT(countNear(asked, 1024, 300, 240, 720, 300, kPanel, 12), 10000);
    EXPECT_GT(countNear(asked, 1024, 362 + 4, 420 + 4, 362 + 116, 420 + 14, kYes, 24), 200);
    for (const auto* shot : {&rated, &third})
        EXPECT_LT(countNear(*shot, 1024, 300, 240, 720, 300, kPanel, 12), 500);
}

} // namespace
