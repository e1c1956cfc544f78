// Tweets over the local sheet, the Twitter keys of config.plist and the
// tweet count from a local HTTP server.

#include "TwitterDelegate.h"

#include "Engine/lib/FacebookDelegate/SocialFixture.h"
#include "Engine/net/NetFixture.h"
#include "Platform.h"
#include "support/LocalHttpServer.h"
#include "support/LogCapture.h"
#include "support/PresetDevice.h"
#include "support/TempFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The complete set of keys. The search URL holds an escaped ampersand and a blank on purpose, to
// test decoding and percent encoding, and the secret is a text that can be searched for in the
// log. Tests cut single keys out of this string, so each key must stay directly before its value.
const std::string kKeys = "<key>TwitterAppKey</key><string>app-key</string>"
                          "<key>TwitterAppSecret</key><string>very-secret-value</string>"
                          "<key>TweetUrl</key><string>http://localhost/game</string>"
                          "<key>TweetSearchUrl</key><string>http://localhost/search?a=1&amp;b=2 c</string>"
                          "<key>TwitterHashTag</key><string>#bg</string>";

// Builds the configuration of the local sheet: whether an account exists and how the sheet ends.
// Without an outcome the entry is left out, and a tweet then reports 0.
std::string standIn(bool account, const char* outcome = nullptr)
{
    std::string out = std::string("<key>TweetStandIn</key><dict><key>Account</key>") +
                      (account ? "<true/>" : "<false/>");
    if (outcome)
        out += std::string("<key>Outcome</key><string>") + outcome + "</string>";
    return out + "</dict>";
}

// Gives each test its own folders, a network that can be switched off and a captured log. The
// Twitter state is global, so the destructor has to reset it.
class TweetSharing : public ::testing::Test {
protected:
    TweetSharing()
    {
        nettest::isolate();
        engine.m_offlineSignal.attach(&engine, &socialtest::NetworkSwitch::onOffline);
    }
    ~TweetSharing() override
    {
        // Resets the global login flag, then drops queued main-thread tasks, so that no sheet
        // completion with references to a finished test's variables runs in a later test.
        releaseTwitter();
        Platform::clearMainThreadTasks();
    }
    // Replaces the whole config.plist and reloads it, but does not call initTwitter(). Tests use
    // this to change the account while the login flag keeps its old value.
    void configure(const std::string& body)
    {
        folders.writeBundlePlist("config", body);
        Platform::reloadBundlePropertyLists();
    }
    // Starts with the full keys and the stand-in (no count service).
    void start(bool account, const char* outcome = nullptr)
    {
        configure(kKeys + standIn(account, outcome));
        initTwitter();
    }
    // Reads tweet-1.txt, tweet-2.txt and so on up to the first missing number, so the texts come
    // back in numbered order. Without any tweet the result is empty.
    std::vector<std::string> outbox() const
    {
        std::vector<std::string> out;
        for (int n = 1;; ++n) {
            const fs::path file = fs::path(folders.documents()) / "outbox" / ("tweet-" + std::to_string(n) + ".txt");
            if (!fs::exists(file))
                return out;
            out.push_back(readWholeFile(file.string()));
        }
    }

    TempFolders folders;
    socialtest::NetworkSwitch engine;
    LogCapture log;
};

