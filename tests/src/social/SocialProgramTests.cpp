// A won mission shared through the whole program, over a bundle whose
// Facebook stand-in keeps a session and whose feed dialog posts
// (tests/scripts/social_won.script): the refresh reads at start and when
// the application becomes active again, the app request deleted once, the
// feed and the day's story; a second run posts the feed but no story.

#include "src/ProgramRun.h"

#include "DateTime.h"

#include <cstdlib>
#include <cstring>

namespace {

using namespace program_test;

class SocialProgram : public ProgramTest {
protected:
    // The built bundle with the stand-in's choices of this run.
    static BundleCopy bundleCopy()
    {
        return BundleCopy({
            BundleCopy::setValue("Session", "<string>none</string>", "<string>cached</string>"),
            BundleCopy::setValue("ShareDialog", "<string>cancelled</string>", "<string>unavailable</string>"),
            BundleCopy::setValue("FeedDialog", "<string>closed</string>", "<string>posted</string>"),
            BundleCopy::addKeys("\t<key>NetworkStandIn</key>\n\t<true/>\n"),
        });
    }
    std::string run(const std::string& bundle, const char* name)
    {
        auto args = scriptedRunArgs("social_won.script");
        args.insert(args.end(), {"--bundle", bundle});
        Program program(args, m_folders.root() + "/" + name + ".log");
        EXPECT_TRUE(program.started());
        EXPECT_EQ(program.wait(std::chrono::seconds(200)), 0) << program.log();
        return program.log();
    }
};

TEST_F(SocialProgram, AWonMissionIsSharedAndItsStoryGoesOutOnceADay)
{
    writeProfile(m_folders.documents(), {dailyPackToday(),
                                         {"shop_money", 100},
                                         {"tutorial_already_shown", (1 << 5) | (1 << 6)}});
    writeOneWaveMission();
    ASSERT_FALSE(HasFatalFailure());
    const BundleCopy bundle = bundleCopy();
    ASSERT_FALSE(HasFatalFailure());
    const std::string socialLog = m_folders.documents() + "/outbox/social.log";

    const std::string log = run(bundle.path(), "first");
    const std::string sent = readWholeFile(socialLog);
    // At start, when active again, and once more by the tournament manager,
    // which is made after the cached login was announced.
    EXPECT_EQ(occurrences(sent, "\"method\":\"GET\",\"path\":\"me?fields=id,name,email,picture\"") +
                  occurrences(sent, "\"method\":\"GET\",\"path\":\"300000000000001?fields=id,name,email,picture\""),
              3)
        << sent;
    EXPECT_EQ(occurrences(sent, "\"path\":\"200000000000002?fields=id,name,link,likes,picture\""), 2);
    EXPECT_EQ(occurrences(sent, "/likes/200000000000002\""), 2);
    EXPECT_EQ(occurrences(sent, "/apprequests\""), 2);
    EXPECT_EQ(occurrences(sent, "\"method\":\"DELETE\",\"path\":\"400000000000001_300000000000001\""), 1);
    EXPECT_EQ(occurrences(sent, "\"method\":\"DIALOG\",\"path\":\"feed\",\"parameters\":{\"caption\":\"Brick Guard\""), 1) << sent << log;
    EXPECT_EQ(occurrences(sent, "\"method\":\"POST\",\"path\":\"me/brickguard:earn\""), 1);
    EXPECT_TRUE(inOrder(sent, {"\"path\":\"feed\"", "\"path\":\"me/brickguard:earn\""})) << sent;
    EXPECT_TRUE(inOrder(log, {"[FacebookDelegate] applicationDidBecomeActive", "post story completed successfully"}))
        << log;
    EXPECT_NE(readWholeFile(m_folders.documents() + "/report.log").find("\"event\":\"post_story\""),
              std::string::npos);
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_EQ(stored.count("last_story_post_time"), 1u);
    const std::tm posted = Engine::unpackDateTime(static_cast<uint32_t>(std::atoll(stored.at("last_story_post_time").c_str())));
    const std::tm today = Platform::getLocalWallTime();
    EXPECT_EQ(posted.tm_year, today.tm_year);
    EXPECT_EQ(posted.tm_mon, today.tm_mon);
    EXPECT_EQ(posted.tm_mday, today.tm_mday);

    fs::remove(socialLog);
    run(bundle.path(), "second");
    const std::string again = readWholeFile(socialLog);
    EXPECT_EQ(occurrences(again, "\"path\":\"feed\""), 1) << again;
    EXPECT_EQ(occurrences(again, "brickguard:earn"), 0) << "one story a day";
    EXPECT_EQ(occurrences(again, "\"method\":\"DELETE\""), 0) << "the request was deleted in the first run";
}

} // namespace
