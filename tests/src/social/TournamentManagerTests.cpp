// The friends tournament manager over a score-server fake on 127.0.0.1 and
// a Facebook implementation that records its calls and answers the player
// and friends reads on the main-thread queue: the first tournament seen
// pays last week's place, friends rewarded only as their count rises, gifts
// from playing friends only, the best score and its resends, the places
// table, and the failed number answer that changes nothing.

#include "src/StateFixture.h"

#include "Engine/net/NetFixture.h"
#include "FacebookDelegate.h"
#include "social/cServerScore.h"
#include "social/cSurvivalFBDelegate.h"
#include "social/cTournamentNotification.h"
#include "social/cTournamentText.h"
#include "support/ManualClock.h"
#include "support/ScoreServerFake.h"
#include "support/SilentReportSystem.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <memory>
#include <string>
#include <vector>

namespace {

using state_test::StateFixture;
using Kind = ScoreServerFake::Kind;

sFacebookUser person(const std::string& id, const std::string& name)
{
    sFacebookUser user(sFacebookUser::BY_ID);
    user.id = id;
    user.name = name;
    return user;
}

// Records every call; the player and friends reads are answered later on
// the main-thread queue, as the stand-in answers.
class RecordingFacebook : public cFacebookComponentImpl {
public:
    RecordingFacebook() : cFacebookComponentImpl(new cSurvivalFBDelegate()) {}
    // Changes the state alone, without a login answer to the delegate, so a test can switch it
    // before or after the manager is made.
    void setLoggedIn(bool in) { m_loginState = in ? LOGGED_IN : LOGGED_OUT; }

    void init() override {}
    void start() override {}
    void login(uint32_t, FacebookCallback) override { calls.push_back("login"); }
    void logout(uint32_t, FacebookCallback) override {}
    void getUserInfo(const std::string& id, uint32_t word, FacebookCallback) override
    {
        calls.push_back("userInfo " + id);
        const sFacebookUser player = me;
        // The player is copied now and the task holds no pointer to this object. The manager is
        // looked up when the task runs, because a test may have destroyed it since the call; the
        // answer is then dropped.
        Platform::postToMainThread([player, word] {
            if (cTournamentEventManager::m_this)
                cTournamentEventManager::m_this->onFacebookUserInfo(player, word);
        });
    }
    void getUserFriends(const std::string&, uint32_t, FacebookCallback) override {}
    void getUserGameFriends(const std::string& id, uint32_t word, FacebookCallback) override
    {
        // The word is logged and handed back unchanged with the friends, so the manager can tell
        // which of its requests is being answered. The first test looks for the one with word 1.
        calls.push_back("gameFriends " + id + " " + std::to_string(word));
        const std::vector<sFacebookUser> list = friends;
        Platform::postToMainThread([list, word] {
            if (cTournamentEventManager::m_this)
                cTournamentEventManager::m_this->getUserFriendsCallback(list, word);
        });
    }
    void getGroupInfo(const std::string&, uint32_t, FacebookCallback) override {}
    void checkLike(const std::string&, const std::string&, uint32_t, FacebookCallback) override {}
    void openProfile(const std::string&, const std::string&) override {}
    void postFeed(const std::string&, const std::string&, const std::string&, const std::string&, uint32_t,
                  FacebookCallback) override
    {
    }
    void sendRequest(const std::string&, const std::string&, const std::string&, int, uint32_t) override {}
    void inviteUsersInGame(const std::string& recipients, const std::string& message, const std::string& data,
                           int filter, uint32_t) override
    {
        // Logged in the order recipients, data, filter, message, which is not the parameter order.
        // With the message last its spaces cannot be confused with the other values, as in "invite
        // F1,F2 5S 0 Have stars".
        calls.push_back("invite " + recipients + " " + data + " " + std::to_string(filter) + " " + message);
    }
    void sendRequestToAppFriends(const std::string&, const std::string&, uint32_t, FacebookCallback) override {}
    void setUserScore(const std::string& id, int32_t score) override
    {
        calls.push_back("score " + id + " " + std::to_string(score));
    }
    void getAppRequests(uint32_t) override {}

