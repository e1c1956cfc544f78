// The tournament's notification queue over its own layout on the GL frame:
// one dialog at a time, an ignored overtake dropped, the win dialog's two
// shares each paying a quarter of the award once, the overtake's check box
// and play button, and the end dialog's rows.

#include "src/MenuFixture.h"

#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "game/world/cWorld.h"
#include "menus/cMessageBox.h"
#include "social/cFriend.h"
#include "social/cServerScore.h"
#include "social/cTournamentEnded.h"
#include "social/cTournamentNotification.h"
#include "social/cTournamentOvertake.h"
#include "social/cTournamentWin.h"
#include "state/cGameState.h"
#include "system/buttons/guiButtonEx.h"
#include "system/lists/guiList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Button centres on the 1024 x 768 screen: the message box sits at 352, 280;
// the win and overtake dialogs (480 x 420) at 272, 174.
constexpr float kMessageOk[2] = {512, 448};
// Taps use screen coordinates, so these values must follow any change of the layout. The button
// here is 84 right of the dialog's corner and 342 below it: 272 + 84 = 356 and 174 + 342 = 516.
constexpr float kFacebook[2] = {356, 516};
constexpr float kTwitter[2] = {432, 516};
constexpr float kTake[2] = {632, 534};
constexpr float kNotRemind[2] = {348, 484};
constexpr float kPlay[2] = {392, 544};

using Data = cTournamentEventManager::sNotificafionData;

sFacebookUser person(const std::string& id, const std::string& name)
{
    sFacebookUser user(sFacebookUser::BY_ID);
    user.id = id;
    user.name = name;
    return user;
}

// Logged in; every feed post is reported posted on the main-thread queue.
class PostingFacebook : public cFacebookComponentImpl {
public:
    // Starts logged in, so the share button can post straight away, and has no delegate, since the
    // tests use the post callback alone.
    PostingFacebook() : cFacebookComponentImpl(nullptr) { m_loginState = LOGGED_IN; }
    void init() override {}
    void start() override {}
    void login(uint32_t, FacebookCallback) override {}
    void logout(uint32_t, FacebookCallback) override {}
    void getUserInfo(const std::string&, uint32_t, FacebookCallback) override {}
    void getUserFriends(const std::string&, uint32_t, FacebookCallback) override {}
    void getUserGameFriends(const std::string&, uint32_t, FacebookCallback) override {}
    void getGroupInfo(const std::string&, uint32_t, FacebookCallback) override {}
    void checkLike(const std::string&, const std::string&, uint32_t, FacebookCallback) override {}
    void openProfile(const std::string&, const std::string&) override {}
    void postFeed(const std::string& caption, const std::string& description, const std::string&,
                  const std::string&, uint32_t, FacebookCallback callback) override
    {
        posts.push_back(caption + ": " + description);
        // The answer comes through the main-thread queue, after postFeed has returned, so the
        // dialog has to remember that it started this share. The 1 passed to the callback reports
        // success.
        Platform::postToMainThread([callback] {
            if (callback)
                callback(1);
        });
    }
    void sendRequest(const std::string&, const std::string&, const std::string&, int, uint32_t) override {}
    void inviteUsersInGame(const std::string&, const std::string&, const std::string&, int, uint32_t) override {}
    void sendRequestToAppFriends(const std::string&, const std::string&, uint32_t, FacebookCallback) override {}
    void setUserScore(const std::string&, int32_t) override {}
    void getAppRequests(uint32_t) override {}

    std::vector<std::string> posts;
};

