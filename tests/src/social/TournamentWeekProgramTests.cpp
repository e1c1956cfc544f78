// A week of the friends tournament through the whole program
// (tests/scripts/tournament_week.script) against a score-server fake in this
// process: tournament 20 follows the stored 19, so last week's second place
// is paid; two new playing friends, a gift, both shares of the award, and
// a friend raised above the player by the server, whose notice is ticked
// off for good.

#include "src/ProgramRun.h"

#include "support/ScoreServerFake.h"

#include <atomic>
#include <cstring>
#include <thread>

namespace {

using namespace program_test;
using Kind = ScoreServerFake::Kind;

const char* const kPlayer = "300000000000001";
const char* const kF1 = "300000000000002";
const char* const kF2 = "300000000000003";
const char* const kF3 = "300000000000004";

class TournamentWeekProgram : public ProgramTest {
protected:
    // The built bundle with a cached Facebook session, no share dialog but a
    // posting feed dialog,
    // a sending tweet sheet and the network up.
    static BundleCopy bundleCopy()
    {
        return BundleCopy({
            BundleCopy::setValue("Session", "<string>none</string>", "<string>cached</string>", "SocialStandIn"),
            BundleCopy::setValue("ShareDialog", "<string>cancelled</string>", "<string>unavailable</string>",
                                 "SocialStandIn"),
            BundleCopy::setValue("FeedDialog", "<string>closed</string>", "<string>posted</string>", "SocialStandIn"),
            BundleCopy::setValue("Outcome", "<string>cancelled</string>", "<string>sent</string>", "TweetStandIn"),
            BundleCopy::addKeys("\t<key>NetworkStandIn</key>\n\t<true/>\n"),
        });
    }
};

TEST_F(TournamentWeekProgram, TheWeeksNewsComesOneDialogAtATimeAndIsPaid)
{
#ifdef BRICKGUARD_SANITIZED
    constexpr auto kLimit = std::chrono::seconds(600);
#else
    constexpr auto kLimit = std::chrono::seconds(240);
#endif
    ScoreServerFake fake;
    fake.setTournament(20, 3 * 24 * 3600);
    fake.setScore(19, kF1, 900);
    fake.setScore(19, kPlayer, 700);
    fake.setScore(19, kF2, 500);
    fake.setScore(20, kPlayer, 300);
    fake.setScore(20, kF2, 200);
    ASSERT_TRUE(fake.writeConfig(m_folders.documents() + "/brickguard/game/survival_cfg.xml"));
    writeProfile(m_folders.documents(), {dailyPackToday(),
                                         {"last_tournament_period_number", 19},
                                         {"facebook_friends_count", 1},
                                         {"shop_money", 50}});
    const BundleCopy bundle = bundleCopy();
    ASSERT_FALSE(HasFatalFailure());

    // Once last week's scores were asked for, the third scores request of
    // this week after it sees F2 at 400: the one before has set the
    // player's first place again.
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        while (!stop) {
            const auto asked = fake.requests(Kind::UsersScore);
            for (size_t i = 0; i < asked.size(); ++i)
                if (asked[i].field("tournament_shift") == "1") {
                    fake.changeScoreFrom(i + 1 + 3, 20, kF2, 400);
                    return;
                }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    auto args = scriptedRunArgs("tournament_week.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    int code = -1;
    std::string log;
    {
        Program program(args, m_folders.root() + "/week.log");
        ASSERT_TRUE(program.started());
        code = program.wait(kLimit);
        log = program.log();
    }
    stop = true;
    watcher.join();
    ASSERT_EQ(code, 0) << log;

    EXPECT_TRUE(inOrder(log, {"tournament notification: kind 4", "tournament notification: kind 5",
                              "tournament notification: kind 1", "tournament win: share 0 paid",
                              "tournament win: share 1 paid", "tournament notification: kind 3"}))
        << log;

    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    // One line of the report with the event and the parameter.
    const auto reported = [&report](const std::string& event, const std::string& parameter) {
        const std::string name = "\"event\":\"" + event + "\"";
        for (size_t at = report.find(name); at != std::string::npos; at = report.find(name, at + 1)) {
            const size_t begin = report.rfind('\n', at) == std::string::npos ? 0 : report.rfind('\n', at);
            const std::string line = report.substr(begin, report.find('\n', at) - begin);
            if (line.find(parameter) != std::string::npos)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(reported("tournament_friends_delta", R"("delta":"2")")) << report;
    EXPECT_TRUE(reported("tournament_place", R"("place":"2")"));
    EXPECT_TRUE(reported("post_story", R"("type":"earn")"));

    bool previousWeek = false;
    for (const auto& request : fake.requests(Kind::UsersScore))
        if (request.field("tournament_shift") == "1")
            previousWeek = previousWeek ||
                           request.userIds() == std::vector<std::string>{kPlayer, kF1, kF2, kF3};
    EXPECT_TRUE(previousWeek) << "last week's scores of the player and the three friends";

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.at("shop_money"), std::to_string(50 + 20 + 5 + 50 + 24));
    EXPECT_EQ(stored.at("last_tournament_period_number"), "20");
    EXPECT_EQ(stored.at("facebook_friends_count"), "3");
    EXPECT_EQ(stored.at("ignore_overtake"), "1");

    // The win dialog's silver icon, and both share buttons greyed after.
    std::vector<uint8_t> win, award;
    readShot("tournament_week_win.png", win);
    readShot("tournament_week_award.png", award);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_GT(countNear(win, 1024, 480, 260, 544, 320, 0xb0b8c4, 24), 200) << "the second place's medal";
    EXPECT_EQ(countNear(win, 1024, 480, 260, 544, 320, 0xf6c41e, 24), 0) << "not the first place's";
    const int shareBlue = countNear(win, 1024, 332, 492, 380, 540, 0x3b5998, 60);
    EXPECT_LT(countNear(award, 1024, 332, 492, 380, 540, 0x3b5998, 60), shareBlue) << "the post button greyed";
}

} // namespace
