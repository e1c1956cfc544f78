// The game's Facebook entry points and the game-wide delegate's state, over
// the stand-in client.

#include "SocialFixture.h"

#include "FacebookComponentImpl_linux.h"

#include <functional>

using namespace socialtest;

namespace {

// The callbacks are free functions with no context argument, so what they observe lands in these
// file-level variables. The fixture's constructor resets them, which keeps counts from one test
// out of the next.
int s_loginCalls = 0;
int s_likeCalls = 0;
std::vector<uint32_t> s_posted;
void onLoginDone() { ++s_loginCalls; }
void onLikeDone() { ++s_likeCalls; }
void onPosted(uint32_t posted) { s_posted.push_back(posted); }

class SocialEntryPoints : public SocialFixture {
protected:
    SocialEntryPoints()
    {
        s_loginCalls = s_likeCalls = 0;
        s_posted.clear();
    }
    // Compares whole lines, so "OPEN 900" does not match a longer path. The log is read afresh on
    // each call, so the count covers everything sent since the folders were created.
    int count(const std::string& request) const
    {
        int n = 0;
        for (const std::string& line : requests())
            n += line == request;
        return n;
    }
};

TEST_F(SocialEntryPoints, WithoutNetworkEachEntryRaisesTheSignalOnceAndNothingIsStoredOrSent)
{
    start("");
    // Switched off only after the start, so the component is initialised with the network reported
    // as up and only the entry calls meet the outage.
    engine.up = false;
    const std::vector<std::pair<const char*, std::function<void()>>> entries = {
        {"login", [] { loginFacebook(onLoginDone); }},
        {"like", [] { likePage(onLikeDone); }},
        {"compose", [] { postCompose(onPosted); }},
        {"simple", [] { postSimpleMessage("Brick Guard", "text", onPosted); }},
        {"url", [] { postMessageWithUrl("Brick Guard", "text", "http://localhost/x", onPosted); }},
    };
    for (const auto& [name, entry] : entries) {
        SCOPED_TRACE(name);
        // The signal counter keeps growing over the five entries, so each is judged by its own
        // difference.
        const int before = engine.offline;
        entry();
        // Tasks the entry queued are run before the count is compared, so a second signal raised
        // later from the queue would fail the test too.
        drain();
        EXPECT_EQ(engine.offline, before + 1);
    }
    EXPECT_TRUE(requests().empty()) << logText();
    // Back online, a login answer finds no callback left from those calls.
    engine.up = true;
    // Goes straight to the component with a null callback. Only a callback left over from the
    // offline calls could now raise the counters.
    g_facebook_component->login(0, nullptr);
    drain();
    EXPECT_EQ(getFacebookState(), 1);
    EXPECT_EQ(s_loginCalls, 0);
    EXPECT_EQ(s_likeCalls, 0);
    EXPECT_TRUE(s_posted.empty());
}

TEST_F(SocialEntryPoints, LikingWhileLoggedOutLogsInChecksAndOpensThePageOnce)
{
    start("<key>LikeOnOpen</key><true/>");
    likePage(onLikeDone);
    // Before the queue runs only the login has gone out; the check and the page wait for its
    // answer.
    EXPECT_EQ(requests(), (std::vector<std::string>{"LOGIN oauth"}));
    drain();
    // The check ran before the page was opened: not liked yet.
    EXPECT_EQ(requests(), (std::vector<std::string>{"LOGIN oauth", "GET me/likes/", "OPEN 900"}));
    EXPECT_EQ(getFacebookState(), 1);
    EXPECT_EQ(s_likeCalls, 1);
    // Later answers call the pending like callback, never the used login callback again.
    refreshFacebookInfo();
    drain();
    EXPECT_EQ(count("OPEN 900"), 1) << "the page opens once";
    // State 1 is logged in, state 2 is logged in with the page liked. The refresh finds the like
    // made by the opened page and moves 1 to 2.
    EXPECT_EQ(getFacebookState(), 2) << "the page was liked when it was open";
    EXPECT_EQ(getFacebookGroupLikes(), 1250);
    // One call came from the first like check, then the refresh adds two, 1 + 2 = 3.
    EXPECT_EQ(s_likeCalls, 3) << "group answer and like answer";
    likePage(onLikeDone);
    drain();
    // Asking again opens the page a second time, although the like is already known.
    EXPECT_EQ(count("OPEN 900"), 2);
    EXPECT_EQ(count("LOGIN oauth"), 1) << "already logged in";
}

TEST_F(SocialEntryPoints, ALoginCallbackRunsOnceEvenWhenTheStateWasAlreadySet)
{
    start("<key>Session</key><string>cached</string>");
    drain();
    // The cached session has already set the state to 1, so the login below cannot rely on a state
    // change to run its callback.
    ASSERT_EQ(getFacebookState(), 1);
    loginFacebook(onLoginDone);   // logged in: answered at once
    EXPECT_EQ(s_loginCalls, 1);
    refreshFacebookInfo();
    drain();
    EXPECT_EQ(s_loginCalls, 1) << "the group and like answers do not run it again";
}

TEST_F(SocialEntryPoints, ComposingWhileLoggedOutOnlyLogsInAndTheUrlPostGoesOutAnyway)
{
    start("<key>ShareDialog</key><string>posted</string>");
    postCompose(onPosted);
    postMessageWithUrl("Brick Guard", "won", "http://localhost/won", onPosted);
    // Both calls were made logged out. Composing turned into a login request, while the url post
    // opened its dialog without waiting for that login.
    EXPECT_EQ(requests(), (std::vector<std::string>{"LOGIN oauth", "DIALOG share"}));
    drain();
    // The single entry belongs to the url post. The composed post is not replayed once the login
    // succeeds; the player has to compose again.
    EXPECT_EQ(s_posted, std::vector<uint32_t>{1});
    postCompose(onPosted);
    drain();
    EXPECT_EQ(requests().back(), "DIALOG share");
    EXPECT_EQ(s_posted, (std::vector<uint32_t>{1, 1}));
    EXPECT_NE(logText().find("\"text\":\"\",\"url\":\"http://localhost/link\""), std::string::npos)
        << "the composed post carries the default link";
}

TEST_F(SocialEntryPoints, ACachedSessionReportsItsLoginInsideInitAndItsRequestsGoOut)
{
    // Uses configure instead of start, because start would install a plain Recorder and this test
    // needs its own delegate.
    configure("<key>Session</key><string>cached</string>");
    // The delegate asks for the player from inside the login answer, before
    // initFacebook has returned its component.
    struct Reading : Recorder {
        using Recorder::Recorder;
        void onLogin(int e, int s, uint32_t w) override
        {
            Recorder::onLogin(e, s, w);
            // A failed ASSERT returns from this override, so the line below does not run on a null
            // pointer.
            ASSERT_NE(cFacebookComponent::implementation(), nullptr);
            cFacebookComponent::implementation()->getUserInfo("me", 42, nullptr);
        }
    };
    cFacebookComponent* component = initFacebook(new Reading(events));
    // Only the login is reported by the time initFacebook returns. The answer to the read made
    // inside the override still waits on the queue.
    EXPECT_EQ(events, std::vector<std::string>{"login 0 2 0"});
    EXPECT_EQ(getFacebookState(), 1) << "before the game stored the component";
    EXPECT_EQ(component->loginState(), 2);
    const std::string me = "GET me?fields=id,name,email,picture";
    // The player is requested twice: once by the override with word 42 and once by the refresh
    // that follows a cached login.
    EXPECT_EQ(requests(), (std::vector<std::string>{me, me, "GET 900?fields=id,name,link,likes,picture",
                                                    "GET me/likes/900", "GET me/apprequests"}));
    drain();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[1], "user 11 Robin 0 42");
}

