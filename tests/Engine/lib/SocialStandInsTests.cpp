// The tweet sheet stand-in: nothing is posted, the completion says so later
// on the main-thread queue, and the tweet is the message with the hash tag
// and the given or default link.

#include "TwitterDelegate.h"

#include "Platform.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class SocialStandIns : public ::testing::Test {
protected:
    SocialStandIns() { Platform::clearMainThreadTasks(); }
    ~SocialStandIns() override
    {
        setTweetDefaults("", "");
        Platform::clearMainThreadTasks();
    }
    LogCapture log;
    std::vector<bool> results;
};

TEST_F(SocialStandIns, ATweetCarriesTheHashTagAndTheDefaultLinkUnlessGivenOne)
{
    const struct {
        const char* tag;
        const char* message;
        const char* url;
        const char* logged;
    } cases[] = {
        {"#bg", "Won!", nullptr, "tweet \"Won! #bg\" http://localhost/default"},
        {"#bg", "Won!", "http://localhost/own", "tweet \"Won! #bg\" http://localhost/own"},
        {"", "Won!", nullptr, "tweet \"Won!\" http://localhost/default"},
        {"#bg", "", nullptr, "tweet \"#bg\" http://localhost/default"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        log.clear();
        results.clear();
        setTweetDefaults("http://localhost/default", c.tag);
        tweetMessageWithUrl(c.message, c.url, [this](bool posted) { results.push_back(posted); });
        Platform::runMainThreadTasks();
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_EQ(results, std::vector<bool>{false});
    }
}

} // namespace
