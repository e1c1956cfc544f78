// The options' social buttons through the whole program
// (tests/scripts/options_social.script), over a bundle whose tweet sheet
// has an account that sends, whose tweet count comes from a local server
// and whose social stand-in logs in and likes the page when it is opened:
// the count on the short-message button, the social button from "Login"
// over logged in to liked with the page's likes, the tweet in the outbox,
// and no reward paid by the options.

#include "src/ProgramRun.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using namespace program_test;

// The plates' probes on the ipad: the 600 x 500 options at (212, 134).
constexpr int kFacebook[2] = {212 + 190, 134 + 290};
constexpr int kTwitter[2] = {212 + 378, 134 + 290};

bool grey(int p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return std::abs(r - b) < 30 && std::abs(g - b) < 30 && b > 60;
}
bool blue(int p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return b > r + 50 && b > g + 20;
}
bool green(int p)
{
    const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
    return g > r + 40 && g > b + 40;
}

class OptionsSocialProgram : public ProgramTest {
protected:
    static BundleCopy bundleCopy(const std::string& countUrl)
    {
        return BundleCopy({
            BundleCopy::setValue("Outcome", "<string>cancelled</string>", "<string>sent</string>"),
            BundleCopy::setValue("Likes", "<integer>1250</integer>", "<integer>1234</integer>"),
            // No friend's gift: its message box would cover the buttons.
            BundleCopy::replace(R"(<key>AppRequests</key>[\s\S]*?</array>)", "<key>AppRequests</key>\n\t\t<array/>"),
            BundleCopy::addKeys("\t<key>NetworkStandIn</key>\n\t<true/>\n\t<key>TweetCountURL</key>\n\t<string>" +
                                countUrl + "</string>\n"),
        });
    }
    // Near-white caption pixels in a box.
    static int white(const std::vector<uint8_t>& rgba, int x0, int y0, int x1, int y1)
    {
        return countNear(rgba, 1024, x0, y0, x1, y1, 0xffffff, 40);
    }
};

TEST_F(OptionsSocialProgram, TheCountTheLoginTheLikeAndTheTweet)
{
    LocalHttpServer counts;
    counts.setDefaultResponse(LocalHttpServer::Response::ok(R"({"count": 42})"));
    const BundleCopy bundle = bundleCopy(counts.url(""));
    ASSERT_FALSE(HasFatalFailure());
    dailyPackCollected();
    auto args = scriptedRunArgs("options_social.script");
    args.insert(args.end(), {"--bundle", bundle.path()});
    Program run(args, m_folders.root() + "/options.log");
    ASSERT_TRUE(run.started());
    ASSERT_EQ(run.wait(std::chrono::seconds(120)), 0) << run.log();
    const std::string log = run.log();
    EXPECT_TRUE(inOrder(log, {"[TwitterDelegate] Update count: 42", "options_social_start.png",
                              "options_social_login.png", "[FacebookDelegate] applicationDidBecomeActive",
                              "options_social_liked.png", "options_social_tweeted.png"}))
        << log;
    EXPECT_EQ(log.find("(EE)"), std::string::npos) << log;
    ASSERT_EQ(counts.requestCount(), 1u);
    EXPECT_EQ(counts.requests()[0].target, "/1/urls/count.json?url=https%3A%2F%2Fbrickguard.example%2F");

    std::vector<uint8_t> start, login, liked, tweeted;
    readShot("options_social_start.png", start);
    readShot("options_social_login.png", login);
    readShot("options_social_liked.png", liked);
    readShot("options_social_tweeted.png", tweeted);
    ASSERT_FALSE(HasFatalFailure());
    const auto at = [](const std::vector<uint8_t>& shot, const int (&p)[2]) { return pixelAt(shot, 1024, p[0], p[1]); };
    EXPECT_TRUE(blue(at(start, kTwitter))) << std::hex << at(start, kTwitter);
    EXPECT_TRUE(grey(at(start, kFacebook))) << std::hex << at(start, kFacebook);
    EXPECT_TRUE(blue(at(login, kFacebook))) << std::hex << at(login, kFacebook);
    EXPECT_TRUE(green(at(liked, kFacebook))) << std::hex << at(liked, kFacebook);
    EXPECT_TRUE(blue(at(tweeted, kTwitter))) << std::hex << at(tweeted, kTwitter);
    // The count right on the short-message plate; "Login" on the social
    // plate, no caption once logged in before the likes came, the likes once liked.
    const int twitterCount[4] = {212 + 212 + 120, 134 + 280 + 8, 212 + 212 + 176, 134 + 280 + 44};
    EXPECT_GT(white(start, twitterCount[0], twitterCount[1], twitterCount[2], twitterCount[3]), 10);
    const int facebookCaption[4] = {212 + 24 + 60, 134 + 280 + 8, 212 + 24 + 150, 134 + 280 + 44};
    const auto facebookText = [&](const std::vector<uint8_t>& shot) {
        return white(shot, facebookCaption[0], facebookCaption[1], facebookCaption[2], facebookCaption[3]);
    };
    EXPECT_GT(facebookText(start), 10) << "Login";
    EXPECT_GT(facebookText(liked), 10) << "the likes";

    // The tweet: the translated body, the hash tag and the button's link.
    const std::string tweet = readWholeFile(m_folders.documents() + "/outbox/tweet-1.txt");
    EXPECT_EQ(tweet, "I hold the wall in Brick Guard. Come and build with me! #brickguard\nhttps://brickguard.example/\n");
    const std::string report = readWholeFile(m_folders.documents() + "/report.log");
    for (const char* event :
         {"tap_facebook_login_in_options", "tap_facebook_like_in_options", "tap_twitter_post_in_options"})
        EXPECT_GE(occurrences(report, std::string("\"event\":\"") + event + "\""), 1) << event << report;
    EXPECT_TRUE(inOrder(report, {"\"event\":\"tap_facebook_login_in_options\"", "\"event\":\"tap_facebook_like_in_options\"",
                                 "\"event\":\"tap_twitter_post_in_options\""}))
        << report;
    const auto stored = storedProfile(m_folders.documents());
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.count("is_twitted") ? stored.at("is_twitted") : "0", "0") << "the options pay no reward";
}

} // namespace
