// The Linux Facebook implementation over the stand-in: settings, start,
// login, reads and their failures, dialogs, requests and app requests.

#include "SocialFixture.h"

#include "FacebookAnswers.h"
#include "FacebookComponentImpl_linux.h"
#include "cFacebookStandIn.h"

using namespace socialtest;

namespace {

// The callback receives only a word, so it reaches the running test's list through this pointer.
// It is null outside a test, and a late callback then does nothing.
std::vector<std::string>* s_events = nullptr;
void onCallback(uint32_t word)
{
    if (s_events)
        s_events->push_back("callback " + std::to_string(word));
}

class SocialLinux : public SocialFixture {
protected:
    SocialLinux() { s_events = &events; }
    ~SocialLinux() override { s_events = nullptr; }
    // The cast is unchecked and needs a live component. Tests call this anew after a release
    // instead of keeping the reference.
    static cFacebookComponentImpl_linux& impl()
    {
        return *static_cast<cFacebookComponentImpl_linux*>(cFacebookComponent::implementation());
    }
};

TEST_F(SocialLinux, InitLogsEveryMissingKeyAndTakesANumericIdAsText)
{
    // Only the group id is given, so the other four keys must each be logged once: the two
    // identity keys as errors, the two default links as warnings.
    configure("", "<key>FacebookGameGroupID</key><integer>900</integer>");
    initFacebook(new Recorder(events));
    for (const char* line : {"(EE) [cFacebookComponentImpl_linux] Can't find FacebookAppID key",
                             "(EE) [cFacebookComponentImpl_linux] Can't find FacebookDisplayName key",
                             "(WW) [cFacebookComponentImpl_linux] Can't find FacebookDefaultLinkURL key",
                             "(WW) [cFacebookComponentImpl_linux] Can't find FacebookDefaultPictureURL key"})
        EXPECT_EQ(log.count(line), 1) << line;
    EXPECT_EQ(log.count("Can't find FacebookGameGroupID"), 0);
    EXPECT_EQ(impl().gameGroupId(), "900");
    EXPECT_EQ(impl().loginState(), 1) << "no session";
    EXPECT_TRUE(requests().empty());
}

TEST_F(SocialLinux, ACachedStartRefreshesInOrderAndBecomingActiveRefreshesWithThePlayersId)
{
    start("<key>Session</key><string>cached</string>");
    drain();
    EXPECT_EQ(events[0], "login 0 2 0");
    EXPECT_EQ(impl().player().id, "11") << "a numeric id, as text";
    // The request log only grows, so its length is noted here and the requests made on becoming
    // active are cut out from that position.
    const size_t first = requests().size();
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
    const std::vector<std::string> all = requests();
    const std::vector<std::string> again(all.begin() + static_cast<long>(first), all.end());
    // The refresh at start had to say "me". By now the player's answer has arrived, so the same
    // reads use the id 11.
    EXPECT_EQ(again, (std::vector<std::string>{"GET 11?fields=id,name,email,picture",
                                               "GET 900?fields=id,name,link,likes,picture", "GET 11/likes/900",
                                               "GET 11/apprequests"}));
    EXPECT_TRUE(log.contains("[FacebookDelegate] applicationDidBecomeActive"));
    drain();
    // Terminating closes the session, so the activation after it must add nothing to the log.
    Platform::notifyAppEvent(Platform::eAppEvent::WillTerminate);
    const size_t closed = requests().size();
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
    EXPECT_EQ(requests().size(), closed) << "the session was closed";
}

TEST_F(SocialLinux, ResigningAndEnteringTheBackgroundKeepTheSessionOpen)
{
    start("<key>Session</key><string>cached</string>");
    drain();
    Platform::notifyAppEvent(Platform::eAppEvent::WillResignActive);
    Platform::notifyAppEvent(Platform::eAppEvent::DidEnterBackground);
    EXPECT_FALSE(log.contains("[FacebookDelegate] applicationWillTerminate"));
    const size_t before = requests().size();
    Platform::notifyAppEvent(Platform::eAppEvent::DidBecomeActive);
    // Becoming active refreshes only with an open session, so new requests show that neither event
    // closed it.
    EXPECT_GT(requests().size(), before) << "the session was closed";
}

TEST_F(SocialLinux, LoginEndsAsTheStandInSays)
{
    // An event line reads error, state, word. The "error" row reports state 0, yet the component
    // itself settles at 1, the same as after a closed login.
    const struct {
        const char* login;
        std::vector<std::string> events;
        int state;
    } cases[] = {
        {"open", {"callback 5", "login 0 2 5"}, 2},
        {"error", {"callback 5", "login 1 0 5"}, 1},
        {"closed", {"callback 5", "login 1 1 5"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.login);
        // The fixture is built once for the whole test, so each row releases the old component and
        // empties the list itself.
        releaseFacebook();
        events.clear();
        start(std::string("<key>Login</key><string>") + c.login + "</string>");
        g_facebook_component->login(5, onCallback);
        EXPECT_TRUE(events.empty()) << "the answer comes on the queue";
        drain();
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(impl().loginState(), c.state);
    }
    // Logged in, a login answers at once without a request; logout reports once.
    const size_t sent = requests().size();
    releaseFacebook();
    events.clear();
    start("<key>Session</key><string>cached</string>");
    // Drops the queued answers of the cached start. Otherwise they would mix with the answers that
    // the login and logout below give at once.
    Platform::clearMainThreadTasks();
    events.clear();
    const size_t before = requests().size();
    g_facebook_component->login(6, onCallback);
    EXPECT_EQ(events, (std::vector<std::string>{"callback 6", "login 0 2 6"}));
    impl().logout(7, onCallback);
    impl().logout(8, nullptr);
    // The second logout finds nobody logged in and answers through onLogin with state 1, not
    // through onLogout.
    EXPECT_EQ(events, (std::vector<std::string>{"callback 6", "login 0 2 6", "callback 7", "logout 0 1 7",
                                                "login 0 1 8"}));
    EXPECT_EQ(requests().size(), before);
    // Shows that the cached start really did send requests, so the unchanged count above does not
    // come from an empty log.
    EXPECT_GT(before, sent);
}

TEST_F(SocialLinux, FailedReadsReportInTheirOrderAndUnusableIdsSendNothing)
{
    // Makes all five kinds of read fail, so each call below must still reach both its callback and
    // its delegate method.
    start("<key>Session</key><string>cached</string><key>Fail</key><array><string>user</string>"
          "<string>friends</string><string>group</string><string>likes</string><string>fql</string></array>");
    drain();
    events.clear();
    impl().getUserInfo("me", 1, onCallback);
    impl().getUserFriends("", 2, onCallback);
    impl().getGroupInfo("900", 3, onCallback);
    impl().checkLike("me", "", 4, onCallback);
    impl().getUserGameFriends("11", 5, onCallback);
    impl().getAnyUserInfo("21", 6, onCallback);
    drain();
    // The player's read tells the delegate first and the callback second; the other reads do it
    // the other way round. Failed answers carry empty ids and names, hence the runs of spaces.
    EXPECT_EQ(events, (std::vector<std::string>{"user   1 1", "callback 1", "callback 2", "friends  1 2",
                                                "callback 3", "group  1 0 3", "callback 4", "like 1 0 4",
                                                "callback 5", "friends  1 5", "callback 6", "any  1 6"}));
    EXPECT_TRUE(log.contains("[cFacebookComponentImpl_linux] Error getUserFriends: The stand-in fails friends reads"));
    events.clear();
    const size_t sent = requests().size();
    // An id becomes part of the request path, so one with a slash or a query, or an empty one, is
    // refused before anything is sent.
    for (const char* id : {"me/friends", "../900", "11?fields=x", ""})
        impl().getUserInfo(id, 9, nullptr);
    impl().checkLike("me", "900/x", 9, nullptr);
    EXPECT_EQ(requests().size(), sent);
    // The queue was not run, so these failures are reported from inside the calls themselves.
    EXPECT_EQ(events, (std::vector<std::string>{"user   1 9", "user   1 9", "user   1 9", "user   1 9",
                                                "like 1 0 9"}));
}

TEST_F(SocialLinux, ReadsParseTheAnswersShapes)
{
    start("<key>Session</key><string>cached</string><key>Likes</key><array><integer>900</integer></array>");
    drain();
    events.clear();
    impl().getUserFriends("me", 1, nullptr);
    impl().getUserGameFriends("", 2, nullptr);
    impl().getAnyUsers({"22", "o'brien\\"}, 3, nullptr);
    impl().checkLike("me", "", 4, nullptr);
    impl().checkLike("me", "901", 5, nullptr);
    drain();
    // All friends are 21, 22 and 23, but only 21 and 22 have AppUser set. The unknown name in the
    // third read is left out, and an empty page id checks the game's own group, 900.
    EXPECT_EQ(events, (std::vector<std::string>{"friends 21,22,23 0 1", "friends 21,22 0 2", "anyusers 22 0 3",
                                                "like 0 1 4", "like 0 0 5"}));
    // The quote and the backslash in the id each get a backslash in front, so the id cannot end
    // the quoted text of the query early.
    EXPECT_TRUE(log.contains("WHERE uid IN ('22', 'o\\'brien\\\\')")) << log.text();
    EXPECT_TRUE(log.contains("Id: 22, Name: Ben, Pic: "));

    sFacebookUser user;
    EXPECT_TRUE(facebook::parseUser("{\"id\":12,\"name\":\"A\",\"picture\":{\"data\":{\"url\":\"u\"}}}", user));
    EXPECT_EQ(user.id + user.picture, "12u");
    // A field of the wrong type fails the whole answer, as do text that is cut short and no text
    // at all.
    for (const char* bad : {"[]", "{\"id\":[1]}", "{\"name\":3}", "{\"picture\":\"u\"}", "{\"picture\":{\"data\":1}}",
                            "{", ""})
        EXPECT_FALSE(facebook::parseUser(bad, user)) << bad;
    sFacebookGroup group;
    EXPECT_FALSE(facebook::parseGroup("{\"likes\":\"12\"}", group));
    // 1e99 is a number but does not fit the like count, so it is refused and likes stays 0.
    EXPECT_FALSE(facebook::parseGroup("{\"likes\":1e99}", group));
    EXPECT_EQ(group.likes, 0);
}

TEST_F(SocialLinux, TheFeedOutcomeFollowsTheDialogs)
{
    // The share dialog decides whenever it is available; the feed dialog counts only in the
    // "unavailable" rows. There "closed" gives code 6, while an answer without a url counts as
    // posted.
    const struct {
        const char* share;
        const char* feed;
        const char* event;
        const char* callback;
    } cases[] = {
        {"posted", "closed", "feed 0 1 3", "callback 1"},
        {"cancelled", "posted", "feed 0 0 3", "callback 0"},
        {"error", "posted", "feed 1 0 3", "callback 0"},
        {"unavailable", "posted", "feed 0 1 3", "callback 1"},
        {"unavailable", "closed", "feed 6 0 3", "callback 0"},
        {"unavailable", "no_url", "feed 0 1 3", "callback 1"},
        {"unavailable", "error", "feed 1 0 3", "callback 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.share) + " " + c.feed);
        releaseFacebook();
        events.clear();
        start(std::string("<key>ShareDialog</key><string>") + c.share + "</string><key>FeedDialog</key><string>" +
              c.feed + "</string>");
        // The empty link and picture are replaced by the defaults from the information list, which
        // the log check after the loop looks for.
        impl().postFeed("Brick Guard", "won", "", "", 3, onCallback);
        drain();
        EXPECT_EQ(events, (std::vector<std::string>{c.callback, c.event}));
    }
    EXPECT_TRUE(log.contains("[cFacebookComponentImpl_linux] Error native post feed"));
    EXPECT_NE(logText().find("\"path\":\"feed\",\"parameters\":{\"caption\":\"Brick Guard\",\"description\":\"won\","
                             "\"link\":\"http://localhost/link\",\"name\":\"Brick Guard\","
                             "\"picture\":\"http://localhost/pic.png\"}"),
              std::string::npos)
        << logText();
}

TEST_F(SocialLinux, RequestDialogsSendTheirParametersAndDecodeTheAnswer)
{
    // The names are decoded, so to%5B0%5D becomes to[0]. The value 2%2532 becomes 2%32 in the
    // first pass and 22 in the second. Only the first "=" splits a pair, so x keeps a=b.
    const auto query = facebook::decodeDialogQuery("fbconnect://success?request=7&to%5B0%5D=21&to%5B1%5D=2%2532&x=a=b");
    EXPECT_EQ(query.at("request"), "7");
    EXPECT_EQ(query.at("x"), "a=b");
    EXPECT_EQ(facebook::dialogRecipients(query), "21,22") << "values are decoded twice";
    // Recipients are read from to[0] upwards, so a list that starts at to[1] yields nobody.
    EXPECT_EQ(facebook::dialogRecipients(facebook::decodeDialogQuery("x://y?to[1]=5")), "");
    EXPECT_TRUE(facebook::decodeDialogQuery("x://y").empty());

    start("<key>RequestDialog</key><string>sent</string>");
    // Named recipients are sent as "[21,22]" together with the frictionless flag. The second
    // invite names nobody, so it sends "[]" without the flag.
    impl().inviteUsersInGame("21,22", "gift", "5S", 0, 1);
    impl().inviteUsersInGame("", "gift", "5S", 0, 2);
    impl().sendRequest("21", "hi", "d", 1, 3);
    impl().sendRequestToAppFriends("", "join", 4, onCallback);
    drain();
    EXPECT_EQ(events, (std::vector<std::string>{"invite 5S 21,22 0 1", "invite 5S  0 2", "request d 21 0 3",
                                                "callback 4", "appfriends 23 0 4"}));
    const std::string sent = logText();
    EXPECT_NE(sent.find("{\"data\":\"5S\",\"frictionless\":\"1\",\"message\":\"gift\",\"to\":\"[21,22]\"}"),
              std::string::npos) << sent;
    EXPECT_NE(sent.find("{\"data\":\"5S\",\"message\":\"gift\",\"to\":\"[]\"}"), std::string::npos);
    EXPECT_NE(sent.find("\"filters\":\"[user_ids: [21]]\""), std::string::npos);
    EXPECT_NE(sent.find("{\"message\":\"join\",\"suggestions\":\"23\"}"), std::string::npos);
}

TEST_F(SocialLinux, AppRequestsAreReportedAndDeletedOnceAcrossRuns)
{
    // Three cases: a complete request, one without data, and one whose id cannot be put into a
    // path.
    const std::string requestsSection =
        "<key>Session</key><string>cached</string><key>AppRequests</key><array>"
        "<dict><key>Id</key><string>5_11</string><key>From</key><integer>21</integer><key>Data</key><string>5S</string></dict>"
        "<dict><key>Id</key><string>6_11</string><key>From</key><integer>22</integer></dict>"
        "<dict><key>Id</key><string>../x</string><key>From</key><integer>22</integer><key>Data</key><string>1S</string></dict>"
        "</array>";
    start(requestsSection);
    drain();
    std::vector<std::string> reported;
    for (const std::string& e : events)
        if (e.rfind("apprequest", 0) == 0)
            reported.push_back(e);
    // The request without data is not reported, and the one with the unusable id is.
    EXPECT_EQ(reported, (std::vector<std::string>{"apprequest 21 5S 0 0", "apprequest 22 1S 0 0"}));
    int deletes = 0;
    for (const std::string& r : requests())
        deletes += r.rfind("DELETE", 0) == 0;
    // Both usable ids, 5_11 and 6_11, are deleted, including the one that was never reported. For
    // ../x no delete is sent.
    EXPECT_EQ(deletes, 2);
    EXPECT_TRUE(log.contains("deleteNotify: unusable request id"));
    // The next run sees only the request that could not be deleted.
    releaseFacebook();
    events.clear();
    // Writes the same three requests again. If the first two stay away now, the deletions were
    // remembered outside the property list.
    start(requestsSection);
    drain();
    reported.clear();
    for (const std::string& e : events)
        if (e.rfind("apprequest", 0) == 0)
            reported.push_back(e);
    EXPECT_EQ(reported, (std::vector<std::string>{"apprequest 22 1S 0 0"}));
}

} // namespace