class TournamentNotification : public MenuFixture {
protected:
    void SetUp() override
    {
        // The layout and its pictures have to be listed before the base SetUp runs, which is why
        // this loop comes first.
        for (const char* name : {"game/tournament_notification.xml", "atlases/tournament.png",
                                 "atlases/tournament_map.xml", "atlases/social.png", "atlases/social_map.xml",
                                 "social/avatar_placeholder.png", "atlases/level_dialogs.png",
                                 "atlases/level_dialogs_map.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        folders.writeBundlePlist("config", "<key>TweetStandIn</key><dict><key>Account</key><true/>"
                                           "<key>Outcome</key><string>sent</string></dict>");
        // The new settings count only after this reload. They give the tweet an account and the
        // outcome "sent", so the Twitter share succeeds without a network.
        Platform::reloadBundlePropertyLists();
        network->up = true;
        auto impl = std::make_unique<PostingFacebook>();
        m_facebook = impl.get();
        m_component = std::make_unique<cFacebookComponent>(std::move(impl));
        g_facebook_component = m_component.get();
        loginTwitter(nullptr);
        m_queue = std::make_unique<cTournamentNotification>();
    }
    void TearDown() override
    {
        // The queue goes first, because an open dialog may still use the Facebook component or
        // Twitter.
        m_queue.reset();
        releaseTwitter();
        g_facebook_component = nullptr;
        m_component.reset();
        // The play button switches the program to the level mode; putting it back keeps that from
        // reaching the next test.
        cApp::m_mode = cApp::MODE_SPLASH;
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // One frame of the queue; drawn.
    bool frame()
    {
        // The result tells whether a dialog is open after this update. Drawing follows the update,
        // so a dialog is drawn in the same frame that opens it.
        const bool shown = m_queue->update(kDt);
        drawFrame([&] { m_queue->draw(); });
        return shown;
    }
    void tapAt(float x, float y)
    {
        // The queue is updated and the main-thread tasks are run while the tap is played, so the
        // button reacts and a share's answer can arrive before the tap returns.
        tap(x, y, [&] {
            m_queue->update(kDt);
            Platform::runMainThreadTasks();
        });
    }
    int stars() const { return cApp::m_gameState->getStars(); }

    PostingFacebook* m_facebook = nullptr;
    std::unique_ptr<cFacebookComponent> m_component;
    std::unique_ptr<cTournamentNotification> m_queue;
};

TEST_F(TournamentNotification, EntriesOpenOneAFrameAndAnIgnoredOvertakeIsDropped)
{
    Data friends, gift, overtake;
    friends.message = L"2 new friends: 20 stars";
    gift.message = L"Ada sent you 5 stars";
    // After the person come place, score and award: Ada is first with 50 points and no stars.
    overtake.items.emplace_back(person("a", "Ada"), 1, 50, 0);
    m_queue->push(cTournamentNotification::FRIENDS_REWARD, friends);
    m_queue->push(cTournamentNotification::TOURNAMENT_OVERTAKE, overtake);
    m_queue->push(cTournamentNotification::GIFT_RECEIVED, gift);
    // Set after the push on purpose: the flag counts when an entry's turn comes, not when it is
    // queued.
    cGameState::setInt("ignore_overtake", 1);

    EXPECT_TRUE(frame());
    // The open dialog is given as its kind plus 1, so that 0 can mean none. Kind 4 reads as 5
    // here.
    EXPECT_EQ(m_queue->current(), 5);
    EXPECT_EQ(m_queue->queued(), 2u);
    EXPECT_TRUE(log.contains("(II) tournament notification: kind 4"));
    auto* box = dynamic_cast<cMessageBox*>(m_queue->dialog());
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getText(0), L"2 new friends: 20 stars");
    savePng("-friends");
    EXPECT_TRUE(frame()) << "still open";
    // OK closes it; the frame after drops the ignored overtake, the next opens the gift.
    tapAt(kMessageOk[0], kMessageOk[1]);
    EXPECT_EQ(m_queue->current(), 0);
    // Dropping the overtake uses up this whole frame: nothing opens, and the gift is still queued.
    // Callers must not take a false from update for an empty queue.
    EXPECT_FALSE(frame());
    EXPECT_EQ(m_queue->queued(), 1u);
    EXPECT_TRUE(log.contains("(II) tournament notification: kind 3 ignored"));
    EXPECT_TRUE(frame());
    EXPECT_EQ(m_queue->current(), 6);
    EXPECT_TRUE(log.contains("(II) tournament notification: kind 5"));
    EXPECT_EQ(m_queue->queued(), 0u);
}

TEST_F(TournamentNotification, TheWinPaysAQuarterOfTheAwardOncePerNetwork)
{
    Data won;
    won.score = 700;
    won.place = 2;
    won.award = 100;
    m_queue->push(cTournamentNotification::TOURNAMENT_WIN, won);
    const int before = stars();
    ASSERT_TRUE(frame());
    auto* win = dynamic_cast<cTournamentWin*>(m_queue->dialog());
    ASSERT_NE(win, nullptr);
    // A quarter of the 100 stars won, paid for each network.
    EXPECT_EQ(win->bonus(), 25);
    EXPECT_EQ(win->facebookText(), "I scored 700 in the Brick Guard friends tournament and won a place!");
    savePng("-opened");

    // A completion of a share this dialog did not start pays nothing.
    win->onShared(0, true);
    EXPECT_EQ(stars(), before);

    guiButtonEx* facebook = win->button(0);
    guiButtonEx* twitter = win->button(1);
    ASSERT_NE(facebook, nullptr);
    ASSERT_NE(twitter, nullptr);
    tapAt(kFacebook[0], kFacebook[1]);
    Platform::runMainThreadTasks();
    EXPECT_EQ(m_facebook->posts.size(), 1u);
    EXPECT_EQ(m_facebook->posts[0], "Brick Guard: " + win->facebookText());
    // The shown award grows by the bonus, from 100 to 125, but the player's stars rise by 25
    // alone. The award itself is not paid by this dialog; the manager has done that by the time it
    // queues the win.
    EXPECT_EQ(win->shownAward(), 125);
    EXPECT_EQ(stars(), before + 25);
    EXPECT_FALSE(facebook->m_enabled);
    // Another tap on the same place must neither post again nor pay again, since each network
    // gives its quarter once.
    tapAt(kFacebook[0], kFacebook[1]);
    Platform::runMainThreadTasks();
    EXPECT_EQ(m_facebook->posts.size(), 1u) << "the button is disabled";
    EXPECT_EQ(stars(), before + 25);

    tapAt(kTwitter[0], kTwitter[1]);
    Platform::runMainThreadTasks();
    // The second network adds its own 25, which makes 150 shown and 50 stars paid in all.
    EXPECT_EQ(win->shownAward(), 150);
    EXPECT_EQ(stars(), before + 50);
    EXPECT_EQ(m_queue->current(), 2) << "shares keep it open";
    for (int i = 0; i < 90; ++i)
        frame();
    savePng("-shared");

    // "Take" closes it with the day's story.
    tapAt(kTake[0], kTake[1]);
    // Taking the award closes the dialog, and the story time stored with it shows that the day's
    // story was handled.
    EXPECT_EQ(m_queue->current(), 0);
    EXPECT_NE(cGameState::getInt("last_story_post_time", 0), 0);
}

TEST_F(TournamentNotification, TheOvertakeBoxTogglesTheProfileAndPlayOpensThisWeeksMap)
{
    // Tournament 20 decides the map opened below: 20 modulo 9 is 2, the mission expected after the
    // tap on play.
    cServerScore score;
    score.tournamentId = 20;
    cTournamentEventManager events;
    // The dialog finds the manager through this global, which points at a local object and so has
    // to be cleared before the test ends.
    cApp::m_tournamentEvents = &events;
    Data overtake;
    overtake.items.emplace_back(person("a", "Ada"), 1, 400, 0);
    overtake.user = person("me", "Robin");
    overtake.score = 300;
    overtake.place = 2;
    m_queue->push(cTournamentNotification::TOURNAMENT_OVERTAKE, overtake);
    ASSERT_TRUE(frame());
    ASSERT_EQ(m_queue->current(), 4);
    auto* dialog = dynamic_cast<cTournamentOvertake*>(m_queue->dialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->getObject(cTournamentOvertake::kNotRemind), nullptr);
    tapAt(kNotRemind[0], kNotRemind[1]);
    // Each tap writes the box to the profile at once, 1 for ticked and 0 for cleared, so the
    // choice holds however the dialog is closed.
    EXPECT_EQ(cGameState::getInt("ignore_overtake", -1), 1);
    frame();
    savePng("-ticked");
    tapAt(kNotRemind[0], kNotRemind[1]);
    EXPECT_EQ(cGameState::getInt("ignore_overtake", -1), 0);

    // Starts from another mode, so that the change to the level mode can only come from the play
    // button.
    cApp::m_mode = cApp::MODE_MAIN_MENU;
    tapAt(kPlay[0], kPlay[1]);
    EXPECT_TRUE(dialog->playChosen());
    EXPECT_EQ(cApp::m_mode, cApp::MODE_LEVEL);
    EXPECT_TRUE(cApp::m_gameState->isTournament());
    EXPECT_EQ(cApp::m_gameState->m_lastMission, 2);
    // A world that is not found may give a negative index; the first world is then used.
    EXPECT_EQ(cApp::m_gameState->m_lastWorld, std::max(0, cWorld::getWorldIndex(100)));
    // The dialog is still there after the tap, so playChosen could be read above. This update
    // removes it, and the pointer must not be used afterwards.
    EXPECT_FALSE(m_queue->update(kDt)) << "closed the frame after";
    cApp::m_tournamentEvents = nullptr;
}

TEST_F(TournamentNotification, TheEndShowsTheFirstThreeWithAwardsAndThePlayer)
{
    Data ended;
    // The rows get places 1 to 3, scores 900, 800 and 700, and awards 100, 50 and 25, as each
    // shift halves the award.
    for (int i = 0; i < 3; ++i)
        ended.items.emplace_back(person("f" + std::to_string(i), "Friend " + std::to_string(i + 1)), i + 1,
                                 900 - 100 * i, 100 >> i);
    ended.user = person("me", "Robin");
    ended.score = 300;
    ended.place = 5;
    m_queue->push(cTournamentNotification::TOURNAMENT_ENDED, ended);
    ASSERT_TRUE(frame());
    auto* dialog = dynamic_cast<cTournamentEnded*>(m_queue->dialog());
    ASSERT_NE(dialog, nullptr);
    ASSERT_NE(dialog->list(), nullptr);
    // Three winners and the player's own row, which comes last at index 3.
    ASSERT_EQ(dialog->list()->getItemCount(), 4u);
    auto* first = dynamic_cast<cFriend*>(dialog->list()->getItem(0));
    auto* player = dynamic_cast<cFriend*>(dialog->list()->getItem(3));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(first->place(), 1);
    EXPECT_EQ(first->score(), 900);
    EXPECT_EQ(player->person().id, "me");
    // The player finished fifth, yet the row gets 0 instead of 5, so the place given in the entry
    // must not be expected on the row itself.
    EXPECT_EQ(player->place(), 0) << "no place on the player's row";
    frame();
    savePng("-rows");
}

} // namespace