TEST_F(TweetSharing, InitStopsAtTheFirstMissingKeyAndNeverLogsTheSecret)
{
    // Cuts one key with its value out of the full set, from its opening tag through the next
    // closing string tag; 9 is the length of that closing tag. A name not found in kKeys makes
    // erase() throw.
    const auto without = [](const std::string& key) {
        std::string body = kKeys;
        const size_t at = body.find("<key>" + key + "</key>");
        const size_t end = body.find("</string>", at) + 9;
        return body.erase(at, end - at);
    };
    // Only the search URL may be missing without stopping the start: its error is logged, yet the
    // login still happens. Each other missing key leaves the flag at 0.
    const struct {
        const char* name;
        std::string config;   // empty: no config.plist at all
        const char* line;     // the error line, null for none
        int loggedIn;
    } cases[] = {
        {"no file", "", "[TwitterDelegate] Error. Can't find config.plist", 0},
        {"key", without("TwitterAppKey"), "[TwitterDelegate] Error. Can't TwitterAppKey key in  config.plist", 0},
        {"secret", without("TwitterAppSecret"), "[TwitterDelegate] Error. Can't TwitterAppSecret key in  config.plist",
         0},
        {"url", without("TweetUrl"), "[TwitterDelegate] Error. Can't TweetUrl key in  config.plist", 0},
        {"search", without("TweetSearchUrl"), "[TwitterDelegate] Error. Can't TweetSearchUrl key in  config.plist", 1},
        {"tag", without("TwitterHashTag"), "[TwitterDelegate] Error. Can't TwitterHashTag key in  config.plist", 0},
        {"all", kKeys, nullptr, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        if (c.config.empty())
            fs::remove(fs::path(folders.bundle()) / "config.plist");
        else
            folders.writeBundlePlist("config", c.config + standIn(true));
        Platform::reloadBundlePropertyLists();
        initTwitter();
        // Exactly one error line shows that the start ends at the first missing key and does not
        // go on to report others.
        EXPECT_EQ(log.count("[TwitterDelegate] Error."), c.line ? 1 : 0) << log.text();
        if (c.line) {
            EXPECT_TRUE(log.contains(c.line)) << log.text();
        }
        // Each written configuration has an account, so a 0 here comes from the missing key. The
        // tag case follows a case that ended with 1, so the start must also clear an old flag.
        EXPECT_EQ(isTwitterLoggedIn(), c.loggedIn);
        EXPECT_FALSE(log.contains("very-secret-value"));
        // A start that succeeds goes on to the tweet count and may mention its missing service, so
        // the check below applies only to the starts stopped by a missing key.
        if (c.config.empty() || c.loggedIn)
            continue;
        // Stopped before the count: nothing was asked, not even the "no service" line.
        EXPECT_FALSE(log.contains("TweetCountURL")) << log.text();
    }
    releaseTwitter();
    EXPECT_EQ(isTwitterLoggedIn(), 0);
}

TEST_F(TweetSharing, TheSheetGetsMessageBlankTagAndTheLinkAndEndsAsConfigured)
{
    // A null tag or URL falls back to the configured one. A null or empty message still leaves the
    // blank before the tag, hence the leading space. The text is written to the outbox for a
    // cancelled sheet as well; only the result tells the outcomes apart.
    const struct {
        const char* message;
        const char* tag;
        const char* url;
        const char* outcome;
        std::string written;
        int result;
    } cases[] = {
        {"Won!", nullptr, nullptr, "sent", "Won! #bg\nhttp://localhost/game\n", 1},
        {"Won!", "#own", "http://localhost/own", nullptr, "Won! #own\nhttp://localhost/own\n", 0},
        {"", nullptr, nullptr, "cancelled", " #bg\nhttp://localhost/game\n", 0},
        {nullptr, nullptr, "http://localhost/x", "sent", " #bg\nhttp://localhost/x\n", 1},
    };
    // Grows with the cases, because the outbox is not emptied when the delegate is started again.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        start(true, c.outcome);
        std::vector<int> results;
        tweet(c.message, c.tag, c.url, [&results](int sent) { results.push_back(sent); });
        EXPECT_TRUE(results.empty()) << "the sheet completes later";
        // The sheet's completion waits in the main-thread queue. It must run before this pass
        // ends, since the callback refers to the local results.
        Platform::runMainThreadTasks();
        EXPECT_EQ(results, std::vector<int>{c.result});
        expected.push_back(c.written);
        EXPECT_EQ(outbox(), expected);
    }
    // The short forms take the defaults.
    tweetMessage("Hi", nullptr);
    tweetMessageWithUrl("Yo", nullptr, nullptr);
    tweetMessageWithUrl("Yo", "http://localhost/btn", nullptr);
    // Three sheets are queued by now, and one run completes them all in the order of the calls.
    // The outcome is still "sent" from the last case, and a null callback is accepted.
    Platform::runMainThreadTasks();
    expected.insert(expected.end(), {"Hi #bg\nhttp://localhost/game\n", "Yo #bg\nhttp://localhost/game\n",
                                     "Yo #bg\nhttp://localhost/btn\n"});
    EXPECT_EQ(outbox(), expected);
}

