// The Open Graph stories manager: the time-out gate and what each post sends.

#include "Engine/lib/FacebookDelegate/SocialFixture.h"

#include "DateTime.h"
#include "online/cFacebookStoriesManager.h"
#include "resource/cResourceManager.h"
#include "file/cFileManager.h"
#include "support/ManualWallClock.h"

#include <cstdlib>
#include <memory>

using namespace socialtest;
using Engine::cFacebookStoriesManager;

namespace {

// The two time-outs differ on purpose: 0 leaves achievements unlimited, while 24 is the number of
// hours between stories. The app_id carries its trailing colon, so a request path is the plain
// joining of "me/", the app_id and the action, as in "me/brickguard:earn".
const char* const kFile =
    "<facebook app_id=\"brickguard:\">"
    "<achievements timeout=\"0\"><achievement id=\"first_victory\" uri=\"http://localhost/a1\"/></achievements>"
    "<stories timeout=\"24\"><story type=\"earn\" uri=\"http://localhost/earn\" object_type=\"medal\" "
    "action_type=\"earn\"/></stories></facebook>";

// std::tm counts years from 1900 and months from 0, so packed(2014, 3, 7, 8) fills in 114, 2, 7
// and 8 before packing. The braces zero the seconds and the remaining fields.
uint32_t packed(int year, int month, int day, int hour, int minute = 0)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    return Engine::packDateTime(t);
}

