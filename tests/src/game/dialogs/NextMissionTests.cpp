// The mission-won dialog over its own layout: one count-up stage per frame,
// a touch passing them all at once with one final sound, buttons that wait
// for the end while the base's results do not, the rewarded video credited
// once and only for its own request, the score backup, the medals and the
// post and tweet texts.

#include "DialogsFixture.h"
#include "Engine/net/NetFixture.h"

#include "game/dialogs/cNextMission.h"
#include "logic/cStringManager.h"
#include "options/cProfileDialog.h"
#include "online/cFacebookStoriesManager.h"
#include "TwitterDelegate.h"
#include "social/cSurvivalFBDelegate.h"
#include "store/cBonusActions.h"
#include "store/cMay9BonusAction.h"
#include "support/LocalHttpServer.h"
#include "system/widgets/cAnimatedText.h"
#include "system/particles/cExplodingManager.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "tgn/cProfileBackupClient.h"
#include "tgn/cServiceManager.h"

#include "DateTime.h"

#include <chrono>
#include <ctime>
#include <functional>
#include <thread>

namespace {

// Dialog at (212, 144): its controls' centres on the screen.
constexpr float kMainMenu[2] = {324, 584};
// These points must follow the dialog's layout. If a control or the dialog moves, the taps miss
// and tests fail with no callback fired rather than with a layout error.
constexpr float kMissionList[2] = {512, 584};
constexpr float kVideo[2] = {512, 512};
constexpr float kFacebook[2] = {656, 584};
constexpr float kTwitter[2] = {720, 584};
// Lies left of and above the dialog at (212, 144), so a touch here passes the count-up without
// landing on a control.
constexpr float kOutside[2] = {60, 60};

// The data pointer is one of the fixture's int counters, which must stay alive as long as the
// dialog can call back.
void countCall(void* data) { ++*static_cast<int*>(data); }

// Holds one dialog with a counter behind each of its four callbacks, so a test can tell which
// button fired and how often. The helpers drive it one frame at a time, since the count-up moves
// on with processInput.
class NextMission : public DialogsFixture {
protected:
    void SetUp() override
    {
        DialogsFixture::SetUp();
        // The particle manager and the strings exist before the dialog is built, and TearDown
        // takes them away in the opposite order.
        cApp::m_particles = new cExplodingManager();
        strings = std::make_unique<Engine::cStringManager>();
        dialog = std::make_unique<cNextMission>();
        dialog->setOnMainMenu(countCall, &mainMenuCalls);
        dialog->setOnMissionList(countCall, &missionListCalls);
        dialog->setLeftButtonCallback(countCall, &restartCalls);
        dialog->setRightButtonCallback(countCall, &nextCalls);
    }
    void TearDown() override
    {
        // The dialog goes first, while the particle manager and strings that were there during its
        // life still exist. The base fixture is torn down last.
        dialog.reset();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        strings.reset();
        destroyBonusActions();
        DialogsFixture::TearDown();
    }

    // The mission score is the sum of the four counts, so results(10, 20, 30, 40) gives 100, while
    // the world score stays at 900. The lower-case w in the world name matters: the message tests
    // expect "Towers & Walls".
    static cNextMission::sResults results(int killed, int built, int spent, int saved, int stars = 3)
    {
        cNextMission::sResults r;
        r.killed = killed;
        r.built = built;
        r.spent = spent;
        r.saved = saved;
        r.missionScore = killed + built + spent + saved;
        r.worldScore = 900;
        r.stars = stars;
        r.missionNumber = 4;
        r.worldName = "Towers & walls";
        return r;
    }
    // Fills before showing. The same dialog may be opened again within a test, and its callback
    // counters then go on from their earlier values.
    void open(int award, const cNextMission::sResults& r)
    {
        dialog->fill(award, r);
        dialog->show(true);
    }
    // The touch state advances first, so that the dialog sees this frame's press or release. The
    // result is what processInput reported for this one frame.
    bool frame()
    {
        touch->frame();
        return dialog->processInput(kDt);
    }
    bool tapAt(const float (&point)[2])
    {
        bool fired = false;
        // processInput stands left of the || so that it runs on each call, even after an earlier
        // one has returned true. Swapping the operands would skip the dialog's later frames of the
        // tap.
        tap(point[0], point[1], [&] { fired = dialog->processInput(kDt) || fired; });
        return fired;
    }
    // A missing widget counts as not visible, so an id that is not in the layout reads the same as
    // a hidden one.
    bool visible(int id) { return getWidget(id) && getWidget(id)->m_visible; }
    guiObject* getWidget(int id) { return dialog->getObject(id); }
    // Labels have the odd ids 113 to 119 and each count is the next even one: stage 0 gives 114
    // and stage 3 gives 120. The result is null if the widget is missing or of another type.
    cAnimatedText* count(int stage) { return dynamic_cast<cAnimatedText*>(getWidget(114 + 2 * stage)); }
    // Reads the value the animation is heading for, so the answer does not depend on how many
    // frames have run since the stars changed.
    int starsShown() { return dynamic_cast<cAnimatedText*>(getWidget(cNextMission::kStars))->getTargetValue(); }