    sFacebookUser me = person("me", "Robin");
    std::vector<sFacebookUser> friends;
    std::vector<std::string> calls;
};

// Turns each event into one line of text, so tests can compare it whole. The pairs text brings its
// own leading space: "tournament_place" with place 2 becomes "tournament_place place=2".
class Reports : public SilentReportSystem {
public:
    void logEventWithParameters(const char* name, ...) override
    {
        std::string line = name;
        va_list args;
        va_start(args, name);
        line += reportPairsText(args);
        va_end(args);
        events.push_back(line);
    }
    std::vector<std::string> events;
};

class TournamentManager : public StateFixture {
protected:
    // Everything the manager looks at while it is being made has to exist first: the files, the
    // game state, the score server object, the notification queue and the Facebook component. The
    // manager itself is left to make(), so that each test can still change stored values, server
    // answers or the login.
    void SetUp() override
    {
        StateFixture::SetUp();
        nettest::isolate();
        folders.writeDocumentsFile("common/messages.xml", "<m><networkisnotawailable string=\"No network\"/></m>");
        // The numbers the tests count with: 100, 50 and 25 stars for the first three places, 10
        // for each new friend, and 5 as the largest gift accepted.
        folders.writeDocumentsFile(
            "game/tournamenteventmanager.xml",
            "<t><awards first_place=\"100\" second_place=\"50\" third_place=\"25\" stars_per_friend=\"10\"/>"
            "<text string=\"%d new friends: %d stars\"/><tournament_world_number value=\"100\"/>"
            "<gift gift_amount=\"5\" gift_message=\"Have stars\" gift_text=\"%s sent you %d stars\"/></t>");
        folders.writeDocumentsFile("game/survival_cfg.xml", m_fake.configXml());
        // Tournament 20 is the running one in these tests, so scores set for 19 are last week's.
        m_fake.setTournament(20, 3600);
        makeState();
        m_reports = new Reports();
        g_report_system = m_reports;   // owned by the global from here
        m_score = std::make_unique<cServerScore>();
        cApp::m_tournamentNotification = &m_queue;
        auto impl = std::make_unique<RecordingFacebook>();
        // The pointer is taken before the move hands ownership to the component. It is only a
        // view, valid until TearDown releases m_component.
        m_facebook = impl.get();
        m_facebook->friends = {person("F1", "Ada"), person("F2", "Ben"), person("F3", "Cleo")};
        // Logged in before a manager exists, so its constructor finds the login already there and
        // asks for the player at once.
        m_facebook->setLoggedIn(true);
        m_component = std::make_unique<cFacebookComponent>(std::move(impl));
        g_facebook_component = m_component.get();
    }
    // The manager goes first, because it works with the objects released after it. Each global
    // pointer is cleared along with its object, so nothing keeps pointing into a finished fixture,
    // and answers still waiting on the main-thread queue are thrown away before the next test.
    void TearDown() override
    {
        m_manager.reset();
        g_facebook_component = nullptr;
        m_component.reset();
        cApp::m_tournamentNotification = nullptr;
        m_score.reset();
        g_report_system = nullptr;
        Platform::clearMainThreadTasks();
        StateFixture::TearDown();
    }
    // The assignment builds the new manager before it deletes an old one. A test that wants a
    // second manager therefore resets the first one beforehand, so that the two never overlap.
    cTournamentEventManager& make()
    {
        m_manager = std::make_unique<cTournamentEventManager>();
        return *m_manager;
    }
    // Frames of dt while the queue is drained, until done or timeoutMs.
    bool run(const std::function<bool()>& done, float dt = 0.05f, int timeoutMs = 5000)
    {
        // Two clocks are at work: dt is the time the manager is told has passed, timeoutMs the
        // limit on the wait. A dt of 1.0 hurries the manager's timers along, and a dt of 0 freezes
        // them while the network still answers.
        return nettest::runUntil([&] {
            if (m_manager)
                m_manager->update(dt);
            return done();
        }, timeoutMs);
    }
    // Lists just the kinds of the queue's entries, oldest first. Nothing here updates the queue,
    // so no dialog opens and pushed entries stay where they are.
    std::vector<int> kinds() const
    {
        std::vector<int> out;
        for (const auto& entry : m_queue.entries())
            out.push_back(entry.first);
        return out;
    }
    int stars() const { return cApp::m_gameState->getStars(); }
    void scores(const std::vector<std::pair<Engine::cString, int>>& list)
    {
        // Hands the manager a successful ranking answer directly, so place changes can be tested
        // without waiting for the server.
        m_manager->onUsersScore(true, list, nullptr, nullptr);
    }