class StoriesManager : public SocialFixture {
protected:
    StoriesManager()
    {
        // The hours in the cases are UTC. With the machine's own zone, its offset or a daylight
        // saving change could shift the computed ages. tzset() makes the C library take over the
        // new value.
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void load(const char* text)
    {
        // The order matters: the XML has to be on disk, and the file and resource managers built,
        // before the stories manager is given the path.
        folders.writeDocumentsFile("facebook/facebook.xml", text);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        stories = std::make_unique<cFacebookStoriesManager>("facebook/facebook.xml", g_facebook_component);
    }
    ~StoriesManager() override
    {
        // Goes in the reverse order of load(), so the stories manager is destroyed while the other
        // two still exist. In a test that never called load() the pointers are null and reset()
        // does nothing.
        stories.reset();
        resources.reset();
        files.reset();
    }
    // 2014-03-07 09:00 UTC.
    ManualWallClock clock;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<cFacebookStoriesManager> stories;
};

TEST_F(StoriesManager, TheGateCountsRealHoursSinceTheLastPost)
{
    load(kFile);
    // The ages are measured from the clock's 09:00 on 7 March. The limit is inclusive: 10:00 the
    // day before is 23 hours ago and refused, 09:00 is exactly 24 and allowed. A last post of 0
    // means never, and a time ahead of the clock does not block.
    const struct {
        const char* what;
        uint32_t last;
        bool allowed;
    } cases[] = {
        {"never", 0, true},
        {"an hour ago", packed(2014, 3, 7, 8), false},
        {"23 hours ago", packed(2014, 3, 6, 10), false},
        {"24 hours ago", packed(2014, 3, 6, 9), true},
        {"a week ago", packed(2014, 2, 28, 9), true},
        {"in the future", packed(2014, 3, 7, 11), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(stories->isPostAllowed(cFacebookStoriesManager::STORY, c.last), c.allowed) << c.what;
        EXPECT_TRUE(stories->isPostAllowed(cFacebookStoriesManager::ACHIEVEMENT, c.last)) << "no time-out";
    }
    // Two hours across midnight and across the new year are two hours.
    clock.advanceSeconds(-((31 + 28 + 6) * 86400.0) - 8 * 3600.0);   // 2014-01-01 01:00
    // The clock went back 31 + 28 + 6 = 65 days and 8 hours. Day, month and year all differ from
    // the last post here, yet only two hours have passed, so comparing the fields one by one would
    // give a wrong answer.
    EXPECT_FALSE(stories->isPostAllowed(cFacebookStoriesManager::STORY, packed(2013, 12, 31, 23)));
    clock.advanceSeconds(31 * 86400.0);                                 // 2014-02-01 01:00
    EXPECT_FALSE(stories->isPostAllowed(cFacebookStoriesManager::STORY, packed(2014, 1, 31, 23)));
    // post() applies the same gate itself and returns false when it refuses.
    EXPECT_FALSE(stories->post(cFacebookStoriesManager::STORY, packed(2014, 1, 31, 23), {{"type", "earn"}}));
}

TEST_F(StoriesManager, PostsGoToTheirPathsWithTheirParameters)
{
    start("<key>Session</key><string>cached</string>");
    drain();
    load(kFile);
    // Starting the session may send requests of its own, so only those after this count are
    // compared.
    const size_t before = requests().size();
    EXPECT_TRUE(stories->post(cFacebookStoriesManager::STORY, 0, {{"type", "earn"}, {"level", "4"}}));
    // No story "fly" is in the file. It is still posted, with an empty action, object type and
    // URL, which gives the path "me/brickguard:" and the parameters {"":""}.
    EXPECT_TRUE(stories->post(cFacebookStoriesManager::STORY, 0, {{"type", "fly"}}));
    EXPECT_TRUE(stories->post(cFacebookStoriesManager::ACHIEVEMENT, 0, {{"id", "first_victory"}}));
    // True does not mean that something was sent: the unknown achievement and type 5 are both
    // accepted without a request, so five posts make three requests.
    EXPECT_TRUE(stories->post(cFacebookStoriesManager::ACHIEVEMENT, 0, {{"id", "unknown"}}));
    EXPECT_TRUE(stories->post(5, 0, {}));
    drain();
    // Copied once, so that both iterators below come from the same vector.
    const std::vector<std::string> all = requests();
    const std::vector<std::string> sent(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(sent, (std::vector<std::string>{"POST me/brickguard:earn", "POST me/brickguard:",
                                              "POST me/achievements"}));
    const std::string text = logText();
    // "type" only selects the story and is not sent. "level" is passed on, and the object type
    // "medal" becomes the key that holds the object's URL.
    EXPECT_NE(text.find("{\"level\":\"4\",\"medal\":\"http://localhost/earn\"}"), std::string::npos) << text;
    EXPECT_NE(text.find("\"path\":\"me/brickguard:\",\"parameters\":{\"\":\"\"}"), std::string::npos);
    EXPECT_NE(text.find("{\"achievement\":\"http://localhost/a1\"}"), std::string::npos);
    EXPECT_TRUE(log.contains("Unimplemented posting for type 5"));
    EXPECT_TRUE(log.contains("post story completed successfully"));
    EXPECT_EQ(stories->getStoryParams("earn").objectType, "medal");
    EXPECT_EQ(stories->getStoryParams(cFacebookStoriesManager::LIKE).objectUrl, "");
}

// The story has a time-out of 24 and the last post is one hour old, which would be refused if the
// stories section counted. Without an achievements section only the app_id is taken over.
TEST_F(StoriesManager, AFileWithoutAchievementsHasNoStoriesAndNoLimits)
{
    load("<facebook app_id=\"x:\"><stories timeout=\"24\"><story type=\"earn\" uri=\"u\" object_type=\"o\" "
         "action_type=\"earn\"/></stories></facebook>");
    EXPECT_EQ(stories->nameSpace(), "x:");
    EXPECT_EQ(stories->getStoryParams("earn").objectUrl, "");
    EXPECT_TRUE(stories->isPostAllowed(cFacebookStoriesManager::STORY, packed(2014, 3, 7, 8)));
    // The cast selects the constructor that takes an XML node. With a null node the manager can
    // still be asked and answers with empty strings.
    const cFacebookStoriesManager none(static_cast<const Engine::iXML*>(nullptr), nullptr);
    EXPECT_EQ(none.getAchievementUrl("first_victory"), "");
}

} // namespace
