// The program paying free-star offers from the shop's free-star page
// (tests/scripts/free_stars.script): a mail to a friend, a video and the
// offer wall, each once, and a finished offer leaves the list.

#include "src/ProgramRun.h"

#include <gtest/gtest.h>

#include <string>

using namespace program_test;

namespace {

class FreeStarsProgram : public ProgramTest {
protected:
    // A copy of the built bundle with the network up, mail that is sent and
    // an offer wall that grants 25 points at the first visit.
    static BundleCopy bundleCopy()
    {
        return BundleCopy({
            BundleCopy::setValue("Result", "<string>cancelled</string>", "<string>sent</string>", "MailStandIn"),
            BundleCopy::setValue("Points", "<integer>0</integer>", "<integer>25</integer>", "TapjoyStandIn"),
            BundleCopy::replace("<key>MailStandIn</key>", "<key>NetworkStandIn</key><true/><key>MailStandIn</key>"),
        });
    }
};

} // namespace

TEST_F(FreeStarsProgram, AMailAVideoAndTheOfferWallEachPayOnce)
{
    const BundleCopy bundle = bundleCopy();
    writeProfileAfterFirstRun({});
    const int before = std::stoi(storedProfile(m_folders.documents()).at("shop_money"));
    auto args = scriptedRunArgs("free_stars.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/free.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(std::chrono::seconds(300)), 0) << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(inOrder(log, {"free_stars_rows.png", "--- TellAFriend ---", "Mail sent.", "(II) Stars added: 100",
                              "free_stars_told.png", "---Video Ads Played", "(II) Stars added: 5", "--- Tapjoy ---",
                              "(II) [Tapjoy] offer wall presented", "[TapjoyDelegate] Update points: 25",
                              "(II) Stars added: 25", "free_stars_end.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    EXPECT_EQ(occurrences(log, "(II) Stars added: 100\n"), 1) << log;
    EXPECT_EQ(occurrences(log, "(II) Stars added: 25\n"), 1);
    EXPECT_EQ(log.find("placeholder-offer-wall"), std::string::npos) << "the offer wall's keys are never logged";

    std::vector<uint8_t> rows, told;
    readShot("free_stars_rows.png", rows);
    readShot("free_stars_told.png", told);
    ASSERT_FALSE(HasFatalFailure());
    // The button faces of rows 2 and 3: tell-a-friend green, subscribe orange;
    // once told, the subscribe row takes row 2's place.
    const int green = 0x3caa46, orange = 0xeb7828;
    EXPECT_GT(countNear(rows, 1024, 830, 292, 890, 316, green, 40), 200);
    EXPECT_GT(countNear(rows, 1024, 830, 340, 890, 364, orange, 40), 200);
    EXPECT_LT(countNear(told, 1024, 830, 196, 890, 412, green, 30), 20);
    EXPECT_GT(countNear(told, 1024, 830, 292, 890, 316, orange, 40), 200);

    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(std::stoi(stored.at("shop_money")) - before, 100 + 5 + 25);
    EXPECT_EQ(stored.at("is_tellafriend"), "1");
    EXPECT_EQ(stored.at("tellafriend_stars"), "0") << "the page without the offer keeps nothing to pay";
    EXPECT_EQ(stored.at("watch_video_count"), "1");
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    for (const char* event : {"tap_tellafriend_in_getstars", "tap_play_video_ad_in_getstars", "tap_tapjoy_in_getstars"})
        EXPECT_GE(occurrences(report, std::string("\"event\":\"") + event + "\""), 1) << event << "\n" << report;
}