TEST_F(TweetSharing, TheFirstTweetAfterAnAccountAppearsOnlySetsTheFlag)
{
    start(false, "sent");
    EXPECT_EQ(isTwitterLoggedIn(), 0);
    int calls = 0;
    // The callback belongs to a successful login only: without an account it is not called, and
    // the failure is just logged.
    loginTwitter([&calls] { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(log.count("No Twitter account"), 1) << log.text();
    // A tweet without a login tries to log in first, which explains the second log line, and then
    // gives up without calling its callback.
    tweetMessage("a", [&calls](int) { ++calls; });
    EXPECT_EQ(log.count("No Twitter account"), 2) << log.text();
    EXPECT_EQ(isTwitterLoggedIn(), 0);

    configure(kKeys + standIn(true, "sent"));   // the player added an account
    // The flag is still 0 at this point, so this call is spent on the login. The text "b" is not
    // kept for later and its callback is not called.
    tweetMessage("b", [&calls](int) { ++calls; });
    Platform::runMainThreadTasks();
    EXPECT_EQ(isTwitterLoggedIn(), 1);
    EXPECT_TRUE(outbox().empty()) << "nothing shown on that call";
    tweetMessage("c", [&calls](int) { ++calls; });
    Platform::runMainThreadTasks();
    EXPECT_EQ(outbox(), std::vector<std::string>{"c #bg\nhttp://localhost/game\n"});
    // The single call comes from "c", the first tweet that reached the sheet.
    EXPECT_EQ(calls, 1);

    // The account went away: the flag stays, no sheet.
    configure(kKeys + standIn(false, "sent"));
    tweetMessage("d", nullptr);
    // The account is looked up again for each tweet, so a flag of 1 alone does not open a sheet.
    EXPECT_EQ(isTwitterLoggedIn(), 1);
    EXPECT_EQ(outbox().size(), 1u);

    configure(kKeys + standIn(true));
    releaseTwitter();
    loginTwitter([&calls] { ++calls; });
    // This time the login succeeds and calls back at once, without a run of the main-thread tasks.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(isTwitterLoggedIn(), 1);
}

TEST_F(TweetSharing, WithoutNetworkATweetRaisesTheSignalOnceAndKeepsTheFlag)
{
    for (bool account : {false, true}) {
        SCOPED_TRACE(account);
        start(account, "sent");
        engine.up = false;
        // Reset in each pass, so that the signal is counted for this tweet alone.
        engine.offline = 0;
        int calls = 0;
        tweetMessage("x", [&calls](int) { ++calls; });
        Platform::runMainThreadTasks();
        EXPECT_EQ(engine.offline, 1);
        EXPECT_EQ(isTwitterLoggedIn(), account ? 1 : 0);
        // The network is checked before the account: even in the pass without an account, only the
        // offline signal is raised and no login is tried.
        EXPECT_FALSE(log.contains("No Twitter account"));
        EXPECT_TRUE(outbox().empty());
        EXPECT_EQ(calls, 0);
        engine.up = true;
    }
}

TEST_F(TweetSharing, TheCountTakesOnlyA32BitIntegerFromTheService)
{
    // Provides a device whose system version is high enough for the count to be asked at all.
    const PresetDevice device("iphone5");
    LocalHttpServer server;
    const std::string service = "<key>TweetCountURL</key><string>" + server.url("") + "</string>";
    // The order matters: the second case sets the count to 7, and each later answer must leave it
    // there, even though the delegate is started anew each time. 4000000000 and 4e10 are above the
    // 32-bit limit of 2147483647, and "12" is text, not a number.
    const struct {
        const char* name;
        LocalHttpServer::Response answer;
        const char* line;   // null: nothing logged for the answer
        int32_t count;
    } cases[] = {
        {"42", LocalHttpServer::Response::ok("{\"count\": 42}"), "[TwitterDelegate] Update count: 42", 42},
        {"7", LocalHttpServer::Response::ok("{\"count\":7,\"url\":\"x\"}"), "[TwitterDelegate] Update count: 7", 7},
        {"error", LocalHttpServer::Response::withStatus(500, "Server Error", "{\"count\": 9}"),
         "[TwitterDelegate] Error request count tweet with url", 7},
        {"empty", LocalHttpServer::Response::ok(""), "[TwitterDelegate] Error request count tweet with url", 7},
        {"no count", LocalHttpServer::Response::ok("{\"total\": 5}"), nullptr, 7},
        {"4e10", LocalHttpServer::Response::ok("{\"count\": 4e10}"), nullptr, 7},
        {"too big", LocalHttpServer::Response::ok("{\"count\": 4000000000}"), nullptr, 7},
        {"text", LocalHttpServer::Response::ok("{\"count\": \"12\"}"), nullptr, 7},
        {"not json", LocalHttpServer::Response::ok("count=3"), nullptr, 7},
    };
    // The server's request count runs on over all cases, so the expected total does too.
    size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        server.enqueue(c.answer);
        configure(kKeys + standIn(false) + service);
        initTwitter();
        ++asked;
        ASSERT_TRUE(nettest::runUntil([&] { return server.requestCount() == asked; }));
        if (c.line) {
            EXPECT_TRUE(nettest::runUntil([&] { return log.contains(c.line); })) << log.text();
        } else {
            // These answers leave no log line to wait for, so the test runs for a fixed time in
            // which a wrong update would show.
            nettest::runFor(300);
        }
        // The null check comes first, because a std::string must not be built from a null pointer.
        // Error lines are also non-null but mean no update.
        const bool updated = c.line && std::string(c.line).find("Update count") != std::string::npos;
        EXPECT_EQ(log.count("Update count"), updated ? 1 : 0) << log.text();
        EXPECT_EQ(getTweetCount(), c.count);
    }
    const LocalHttpServer::Request request = server.requests().back();
    EXPECT_EQ(request.method, "GET");
    // The configured URL is decoded from the plist first and then encoded as one parameter: the
    // ampersand becomes %26, the equals sign %3D and the blank %20, not a plus sign. Left
    // unencoded, "&b=2" would be read as a second parameter.
    EXPECT_EQ(request.target, "/1/urls/count.json?url=http%3A%2F%2Flocalhost%2Fsearch%3Fa%3D1%26b%3D2%20c");
    EXPECT_TRUE(log.contains("[TwitterDelegate] " + server.url("/1/urls/count.json?url=http%3A%2F%2F"))) << log.text();
}

TEST_F(TweetSharing, TheCountIsAskedAboveSystem4OnlyOfAnAllowedServiceForTheSearchUrl)
{
    LocalHttpServer server;
    const PresetDevice device("iphone5");
    {
        // A system of version 4.0 is not asked.
        const Platform::sDeviceInfo saved = Platform::getDevice();
        Platform::sDeviceInfo old = saved;
        // Exactly 4.0 is the edge of the rule: the version has to be above it.
        old.systemVersion = 4.0f;
        Platform::setDevice(old);
        // Detection is repeated after each change of the device, here and when the saved one is
        // put back, so that the new version takes effect. The checks after this block need the
        // restored device.
        Platform::detectDevice();
        configure(kKeys + standIn(false) + "<key>TweetCountURL</key><string>" + server.url("/") + "</string>");
        initTwitter();
        nettest::runFor(100);
        EXPECT_EQ(server.requestCount(), 0u);
        EXPECT_FALSE(log.contains("[TwitterDelegate] http")) << log.text();
        Platform::setDevice(saved);
        Platform::detectDevice();
    }
    // Starts with an extra piece of configuration and waits a fixed time, since the runs using it
    // expect no request.
    const auto run = [&](const std::string& extra) {
        log.clear();
        configure(kKeys + standIn(false) + extra);
        initTwitter();
        nettest::runFor(100);
    };
    run("");
    // Without a service address the start leaves a single information line and asks nobody.
    EXPECT_EQ(log.count("(II) [TwitterDelegate]"), 1) << log.text();
    // This address leads to the same running server but names it "localhost", which is not among
    // the accepted addresses. The refusal therefore comes from the client's check of the address
    // and not from a failed connection.
    run("<key>TweetCountURL</key><string>http://localhost:" + std::to_string(server.port()) + "</string>");
    EXPECT_TRUE(log.contains("refused")) << log.text();
    // Without TweetSearchUrl the tweet URL is looked up.
    std::string noSearch = kKeys;
    // Erases up to the start of the next key, which works because TwitterHashTag directly follows
    // TweetSearchUrl in kKeys.
    noSearch.erase(noSearch.find("<key>TweetSearchUrl</key>"),
                   noSearch.find("<key>TwitterHashTag</key>") - noSearch.find("<key>TweetSearchUrl</key>"));
    log.clear();
    configure(noSearch + "<key>TweetCountURL</key><string>" + server.url("/") + "</string>");
    initTwitter();
    ASSERT_TRUE(nettest::runUntil([&] { return server.requestCount() == 1; }));
    // The first and only request carries the encoded TweetUrl, which also shows that none of the
    // earlier starts in this test reached the server.
    EXPECT_EQ(server.requests().back().target, "/1/urls/count.json?url=http%3A%2F%2Flocalhost%2Fgame");
}

} // namespace