    ScoreServerFake m_fake;
    Reports* m_reports = nullptr;
    std::unique_ptr<cServerScore> m_score;
    cTournamentNotification m_queue;
    RecordingFacebook* m_facebook = nullptr;
    std::unique_ptr<cFacebookComponent> m_component;
    std::unique_ptr<cTournamentEventManager> m_manager;
};

TEST_F(TournamentManager, TheFirstTournamentSeenFetchesLastWeekAndPaysThePlaceOnce)
{
    // By score the order is F1 900, me 700, F2 500, and F3 has none. The player is second, which
    // pays the second_place award of 50.
    m_fake.setScore(19, "F1", 900);
    m_fake.setScore(19, "me", 700);
    m_fake.setScore(19, "F2", 500);
    const int before = stars();
    auto& manager = make();
    // With no number stored the manager starts at -1, which is how it knows that the next number
    // is the first one it has seen.
    EXPECT_EQ(manager.tourNumber(), -1);
    ASSERT_EQ(m_facebook->calls.front(), "userInfo me") << "a login cached before the manager";

    // Waits for both the notification and the idle request state, since the checks below need the
    // stars and the new number to be in place as well.
    ASSERT_TRUE(run([&] { return !m_queue.entries().empty() && manager.requestState() == 0; }));
    EXPECT_EQ(kinds(), std::vector<int>{cTournamentNotification::TOURNAMENT_WIN});
    const auto& win = m_queue.entries().front().second;
    EXPECT_EQ(win.place, 2);
    EXPECT_EQ(win.award, 50);
    EXPECT_EQ(win.score, 700);
    EXPECT_EQ(stars(), before + 50);
    EXPECT_EQ(manager.tourNumber(), 20);
    EXPECT_FALSE(manager.isOver());
    EXPECT_EQ(cGameState::getInt("last_tournament_period_number", 0), 20);
    EXPECT_NE(std::find(m_reports->events.begin(), m_reports->events.end(), "tournament_place place=2"),
              m_reports->events.end());
    // Counts the requests for last week's results, which carry tournament_shift 1; those for the
    // running tournament carry 0. Each comparison adds 1 or 0 to n.
    const auto previous = [&] {
        size_t n = 0;
        for (const auto& request : m_fake.requests(Kind::UsersScore))
            n += request.field("tournament_shift") == "1";
        return n;
    };
    ASSERT_EQ(previous(), 1u);
    // The player's own id leads the list and the friends follow in the order Facebook gave them.
    EXPECT_EQ(m_fake.requests(Kind::UsersScore).back().userIds(),
              (std::vector<std::string>{"me", "F1", "F2", "F3"}));
    EXPECT_NE(std::find(m_facebook->calls.begin(), m_facebook->calls.end(), "gameFriends me 1"),
              m_facebook->calls.end());

    // More polls of the same tournament pay nothing more.
    const size_t polls = m_fake.requestCount(Kind::TournamentId);
    // At least two more number requests have to go out, so the repeated answer 20 is really seen.
    // With a second passing on each update this does not take the poll interval in real time.
    ASSERT_TRUE(run([&] { return m_fake.requestCount(Kind::TournamentId) >= polls + 2; }, 1.0f, 8000));
    // Lets answers that are still on their way arrive before the counts are checked, as a second
    // payment might otherwise come too late to be noticed.
    nettest::runFor(50);
    EXPECT_EQ(previous(), 1u);
    EXPECT_EQ(stars(), before + 50);
    EXPECT_EQ(m_queue.queued(), 1u);
}

TEST_F(TournamentManager, AFailedNumberAnswerOnlyEndsTheRequest)
{
    // A stored number makes the failure visible: had the error been read as an answer, the 20
    // would have been replaced.
    cGameState::setInt("last_tournament_period_number", 20);
    m_fake.setMode(Kind::TournamentId, ScoreServerFake::Mode::ErrorCode);
    auto& manager = make();
    // A failed request ends at state -1, a finished one at 0. Waiting for the request count too
    // makes sure that the -1 belongs to an answer from the server.
    ASSERT_TRUE(run([&] { return m_fake.requestCount(Kind::TournamentId) == 1 && manager.requestState() == -1; }));
    nettest::runFor(50);
    EXPECT_FALSE(manager.isOver());
    EXPECT_EQ(manager.tourNumber(), 20) << "no tournament 0";
    EXPECT_EQ(cGameState::getInt("last_tournament_period_number", 0), 20);
    // Asking for the running tournament's scores is allowed. A shift of 1 would mean that the
    // error had been taken for a change of tournament.
    for (const auto& request : m_fake.requests(Kind::UsersScore))
        EXPECT_EQ(request.field("tournament_shift"), "0") << "no previous results asked";
    EXPECT_TRUE(m_queue.entries().empty());
}

TEST_F(TournamentManager, NewFriendsArePaidOnlyWhenTheirCountRisesAboveTheStoredOne)
{
    auto& manager = make();
    std::vector<sFacebookUser> five = {person("F1", "Ada"), person("F2", "Ben"), person("F3", "Cleo"),
                                       person("F4", "Dan"), person("F5", "Eve")};
    const int before = stars();
    // The first list has nothing to be compared with, so its 3 friends become the stored count and
    // earn nothing. Otherwise a first login would pay for all friends the player already had.
    manager.getUserFriendsCallback({five.begin(), five.begin() + 3}, 0);
    EXPECT_EQ(manager.friendsCount(), 3) << "the first list is stored";
    EXPECT_EQ(stars(), before);
    manager.getUserFriendsCallback(five, 0);
    // The count rises from 3 to 5, so 2 friends at 10 stars each give 20.
    EXPECT_EQ(stars(), before + 20);
    ASSERT_EQ(kinds(), std::vector<int>{cTournamentNotification::FRIENDS_REWARD});
    EXPECT_EQ(m_queue.entries().back().second.message, L"2 new friends: 20 stars");
    EXPECT_EQ(m_reports->events.back(), "tournament_friends_delta delta=2");
    // Falling to 4 leaves the stored 5 alone, so coming back to 5 is no rise. If the lower count
    // were stored, removing and adding one friend would earn stars again and again.
    manager.getUserFriendsCallback({five.begin(), five.begin() + 4}, 0);
    manager.getUserFriendsCallback(five, 0);
    EXPECT_EQ(stars(), before + 20);
    EXPECT_EQ(m_queue.queued(), 1u);
    EXPECT_EQ(cGameState::getInt("facebook_friends_count", 0), 5);

    // Read back: a friend who joined while the program was closed is paid.
    m_manager.reset();
    auto& again = make();
    EXPECT_EQ(again.friendsCount(), 5);
    five.push_back(person("F6", "Fay"));
    again.getUserFriendsCallback(five, 0);
    // The new manager starts from the stored 5, so the sixth friend adds 10 to the earlier 20.
    EXPECT_EQ(stars(), before + 30);
}

TEST_F(TournamentManager, GiftsComeFromPlayingFriendsInRangeAndWaitForTheFriendsList)
{
    // Read while no manager existed: the survival delegate keeps it, and
    // the manager takes it when it is made.
    auto* delegate = dynamic_cast<cSurvivalFBDelegate*>(m_facebook->delegate());
    ASSERT_NE(delegate, nullptr);
    EXPECT_EQ(delegate->onAppRequestReceived(0, "F1", "5S", 0), 1);
    auto& manager = make();
    EXPECT_EQ(manager.heldGifts(), 1u);
    // F9 is on no friends list, but no list has arrived yet, so the gift can't be judged and has
    // to wait. The two gifts from F2 fail the range 1 to 5 and are refused at once, which leaves
    // F1's and F9's.
    manager.onGiftReceived("F9", 5);
    manager.onGiftReceived("F2", 6);
    manager.onGiftReceived("F2", 0);
    EXPECT_EQ(manager.heldGifts(), 2u) << "out of range refused, the rest wait";
    const int before = stars();

    // The first gift's sender has placeholders in the name, to show that the name put into "%s
    // sent you %d stars" is not searched again. If it were, the 5 would land inside the name.
    std::vector<sFacebookUser> list = {person("F1", "Ada %d%s"), person("F2", "Ben")};
    manager.getUserFriendsCallback(list, 0);
    EXPECT_EQ(stars(), before + 5) << "F1 paid, the stranger dropped";
    EXPECT_EQ(manager.heldGifts(), 0u);
    ASSERT_EQ(kinds().back(), cTournamentNotification::GIFT_RECEIVED);
    EXPECT_EQ(m_queue.entries().back().second.message, L"Ada %d%s sent you 5 stars") << "names are not rescanned";

    manager.onGiftReceived("F2", 3);
    EXPECT_EQ(stars(), before + 8) << "a known friend is paid at once";
    // Without a login the gift is neither paid nor lost: it goes back to waiting even though F2 is
    // a known friend.
    m_facebook->setLoggedIn(false);
    manager.onGiftReceived("F2", 3);
    EXPECT_EQ(stars(), before + 8) << "no stars without a login";
    EXPECT_EQ(manager.heldGifts(), 1u);

    manager.sendGift();
    // The ids are joined with commas, and the data "5S" is the same text the delegate reads as 5
    // stars when a friend receives it.
    EXPECT_EQ(m_facebook->calls.back(), "invite F1,F2 5S 0 Have stars");
    EXPECT_FALSE(manager.isGiftSentToday());
    // Sending does not use up the day; only this call stores today's stamp, which isGiftSentToday
    // then goes by.
    manager.markGiftSent();
    EXPECT_TRUE(manager.isGiftSentToday());
    EXPECT_EQ(cGameState::getTime("last_time_gift_sended", 0), cTournamentEventManager::todayStamp());
}

TEST_F(TournamentManager, TheBestScoreIsSentBelongsToItsTournamentAndStopsOnceConfirmed)
{
    // With 20 already stored the server's 20 is no new tournament, which would drop the score
    // under test.
    cGameState::setInt("last_tournament_period_number", 20);
    auto& manager = make();
    // A score can go out only under a player id, so the test waits for the answer to the user
    // request.
    ASSERT_TRUE(run([&] { return !manager.user().id.empty(); }));
    manager.submitScore(300);
    // The lower score still causes a request, but the stored best of 300 is what it carries, so a
    // bad game cannot lower the ranking.
    manager.submitScore(200);
    ASSERT_TRUE(run([&] { return m_fake.requestCount(Kind::UpdateScore) == 2; }));
    for (const auto& request : m_fake.requests(Kind::UpdateScore))
        EXPECT_EQ(request.field("score"), "300") << "the stored best, not the lower score";
    EXPECT_EQ(std::count(m_facebook->calls.begin(), m_facebook->calls.end(), "score me 300"), 2)
        << "posted to Facebook as well";
    ASSERT_TRUE(run([&] { return cGameState::getInt("tournament_score_for_send_confirmed", 0) == 1; }));
    EXPECT_EQ(m_fake.score(20, "me"), 300);
    // Confirmed: two minutes pass without a resend.
    for (int i = 0; i < 130; ++i)
        manager.update(1.0f);
    nettest::runFor(50);
    EXPECT_EQ(m_fake.requestCount(Kind::UpdateScore), 2u);

    // Unconfirmed (a server error) it goes again after 60 s.
    m_fake.setMode(Kind::UpdateScore, ScoreServerFake::Mode::ErrorCode);
    manager.submitScore(400);
    // No time passes during this wait, so the seconds counted below start from the send.
    ASSERT_TRUE(run([&] { return m_fake.requestCount(Kind::UpdateScore) == 3; }, 0.0f));
    nettest::runFor(50);
    // 59 seconds stay just short of the interval. The 1.5 added after that make 60.5, and the
    // fourth request goes out.
    for (int i = 0; i < 59; ++i)
        manager.update(1.0f);
    EXPECT_EQ(m_fake.requestCount(Kind::UpdateScore), 3u);
    manager.update(1.5f);
    ASSERT_TRUE(run([&] { return m_fake.requestCount(Kind::UpdateScore) == 4; }, 0.0f));

    // A new tournament drops it.
    manager.onTournamentIdRecieved(true, {21, 100.0f}, nullptr, nullptr);
    EXPECT_EQ(cGameState::getInt("tournament_score_for_send", -1), 0);
    EXPECT_EQ(cGameState::getInt("tournament_score_for_send_number", -1), 21);
}

TEST_F(TournamentManager, WithoutAPlayerIdTheScoreIsKeptNotSent)
{
    // Logged out before the manager is made, so no user request goes out and the player id stays
    // empty.
    m_facebook->setLoggedIn(false);
    auto& manager = make();
    manager.submitScore(120);
    // 70 seconds pass the resend interval, which shows that the timer doesn't send a score without
    // an id either. The 120 stays stored.
    for (int i = 0; i < 70; ++i)
        manager.update(1.0f);
    nettest::runFor(50);
    EXPECT_EQ(m_fake.requestCount(Kind::UpdateScore), 0u);
    EXPECT_EQ(cGameState::getInt("tournament_score_for_send", 0), 120);
    EXPECT_TRUE(m_facebook->calls.empty());
}

TEST_F(TournamentManager, PlacesQueueALeadOrAnOvertakeAndResetPastAShrunkenRanking)
{
    auto& manager = make();
    manager.onFacebookUserInfo(person("me", "Robin"), 0);
    manager.getUserFriendsCallback({person("a", "Ada"), person("b", "Ben")}, 0);
    const size_t start = m_queue.queued();
    scores({{"me", 30}, {"a", 20}, {"b", 10}});
    // Places are kept as indexes from 0, with -1 for none, while notifications count from 1. Index
    // 0 here is first place.
    EXPECT_EQ(manager.currentPlace(), 0);
    EXPECT_EQ(m_queue.queued(), start) << "no earlier place";
    scores({{"me", 30}, {"a", 50}, {"b", 40}});
    ASSERT_EQ(kinds().back(), cTournamentNotification::TOURNAMENT_OVERTAKE);
    const auto& overtaken = m_queue.entries().back().second;
    // With 50 and 40 ahead of 30 the player drops from index 0 to index 2, shown as place 3. Index
    // 0 now belongs to a, who is reported at place 1.
    EXPECT_EQ(overtaken.place, 3);
    ASSERT_EQ(overtaken.items.size(), 1u);
    EXPECT_EQ(overtaken.items[0].user.id, "a") << "the one now at the player's old place";
    EXPECT_EQ(overtaken.items[0].place, 1);
    scores({{"me", 60}});
    EXPECT_EQ(kinds().back(), cTournamentNotification::TOURNAMENT_LEAD);
    // The player climbs from index 2 to 0, and the friend reported is again the one at the old
    // index, which is now b.
    EXPECT_EQ(m_queue.entries().back().second.items[0].user.id, "b");

    // Everyone at 0: a change of index means nothing.
    manager.getUserFriendsCallback({person("a", "Ada"), person("b", "Ben")}, 0);
    const size_t zero = m_queue.queued();
    scores({{"a", 0}});
    scores({{"me", 0}});
    EXPECT_EQ(m_queue.queued(), zero);

    // Place 2 of three, then a list of one friend: the old index is past it.
    scores({{"me", 1}, {"a", 3}, {"b", 2}});
    scores({{"me", 1}, {"a", 3}, {"b", 2}});
    EXPECT_EQ(manager.currentPlace(), 2);
    // The scores 3, 2 and 1 had put the player at index 2. Without b the table has just two rows,
    // so that index no longer exists. Both places go back to -1, because looking up the old place
    // would read past the end.
    manager.getUserFriendsCallback({person("a", "Ada")}, 0);
    scores({{"me", 1}, {"a", 3}});
    EXPECT_EQ(manager.currentPlace(), -1);
    EXPECT_EQ(manager.lastPlace(), -1);
}

TEST_F(TournamentManager, TheMapSchemeAndTheRankingList)
{
    auto& manager = make();
    // The scheme is the tournament number modulo 9, brought into 0 to 8 for negative numbers too:
    // 20 gives 2, and -4 gives 5. C++ leaves -4 % 9 at -4, which has to be raised by 9 before it
    // can serve as a scheme.
    for (const auto& c : std::vector<std::pair<int, int>>{{20, 2}, {9, 0}, {0, 0}, {-4, 5}, {-9, 0}, {-10, 8}}) {
        m_score->tournamentId = c.first;
        EXPECT_EQ(manager.currentMapScheme(), c.second) << c.first;
    }
    manager.onFacebookUserInfo(person("me", "Robin"), 0);
    std::vector<sFacebookUser> many;
    std::vector<std::pair<Engine::cString, int>> list;
    // The friends score 100 down to 79 and the player 1, so the player is last of 23.
    for (int i = 0; i < 22; ++i) {
        many.push_back(person("f" + std::to_string(i), "F"));
        list.emplace_back("f" + std::to_string(i), 100 - i);
    }
    manager.getUserFriendsCallback(many, 0);
    list.emplace_back("me", 1);
    scores(list);
    std::vector<cTournamentEventManager::sRankingItem> shown;
    Engine::cString id;
    manager.getRankingList(shown, id);
    // The list holds the first 20 rows and adds the player's own when it lies further down, with
    // its true place 23 rather than 21.
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_EQ(id, "me");
    EXPECT_EQ(shown.back().user.id, "me");
    EXPECT_EQ(shown.back().place, 23);
    EXPECT_EQ(shown[19].place, 20);
    std::string picture;
    EXPECT_FALSE(manager.getUserPicture(picture, "nobody"));

    // The triple reward lasts until the day's first tournament game is marked; after that the
    // multiplier is 1.
    EXPECT_EQ(manager.getRewardMultiplier(), 3);
    manager.markPlayedToday();
    EXPECT_EQ(manager.getRewardMultiplier(), 1);
    EXPECT_NE(cGameState::getTime("last_time_played_tournament", 0), 0);
}

TEST(TournamentText, EachValueTakesTheFirstFreePlaceholderOfItsLetterOnce)
{
    // Both values have the letter d, so their order decides: the first fills the first %d, the
    // second the next.
    EXPECT_EQ(fillText(L"%d new friends: %d stars", {{'d', L"2"}, {'d', L"20"}}), L"2 new friends: 20 stars");
    // The values need not follow the order of the text, because each looks for its own letter. The
    // inserted "%d" stays as it is.
    EXPECT_EQ(fillText(L"%d stars from %s", {{'s', L"%d"}, {'d', L"5"}}), L"5 stars from %d");
    // A doubled percent sign is no escape here. The second of the two forms %d with the letter
    // after it and takes the 1; %s has no value and the last %d none left, so both stay.
    EXPECT_EQ(fillText(L"%s%%d %d", {{'d', L"1"}}), L"%s%1 %d") << "a percent sign is just text";
    // A percent sign at the very end has no letter after it, so it is left alone and the value
    // goes unused.
    EXPECT_EQ(fillText(L"no places %", {{'d', L"1"}}), L"no places %");
}

} // namespace