    std::unique_ptr<Engine::cStringManager> strings;
    std::unique_ptr<cNextMission> dialog;
    int mainMenuCalls = 0, missionListCalls = 0, restartCalls = 0, nextCalls = 0;
};

TEST_F(NextMission, EachStageStartsOnALaterFrameThanTheOneBefore)
{
    // Counts with nothing to count finish in the frame they start.
    open(4, results(0, 0, 0, 0));
    for (int id = 113; id <= 120; ++id)
        EXPECT_FALSE(visible(id)) << id;
    // In the first frame the killed row appears and its zero count ends at once, so the stage is
    // already 1. The last row repeats the one before: after stage 4 a further frame starts
    // nothing.
    const struct {
        int stage;         // after the frame
        int lastLabel;     // the last label shown
        size_t effects;    // one per started count
    } frames[] = {{1, 113, 1}, {2, 115, 2}, {3, 117, 3}, {4, 119, 4}, {4, 119, 4}};
    for (size_t f = 0; f < std::size(frames); ++f) {
        frame();
        EXPECT_EQ(dialog->stage(), frames[f].stage) << "frame " << f;
        EXPECT_EQ(dialog->effectCount(), frames[f].effects) << "frame " << f;
        for (int label = 113; label <= 119; label += 2) {
            EXPECT_EQ(visible(label), label <= frames[f].lastLabel) << "frame " << f << " label " << label;
            EXPECT_EQ(visible(label + 1), label <= frames[f].lastLabel) << "frame " << f << " count " << label + 1;
        }
    }
    // One count sound for each of the four rows, and one final sound although a further frame ran
    // after the end.
    EXPECT_EQ(playing(cNextMission::kCountSound), 4u);
    EXPECT_EQ(playing(cNextMission::kFinalSound), 1u);
    drawFrame([&] { dialog->draw(); });
    dialog->fill(4, results(0, 0, 0, 0));
    EXPECT_EQ(dialog->effectCount(), 0u) << "a fill starts without effects";
}

TEST_F(NextMission, ARefillDuringTheFirstCountStartsItAgain)
{
    // Unlike the zero counts, 40 takes several frames, so the refill arrives while stage 0 is
    // still running.
    open(3, results(40, 5, 300, 12));
    frame();
    ASSERT_TRUE(visible(113));
    dialog->fill(2, results(8, 1, 1, 1));
    EXPECT_FALSE(visible(113));
    frame();
    EXPECT_TRUE(visible(113)) << "the killed row of the new fill";
    EXPECT_EQ(count(0)->getTargetValue(), 8);
    // One sound from the first fill's killed count and one from its restart. No later row has
    // started yet.
    EXPECT_EQ(playing(cNextMission::kCountSound), 2u);
}

TEST_F(NextMission, AStageWaitsForItsCountThenATouchPassesTheRestAtOnce)
{
    open(3, results(40, 5, 300, 12));
    frame();
    ASSERT_EQ(dialog->stage(), 0);
    ASSERT_NE(count(0), nullptr);
    EXPECT_EQ(count(0)->getTargetValue(), 40);
    EXPECT_FALSE(count(0)->isFinished());
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(dialog->stage(), 0) << "the killed count takes half a second";
    EXPECT_FALSE(visible(115));

    // A single frame with the finger down has to start the three remaining rows and reach the
    // final stage.
    touch->press({kOutside[0], kOutside[1]});
    frame();
    EXPECT_EQ(dialog->stage(), cNextMission::kDoneStage);
    for (int id = 113; id <= 120; ++id)
        EXPECT_TRUE(visible(id)) << id;
    EXPECT_EQ(count(3)->getTargetValue(), 12);
    // The final stage means that all rows have been started, not that their numbers have arrived.
    // Code that needs the settled numbers must ask the counts themselves.
    EXPECT_FALSE(count(3)->isFinished()) << "the counts go on counting on screen";
    // The finger stays down for another frame and is then lifted. Neither may play the final sound
    // again or start a row twice.
    frame();
    touch->release();
    frame();
    EXPECT_EQ(playing(cNextMission::kFinalSound), 1u) << "the final sound once";
    // One sound from the first row's normal start and three from the rows the touch started.
    EXPECT_EQ(playing(cNextMission::kCountSound), 4u);
    EXPECT_EQ(mainMenuCalls + missionListCalls + restartCalls + nextCalls, 0);
}

TEST_F(NextMission, ButtonsWaitForTheEndWhileTheBaseResultsDoNot)
{
    open(2, results(40, 5, 300, 12));
    frame();
    // The tap that passes the count-up does not press the button under it.
    EXPECT_FALSE(tapAt(kMainMenu));
    EXPECT_EQ(mainMenuCalls, 0);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(dialog->stage(), cNextMission::kDoneStage);
    EXPECT_TRUE(tapAt(kMainMenu));
    EXPECT_EQ(mainMenuCalls, 1);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(params->count("tap_mainmenu_in_nextmission_win"), 1);
    // Leaving the dialog reports the event once; the tap that merely passed the count-up reported
    // nothing.
    ASSERT_EQ(params->parameterEvents.size(), 1u);
    EXPECT_EQ(params->parameterEvents[0].name, "post_story");
    EXPECT_EQ(params->parameterEvents[0].key, "type");
    EXPECT_EQ(params->parameterEvents[0].value, "earn");

    // The back key stands for the right button (next) during the count-up.
    open(2, results(40, 5, 300, 12));
    frame();
    cApp::m_backRequest = true;
    EXPECT_TRUE(frame());
    EXPECT_EQ(nextCalls, 1);
    // Back closes the dialog from the middle of the count-up without first running it to its end,
    // yet the event is reported here as well.
    EXPECT_LT(dialog->stage(), cNextMission::kDoneStage);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_EQ(params->parameterEvents.size(), 2u);
    // The one call is the main-menu tap of the first half; back must reach the right button's
    // callback alone.
    EXPECT_EQ(mainMenuCalls + missionListCalls + restartCalls, 1);
}

TEST_F(NextMission, AVideoAddsItsStarsOnceAndOnlyForItsOwnRequest)
{
    startAds();
    ASSERT_EQ(ads->m_state, cMoPubDelegate::STATE_LOADED);
    cApp::m_gameState->setStars(10);
    open(4, results(0, 0, 0, 0, 3));
    // Four frames bring the zero counts to their end, after which the buttons react; the fifth is
    // spare.
    for (int i = 0; i < 5; ++i)
        frame();
    auto* video = dynamic_cast<guiButtonEx*>(getWidget(cNextMission::kVideo));
    ASSERT_NE(video, nullptr);
    EXPECT_TRUE(video->isEnabled());
    EXPECT_EQ(dialog->videoStars(), 5);

    EXPECT_TRUE(tapAt(kVideo));
    EXPECT_EQ(params->count("tap_view_ads_for_stars"), 1);
    EXPECT_TRUE(dialog->videoPending());
    EXPECT_TRUE(dialog->isShown());
    // The tap only starts the request, which stays pending until the queued answer is delivered
    // here. The reward comes with the answer: 10 + 5 = 15 stars owned, and 3 + 5 = 8 shown in the
    // dialog.
    drain();
    EXPECT_FALSE(dialog->videoPending());
    EXPECT_EQ(cApp::m_gameState->getStars(), 15);
    EXPECT_EQ(cGameState::getInt("watch_video_count", 0), 1);
    EXPECT_EQ(starsShown(), 8);
    EXPECT_TRUE(dialog->videoWatched());

    // Another requester's video, with the next one loaded: nothing more here.
    drain();
    ASSERT_EQ(ads->m_state, cMoPubDelegate::STATE_LOADED);
    // Shown directly and not through the dialog's button, so the dialog has no request pending
    // when this video is dismissed.
    ads->showMoPub();
    drain();
    EXPECT_EQ(cApp::m_gameState->getStars(), 15);
    frame();
    EXPECT_FALSE(video->isEnabled()) << "one video per dialog";
    tapAt(kVideo);
    drain();
    EXPECT_EQ(cApp::m_gameState->getStars(), 15);
    EXPECT_EQ(cGameState::getInt("watch_video_count", 0), 1);
}

TEST_F(NextMission, ARequestThatFailedOrWasRefilledCreditsNoLaterDismissal)
{
    cApp::m_gameState->setStars(0);
    const struct {
        const char* name;
        std::function<void()> between;   // after the request, before a foreign dismissal
    } cases[] = {
        {"the show failed", [this] { ads->onStateChanged(cMoPubDelegate::STATE_FAILED); }},
        {"the dialog was filled again", [this] { dialog->fill(2, results(0, 0, 0, 0)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case, so no watched or pending state is carried over. It has none
        // of the fixture's callbacks, which this test does not need.
        dialog = std::make_unique<cNextMission>();
        startAds();
        open(4, results(0, 0, 0, 0));
        for (int i = 0; i < 5; ++i)
            frame();
        // Pressed, but the stand-in's answer is held back.
        touch->press({kVideo[0], kVideo[1]});
        frame();
        touch->release();
        frame();
        ASSERT_TRUE(dialog->videoPending());
        // Drops the queued answer, so the request stays open and the states passed by hand below
        // are what the dialog sees.
        Platform::clearMainThreadTasks();
        c.between();
        EXPECT_FALSE(dialog->videoPending());
        // The dismissal arrives with no request pending, so it must neither add stars nor mark the
        // video as watched.
        ads->onStateChanged(cMoPubDelegate::STATE_DISMISSED);
        EXPECT_EQ(cApp::m_gameState->getStars(), 0);
        EXPECT_FALSE(dialog->videoWatched());
    }
}

TEST_F(NextMission, OnlyAwardsTwoToFourShowAMedalAndGoldIsDrawnInItsColour)
{
    const struct {
        int award;
        int medal;   // 0 none
    } cases[] = {{0, 0}, {1, 0}, {2, 107}, {3, 108}, {4, 109}, {5, 0}};
    // The same dialog is filled for each award, so a fill also has to hide the previous medal:
    // award 3 takes away 107, and award 5 takes away 109.
    for (const auto& c : cases) {
        dialog->fill(c.award, results(1, 1, 1, 1));
        for (int id = 107; id <= 109; ++id)
            EXPECT_EQ(visible(id), id == c.medal) << "award " << c.award << " medal " << id;
    }
    // The pixel read below is the medal's centre: 212 + 40 + 32 = 284 across and 144 + 80 + 32 =
    // 256 down.
    open(4, results(1, 2, 3, 4));
    drawFrame([&] { dialog->draw(); });
    // The gold medal (64 x 64 at (40, 80) of the dialog at (212, 144)).
    EXPECT_TRUE(nearColor(pixel(284, 256), sRGBA{246, 196, 30, 255}, 3)) << pixel(284, 256);
}

TEST_F(NextMission, ThePostAndTweetArePrintedFromTheirTranslatedFormats)
{
    open(4, results(10, 20, 30, 40));
    EXPECT_EQ(dialog->facebookMessage(),
              "I won mission 4 of Towers & Walls in Brick Guard with 100 points (world score 900)!");
    EXPECT_EQ(dialog->twitterMessage(), "Mission 4 of Towers & Walls won with 100 points, world score 900!");
    EXPECT_EQ(dialog->facebookUrl(), "http://localhost/brickguard");
    // Twenty kilobytes of world name do not overrun anything.
    cNextMission::sResults r = results(1, 1, 1, 1);
    // Searching for the name together with the words that follow it proves that the text was not
    // cut off within or right after the name.
    r.worldName.assign(20000, 'w');
    dialog->fill(4, r);
    EXPECT_NE(dialog->facebookMessage().find(r.worldName + " in Brick Guard"), std::string::npos);
}

TEST_F(NextMission, PostingWithoutNetworkOpensTheNoticeThatTakesTheInput)
{
    network->up = false;
    open(4, results(0, 0, 0, 0));
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_TRUE(tapAt(kFacebook));
    ASSERT_NE(dialog->popup(), nullptr);
    // The tap is counted when the post goes ahead, not when the notice opens instead; the same tap
    // with the network up counts 1 below.
    EXPECT_EQ(params->count("tap_facebook_post_in_nextmission_win"), 0);
    EXPECT_TRUE(dialog->isShown()) << "a post does not close the dialog";
    // The notice's OK (centred at (512, 448) of the 420 x 220 notice) closes it;
    // the main-menu button under it does nothing meanwhile.
    tapAt(kMainMenu);
    EXPECT_EQ(mainMenuCalls, 0);
    // The notice gets its input through the dialog's own processInput, so the test drives the
    // dialog here too.
    tap(512, 448, [&] { dialog->processInput(kDt); });
    EXPECT_EQ(dialog->popup(), nullptr);
    network->up = true;
    initFacebook(new cSurvivalFBDelegate());
    EXPECT_TRUE(tapAt(kFacebook));
    EXPECT_EQ(params->count("tap_facebook_post_in_nextmission_win"), 1);
    EXPECT_TRUE(log.contains("\"path\":\"share\",\"parameters\":{\"text\":\"I won mission 4")) << log.text();
    drain();
    releaseFacebook();
}

TEST_F(NextMission, TheTweetCarriesTheHashTagAndTheStoryGateCountsFromTheLastPost)
{
    network->up = true;
    folders.writeBundlePlist("config", "<key>TwitterAppKey</key><string>k</string>"
                                       "<key>TwitterAppSecret</key><string>s</string>"
                                       "<key>TweetUrl</key><string>http://localhost/share</string>"
                                       "<key>TwitterHashTag</key><string>#brickguard</string>"
                                       "<key>TweetStandIn</key><dict><key>Account</key><true/></dict>");
    // The lists are read again after the plist is written and before Twitter is set up, so that
    // the setup finds these keys.
    Platform::reloadBundlePropertyLists();
    initTwitter();
    cApp::m_storiesManager = std::make_unique<Engine::cFacebookStoriesManager>(
        "facebook/facebook.xml", initFacebook(new cSurvivalFBDelegate()));
    int stored = 0;
    for (int win = 0; win < 2; ++win) {
        SCOPED_TRACE(win);
        // Without this, the first win's story line would still be in the log and the second win's
        // check for its absence would fail.
        log.clear();
        open(4, results(1, 2, 3, 4));
        // Passes the count-up, since the nonzero counts would otherwise keep the buttons waiting.
        tapAt(kOutside);
        ASSERT_EQ(dialog->stage(), cNextMission::kDoneStage);
        EXPECT_TRUE(tapAt(kTwitter));
        EXPECT_TRUE(log.contains("Tweet sheet: \"Mission 4 of Towers & Walls won with 10 points, world score 900! "
                                 "#brickguard\" http://localhost/share"))
            << log.text();
        EXPECT_TRUE(tapAt(kMissionList));
        EXPECT_EQ(missionListCalls, win + 1);
        // Read after the mission-list tap, because closing the dialog is what triggers the story.
        const int now = cGameState::getInt("last_story_post_time", 0);
        if (win == 0) {
            EXPECT_TRUE(log.contains("post story to endpoint me/brickguard:earn")) << log.text();
            EXPECT_NE(now, 0);
            // As if that post was two hours ago: still within the day's gate.
            const std::time_t then = std::time(nullptr) - 2 * 3600;
            std::tm local{};
            localtime_r(&then, &local);
            // Backdating the stored time also makes a wrong rewrite visible: a second win that
            // stored the current time would no longer match it.
            stored = static_cast<int>(Engine::packDateTime(local));
            cGameState::setInt("last_story_post_time", stored);
        } else {
            EXPECT_FALSE(log.contains("post story to endpoint")) << "within the gate";
            EXPECT_EQ(now, stored) << "a story not posted does not restart the gate";
        }
    }
    // The event is reported on each close, even when the gate holds the story itself back.
    EXPECT_EQ(params->parameterEvents.size(), 2u) << "post_story each time";
    drain();
    // The stories manager was built on the Facebook delegate, so it goes before that delegate is
    // released.
    cApp::m_storiesManager.reset();
    releaseFacebook();
    releaseTwitter();
}

TEST_F(NextMission, InACooperativeGameShowingDisablesRestart)
{
    for (int mode : {0, 1, 2}) {
        cApp::m_gameState->m_gameMode = mode;
        // A dialog of its own for each mode, so that a button disabled by one showing cannot
        // affect the next.
        cNextMission won;
        won.fill(3, results(0, 0, 0, 0));
        won.show(true);
        ASSERT_NE(won.getObject(1), nullptr);
        EXPECT_EQ(won.getObject(1)->isEnabled(), mode != 2) << mode;
        won.show(false);
    }
}

TEST_F(NextMission, TheMay9LineShowsWhileItsActionRunsOnItsWorld)
{
    createBonusActions();
    open(4, results(0, 0, 0, 0));
    EXPECT_FALSE(dialog->showsBonusLine()) << "inactive";
    auto* may9 = dynamic_cast<cMay9BonusAction*>(findBonusAction("may9"));
    ASSERT_NE(may9, nullptr);
    may9->start();
    // The dialog is not filled again between these changes, so the answer has to follow the
    // action's state and the last world at the time of the call.
    cApp::m_gameState->m_lastWorld = may9->getBonusWorld();
    EXPECT_TRUE(dialog->showsBonusLine());
    cApp::m_gameState->m_lastWorld = may9->getBonusWorld() + 1;
    EXPECT_FALSE(dialog->showsBonusLine()) << "another world";
}

// ---- the score backup over a backup service on 127.0.0.1 ----------------------------

using nettest::runUntil;

TEST_F(NextMission, TheEndOfTheCountUpBacksUpOnlyARisenScoreAndOnlyOnce)
{
    // With a proxy set, requests meant for the local server could be sent elsewhere. The change
    // holds for the whole test process.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    network->up = true;
    LocalHttpServer server;
    auto hub = std::make_unique<tgn::cServiceManager>();
    hub->setSigner("0123456789abcdefABCDEF0123456789");
    hub->registerClient(std::make_unique<tgn::cProfileBackupClient>());
    cProfileDialog::attachServiceDelegates();
    // The answer is queued before the request is made. It names this same server as the backup
    // service, so later uploads are counted by the same requestCount.
    server.enqueue(LocalHttpServer::Response::ok("<Services><backupService>" + server.url("") +
                                                 "</backupService><applicationSlug>/bg</applicationSlug></Services>"));
    hub->requestConfig(server.url("/services.xml"));
    // The client becomes available only once the configuration has arrived, so the cases must not
    // start before this.
    ASSERT_TRUE(runUntil([&] { return cProfileDialog::hasClient(); })) << log.text();
    cApp::m_gameState->save();
    // The two worlds add up to 300 + 45 = 345, the score that each case's stored value is compared
    // with.
    cGameState::setInt("worlds_score_count", 2);
    cGameState::setInt("world_0_score", 300);
    cGameState::setInt("world_1_score", 45);

    // 100 is below 345 and leads to an upload. An equal 345 and a higher 400 do not, so the score
    // must have truly risen.
    const struct {
        int stored;
        size_t uploads;
    } cases[] = {{100, 1}, {345, 0}, {400, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        cGameState::setInt("last_saved_profile_score", c.stored);
        // Taken anew for each case, as the server's count already includes the configuration
        // request and earlier uploads.
        const size_t before = server.requestCount();
        if (c.uploads)
            server.enqueue(LocalHttpServer::Response::ok(R"({"profile_id": 21})"));
        open(4, results(40, 5, 300, 12));
        frame();
        touch->press({kOutside[0], kOutside[1]});
        frame();
        // Further frames at the final stage, with the finger down and then lifted, must not send a
        // second upload.
        frame();
        touch->release();
        frame();
        ASSERT_EQ(dialog->stage(), cNextMission::kDoneStage);
        if (c.uploads) {
            // A negative pending score means that no upload is waiting for its answer, so the case
            // ends with the upload complete.
            ASSERT_TRUE(runUntil([&] { return cProfileDialog::pendingSavedScore() < 0; })) << log.text();
        }
        EXPECT_EQ(server.requestCount(), before + c.uploads);
        dialog->show(false);
    }
    // The dialog goes before the service hub it uploads through, and the local server outlives
    // both.
    dialog.reset();
    hub.reset();
}

} // namespace