class SocialDelegateState : public SocialFixture {};

TEST_F(SocialDelegateState, TheStateMovesAsTheAnswersCome)
{
    start("");
    iFacebookDelegate* game = getGameFacebookDelegate();
    ASSERT_NE(game, nullptr);
    sFacebookGroup group;
    group.likes = 77;
    // The rows run in order on one delegate, and each starts from the state the row before it
    // left. That is why "login again" expects 2: a login does not take back a known like.
    const struct {
        const char* what;
        std::function<void()> answer;
        int state;
    } steps[] = {
        {"failed login", [&] { game->onLogin(1, 0, 0); }, 0},
        {"closed login", [&] { game->onLogin(1, 1, 0); }, 0},
        {"login", [&] { game->onLogin(0, 2, 0); }, 1},
        {"not liked", [&] { game->onLikeChecked(0, false, 0); }, 1},
        {"liked", [&] { game->onLikeChecked(0, true, 0); }, 2},
        {"login again", [&] { game->onLogin(0, 2, 0); }, 2},
        {"group", [&] { game->onGroupInfo(0, group, 0); }, 2},
        {"logout", [&] { game->onLogout(0, 1, 0); }, 0},
        {"liked while out", [&] { game->onLikeChecked(0, true, 0); }, 2},
    };
    for (const auto& step : steps) {
        step.answer();
        EXPECT_EQ(getFacebookState(), step.state) << step.what;
    }
    EXPECT_EQ(getFacebookGroupLikes(), 77);
    // The group passed in still holds 77 likes, but the error code wins and the stored count drops
    // to 0.
    game->onGroupInfo(1, group, 0);
    EXPECT_EQ(getFacebookGroupLikes(), 0) << "a failed group answer";
    // Puts 77 back, so that the zero expected after the release shows the release clearing it.
    game->onGroupInfo(0, group, 0);
    releaseFacebook();
    EXPECT_EQ(getFacebookState(), 0);
    EXPECT_EQ(getFacebookGroupLikes(), 0);
    EXPECT_EQ(getGameFacebookDelegate(), nullptr);
}

TEST_F(SocialDelegateState, TheLikeCallbackStaysAndTheLoginCallbackGoesWithItsFirstAnswer)
{
    start("<key>Login</key><string>error</string>");
    iFacebookDelegate* game = getGameFacebookDelegate();
    likePage(onLikeDone);       // pending like callback; logs in with the like-after-login
    loginFacebook(onLoginDone); // replaces the login callback
    // Throws away the queued login answers. From here on only the direct calls on the delegate can
    // run a callback.
    Platform::clearMainThreadTasks();
    sFacebookGroup group;
    game->onGroupInfo(0, group, 0);
    EXPECT_EQ(s_likeCalls, 1);
    EXPECT_EQ(s_loginCalls, 1);
    game->onLikeChecked(0, false, 0);
    game->onLogin(0, 2, 0);
    // The two answers above add one like call and no login call, since the login callback was used
    // up by the group answer.
    EXPECT_EQ(s_likeCalls, 2);
    EXPECT_EQ(s_loginCalls, 1);
    releaseFacebook();
    start("");
    // The delegate is fetched again, because the pointer taken before the release belongs to the
    // released component.
    getGameFacebookDelegate()->onGroupInfo(0, group, 0);
    EXPECT_EQ(s_likeCalls, 2) << "released with the component";
}

} // namespace
