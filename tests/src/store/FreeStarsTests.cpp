// The free-star page over the game's own layout and art, driven by taps:
// which offers it shows for each profile, and each offer paid once through
// the real stand-ins (the mail composer, the interstitial advertisement,
// the Facebook client and the tweet sheet).

#include "src/MenuFixture.h"

#include "FacebookDelegate.h"
#include "TwitterDelegate.h"
#include "cMoPubDelegate.h"
#include "helpers/cInterstitialStandIn.h"
#include "map/cSelectionManager.h"
#include "shell/AppGlue.h"
#include "shop/cPageTower.h"
#include "shop/cShop.h"
#include "social/cRateMe.h"
#include "social/cSurvivalFBDelegate.h"
#include "store/cFreeStars.h"
#include "store/cStoreOverlays.h"
#include "system/buttons/guiButtonEx.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The offers of the shipped layout by button id.
enum : int {
    // The ids follow the layout's buttons and not the order of the rows: row 0 is 102 and row 1 is
    // 101. The id 109 has no entry because its action keyword makes no offer.
    kTapjoy = 102,
    kVideo = 101,
    kTellAFriend = 104,
    kSubscribe = 105,
    kFacebook = 106,
    kTwitter = 107,
    kTournament = 108,
    kPost = 110,
    kRateMe = 111,
};

// These keys go inside the SocialStandIn dictionary. The group id 900 equals the
// FacebookGameGroupID that configure() writes, so that the client and the game mean the same
// group.
const char* const kFacebookKeys = "<key>Group</key><dict><key>Id</key><integer>900</integer>"
                                  "<key>Name</key><string>Brick Guard</string><key>Likes</key><integer>12</integer>"
                                  "</dict><key>Me</key><dict><key>Id</key><integer>11</integer></dict>";

// The events go through logEventWithParameters, which the recording
// reports keep as plain events.
class ParameterEvents : public menutest::RecordingReports {
public:
    // Keeps the event's name and drops its parameters, so count() can compare whole strings.
    void logEventWithParameters(const char* name, ...) override { events.push_back(name); }
};

class FreeStars : public MenuFixture {
protected:
    std::unique_ptr<cFreeStars> dialog;

    void SetUp() override
    {
        // The page's layout, its atlases and those of the shop and the rating dialog are listed
        // before the base SetUp, because the tests tap and measure the real art.
        for (const char* name : {"shop/freestars.xml", "atlases/freestars.png", "atlases/freestars_map.xml",
                                 "atlases/store.png", "atlases/store_map.xml", "game/rateme.xml", "shop/shop.xml",
                                 "atlases/shop.png", "atlases/shop_map.xml"})
            m_files[name] = packFile(name);
        MenuFixture::SetUp();
        reports = new ParameterEvents();
        g_report_system = reports;
        // The network is up by default; the test of the missing network switches it off itself.
        network->up = true;
        setMailPresenter();
        dialog = std::make_unique<cFreeStars>();
    }
    void TearDown() override
    {
        // The dialog is destroyed before the clients whose results it handles. The two deletes do
        // nothing in tests that created no rating dialog or advertisement delegate, as deleting a
        // null pointer has no effect.
        dialog.reset();
        releaseFacebook();
        releaseTwitter();
        delete cApp::m_rateMe;
        cApp::m_rateMe = nullptr;
        interstitial.reset();
        delete cMoPubDelegate::m_this;
        clearMailPresenter();
        cApp::m_modalPause = false;
        // Tasks still queued would otherwise run in the next test, against objects that are
        // already gone.
        Platform::clearMainThreadTasks();
        Platform::reloadBundlePropertyLists();
        MenuFixture::TearDown();
    }
    // The bundle configuration of the stand-ins: the social client logged
    // in from a kept session with the test's social keys, and other keys.
    void configure(const std::string& social, const std::string& other = std::string())
    {
        folders.writeBundlePlist("config", std::string("<key>SocialStandIn</key><dict><key>Session</key>"
                                                       "<string>cached</string>") +
                                               social + "</dict>" + other);
        folders.writeBundlePlist("Info", "<key>FacebookAppID</key><integer>100</integer>"
                                         "<key>FacebookGameGroupID</key><integer>900</integer>");
        Platform::reloadBundlePropertyLists();
    }
    void startAds()
    {
        new cMoPubDelegate();
        interstitial = std::make_unique<Engine::cInterstitialStandIn>();
        drain();
    }
    static void drain()
    {
        // One task may queue another, so the queue is run again until a round finds nothing to do.
        // The limit of 20 keeps tasks that queue themselves again from looping for ever.
        for (int i = 0; i < 20 && Platform::runMainThreadTasks() > 0; ++i) {
        }
    }
    void frame() { dialog->processInput(kDt); }
    // The dialog is centred: 900 x 600 in the 1024 x 768 frame; its list
    // starts at (40, 100) and stacks the shown rows 48 pixels apart.
    void tapAt(float x, float y)
    {
        // The offsets are the centring: (1024 - 900) / 2 = 62 and (768 - 600) / 2 = 84.
        tap(62 + x, 84 + y, [this] { frame(); });
    }
    // Aims at the middle of a row's button. Row 2 is hit at 62 + 796 = 858 across and 84 + 100 +
    // 96 + 24 = 304 down. Rows are counted as shown, so they move up when an offer above them
    // leaves the list.
    void tapRow(int row) { tapAt(40 + 756, 100 + 48 * row + 24); }
    // Null has two meanings here: the offer does not exist, or it exists but its button is not
    // shown because the offer is finished.
    guiButtonEx* button(int id)
    {
        const auto found = dialog->offers().find(id);
        return found == dialog->offers().end() ? nullptr : found->second.button;
    }
    int stars() const { return cApp::m_gameState->getStars(); }
    int count(const char* event) const
    {
        int n = 0;
        for (const std::string& e : reports->events)
            n += e == event;
        return n;
    }

    std::unique_ptr<Engine::cInterstitialStandIn> interstitial;
};

} // namespace

TEST_F(FreeStars, OneOfferTableByFlagAndState)
{
    // Each case gives the profile flags set before the page opens and what the page must then
    // build from them.
    struct sCase {
        const char* what;
        std::map<std::string, int> flags;
        std::vector<int> buttons;
        size_t items;   // rows of four; a kept row without its button has three
        int tellafriendStars;
        int subscribeStars;
    };
    // Listed by rising id, since the offers come out of a map in that order; the rows on screen
    // are ordered differently.
    const std::vector<int> all{kVideo, kTapjoy, kTellAFriend, kSubscribe, kFacebook, kTwitter, kTournament, kPost,
                               kRateMe};
    // With everything done, the mail offers, the like and the tweet leave the list. The video, the
    // offer wall and the tournament keep four parts each, and the post and the rating keep three
    // without their button: 12 + 6 = 18. A "never" given as a refusal does not finish the rating
    // offer, and the flag of a played video does not finish the video.
    const sCase cases[] = {
        {"a fresh profile", {}, all, 9 * 4, 100, 25},
        {"every one-time offer done",
         {{"is_tellafriend", 1},
          {"is_subscribed", 1},
          {"is_facebooked", 1},
          {"is_facebook_posted", 1},
          {"is_twitted", 1},
          {"remindme_never_show", 1},
          {"is_video_ad_played", 1}},
         {kVideo, kTapjoy, kTournament},
         3 * 4 + 2 * 3,
         0,
         0},
        {"told a friend and tweeted",
         {{"is_tellafriend", 1}, {"is_twitted", 1}},
         {kVideo, kTapjoy, kSubscribe, kFacebook, kTournament, kPost, kRateMe},
         7 * 4,
         0,
         25},
        {"rated by \"never\" only", {{"remindme_never_show_by_no", 1}}, all, 9 * 4, 100, 25},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one profile, so each flag is set back to 0 before the flags of the case
        // are applied.
        for (const char* key : {"is_tellafriend", "is_subscribed", "is_facebooked", "is_facebook_posted", "is_twitted",
                                "remindme_never_show", "remindme_never_show_by_no", "is_video_ad_played",
                                "play_tournament"})
            cGameState::setInt(key, 0);
        for (const auto& flag : c.flags)
            cGameState::setInt(flag.first.c_str(), flag.second);
        // The warning about the unknown keyword is logged at every opening; clearing the log lets
        // each case expect exactly one.
        log.clear();
        dialog->show(true);
        ASSERT_TRUE(dialog->isLoaded());
        std::vector<int> shown;
        for (const auto& offer : dialog->offers())
            if (offer.second.button)
                shown.push_back(offer.first);
        EXPECT_EQ(shown, c.buttons);
        // Nine offers: the unknown keyword (index 7) makes none, yet counts.
        EXPECT_EQ(dialog->offers().size(), 9u);
        EXPECT_EQ(dialog->offers().count(109), 0u);
        EXPECT_EQ(log.count("(WW) Unrecognized button action: dailyspin"), 1);
        ASSERT_NE(dialog->offerList(), nullptr);
        EXPECT_EQ(dialog->offerList()->getItemCount(), c.items);
        // Opening the page stores the reward that a later mail completion will pay, and stores 0
        // when the offer is already done.
        EXPECT_EQ(cGameState::getInt("tellafriend_stars", -1), c.tellafriendStars);
        EXPECT_EQ(cGameState::getInt("subscribe_stars", -1), c.subscribeStars);
        // Rewards: paid here, paid by the mail completion (0 here), or none.
        const auto& offers = dialog->offers();
        // The mail offers hold 0 here because their completion pays from the stored amount; a
        // value here as well would pay the same mail twice.
        EXPECT_EQ(offers.at(kVideo).stars, 5);
        EXPECT_EQ(offers.at(kTellAFriend).stars, 0);
        EXPECT_EQ(offers.at(kSubscribe).stars, 0);
        EXPECT_EQ(offers.at(kTournament).stars, 0);
        EXPECT_EQ(offers.at(kTapjoy).flagKey, "");
        // Flags set before the page opened pay nothing; the video's flag is
        // never a reason to pay and rebuild.
        const int before = stars();
        // The page pays when a flag turns to 1 while it is open, so two frames over flags that
        // were set earlier must leave the stars as they are.
        frame();
        frame();
        EXPECT_EQ(stars(), before);
        EXPECT_NE(button(kVideo), nullptr);
        dialog->show(false);
        EXPECT_FALSE(dialog->isLoaded());
        EXPECT_EQ(dialog->offerList(), nullptr);
    }
    // These lookups work with the page closed. The unknown keyword has a reward in the layout
    // although the page makes no offer for it, and a name that is not in the layout gives 0.
    EXPECT_EQ(cFreeStars::getOfferStars("VideoAds"), 5);
    EXPECT_EQ(cFreeStars::getOfferStars("dailyspin"), 10);
    EXPECT_EQ(cFreeStars::getOfferStars("nothing"), 0);
    EXPECT_EQ(cFreeStars::rewardSubscription(), 25);
}

TEST_F(FreeStars, TheRowsShowTheirColoursAndRewards)
{
    dialog->show(true);
    drawFrame([&] { dialog->draw(); });
    savePng();
    // Each row's back in its own tint, each button face in its colour.
    const struct {
        int row;
        sRGBA face;
    } rows[] = {{0, {150, 70, 200, 255}}, {1, {210, 50, 50, 255}}, {2, {60, 170, 70, 255}},
                {3, {235, 120, 40, 255}}, {5, {30, 190, 220, 255}}, {8, {230, 180, 30, 255}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // Samples each button 30 pixels below the top of its row, so row 2 is read at (858, 310).
        // The tolerance of 40 leaves room for the shading of the art.
        EXPECT_TRUE(nearColor(pixel(62 + 40 + 756, 84 + 100 + 48 * r.row + 30), r.face, 40))
            << pixel(62 + 40 + 756, 84 + 100 + 48 * r.row + 30);
    }
    auto reward = [this](int id) {
        guiObject* item = nullptr;
        for (size_t i = 0; i < dialog->offerList()->getItemCount(); ++i)
            if (dialog->offerList()->getItem(static_cast<int>(i)) == button(id))
                item = dialog->offerList()->getItem(static_cast<int>(i) - 2);
        auto* text = dynamic_cast<guiText*>(item);
        return text ? std::string(Engine::cString(text->getText()).c_str()) : std::string("<none>");
    };
    EXPECT_EQ(reward(kTellAFriend), "100");
    EXPECT_EQ(reward(kRateMe), "50");
    EXPECT_EQ(reward(kTournament), "") << "nothing pays it: no reward shown";
}

// The payment comes from the mail's completion. The page then sees the flag turn to 1 and removes
// the row without adding stars of its own.
TEST_F(FreeStars, TellingAFriendPaysOnceThroughTheMailAndTheRowLeaves)
{
    configure("", "<key>MailStandIn</key><dict><key>Result</key><string>sent</string></dict>");
    dialog->show(true);
    const int before = stars();
    tapRow(2);
    EXPECT_EQ(count("tap_tellafriend_in_getstars"), 1);
    EXPECT_EQ(log.count("--- TellAFriend ---"), 1);
    // The tap opens the composer and pauses the game. Its result waits in the task queue, so
    // nothing is paid before drain().
    EXPECT_TRUE(cApp::m_modalPause);
    drain();
    EXPECT_EQ(stars() - before, 100) << "the mail completion pays tellafriend_stars";
    EXPECT_EQ(cGameState::getInt("is_tellafriend", 0), 1);
    // Several frames run because the page checks the flags in each one; a second payment would
    // show up here.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_EQ(stars() - before, 100) << "once";
    EXPECT_EQ(button(kTellAFriend), nullptr);
    EXPECT_EQ(dialog->offerList()->getItemCount(), 8u * 4u);
    // The rebuilt page has no such offer left and stores 0, so a later mail could not pay the old
    // amount again.
    EXPECT_EQ(cGameState::getInt("tellafriend_stars", -1), 0);
}

TEST_F(FreeStars, APostPaysOnceAtTheNextFrameAndOneNotSentChangesNothing)
{
    for (const bool sent : {false, true}) {
        SCOPED_TRACE(sent);
        configure(std::string(kFacebookKeys) + "<key>ShareDialog</key><string>" + (sent ? "posted" : "cancelled") +
                  "</string>");
        initFacebook(new cSurvivalFBDelegate());
        // Lets the kept session log in before the page opens.
        drain();
        dialog->show(true);
        const int before = stars();
        tapRow(7);
        // The log is not cleared between the rounds, so the second one sees the lines of both. A
        // cancelled post therefore did not stop the next attempt.
        EXPECT_EQ(log.count("--- Facebook Post ---"), sent ? 2 : 1);
        drain();
        // The first frame sees the flag and pays; the second shows that it does not pay again.
        frame();
        frame();
        EXPECT_EQ(stars() - before, sent ? 20 : 0);
        EXPECT_EQ(button(kPost) == nullptr, sent);
        // A finished post keeps its row: three parts without the button.
        EXPECT_EQ(dialog->offerList()->getItemCount(), sent ? 9u * 4u - 1u : 9u * 4u);
        dialog->show(false);
        releaseFacebook();
    }
}

TEST_F(FreeStars, ALikeWhileOpenPaysOnceAndOneFoundAtLoadPaysAtLoad)
{
    // The first tap opens the page, where the player likes it; the next
    // tap's like check finds it liked.
    configure(std::string(kFacebookKeys) + "<key>LikeOnOpen</key><true/>");
    initFacebook(new cSurvivalFBDelegate());
    drain();
    // State 2 is the liked state. The test would prove nothing if the page were already liked
    // here, since the reward would then come at the opening.
    ASSERT_NE(getFacebookState(), 2);
    dialog->show(true);
    int before = stars();
    tapRow(4);
    drain();
    frame();
    // The first tap has opened the social page, but the game has not yet checked the like, so the
    // flag and the stars have not changed.
    EXPECT_EQ(cGameState::getInt("is_facebooked", 0), 0);
    EXPECT_EQ(stars(), before);
    tapRow(4);
    drain();
    EXPECT_EQ(getFacebookState(), 2);
    EXPECT_EQ(cGameState::getInt("is_facebooked", 0), 1);
    frame();
    frame();
    EXPECT_EQ(stars() - before, 30);
    EXPECT_EQ(button(kFacebook), nullptr);
    EXPECT_EQ(dialog->offerList()->getItemCount(), 8u * 4u);
    dialog->show(false);

    // The page liked already while the flag is 0: paid when the page opens.
    cGameState::setInt("is_facebooked", 0);
    // Taken before show(), because in this case the payment happens during the opening and not in
    // a later frame.
    before = stars();
    dialog->show(true);
    EXPECT_EQ(stars() - before, 30);
    EXPECT_EQ(cGameState::getInt("is_facebooked", 0), 1);
    EXPECT_EQ(button(kFacebook), nullptr);
    frame();
    EXPECT_EQ(stars() - before, 30);
}

TEST_F(FreeStars, ATweetPaysOnceAndAFinishedRateMeKeepsItsRow)
{
    configure("", "<key>TwitterAppKey</key><string>k</string><key>TwitterAppSecret</key><string>s</string>"
                  "<key>TweetUrl</key><string>http://localhost/game</string>"
                  "<key>TwitterHashTag</key><string>#brickguard</string>"
                  "<key>TweetStandIn</key><dict><key>Account</key><true/><key>Outcome</key><string>sent</string>"
                  "</dict>");
    initTwitter();
    // The rating dialog is shared through cApp, and the offer's tap shows this instance; TearDown
    // deletes it.
    cApp::m_rateMe = new cRateMe();
    dialog->show(true);
    int before = stars();
    tapRow(5);
    drain();
    EXPECT_EQ(log.count("twitterCallback 1"), 1);
    EXPECT_EQ(cGameState::getInt("is_twitted", 0), 1);
    // The time of the tweet is recorded together with the flag.
    EXPECT_GT(cGameState::getTime("last_twitted", 0), 0);
    frame();
    frame();
    EXPECT_EQ(stars() - before, 20);
    EXPECT_EQ(button(kTwitter), nullptr);

    // Rows now: tapjoy, video, tell, subscribe, like, tournament, post, rate.
    tapRow(7);
    EXPECT_EQ(log.count("--- RateMe ---"), 1);
    ASSERT_TRUE(cApp::m_rateMe->isShown());
    before = stars();
    // The dialog is hidden and the flag set directly, so the answer's own button is not pressed;
    // the page reacts to the flag alone.
    cApp::m_rateMe->show(false);
    cGameState::setInt("remindme_never_show", 1);   // what "yes" sets
    frame();
    EXPECT_EQ(stars() - before, 50);
    EXPECT_EQ(button(kRateMe), nullptr);
    // Seven full rows and the rating's three remaining parts make 31 items. Only the tweet's row
    // has left the list.
    EXPECT_EQ(dialog->offerList()->getItemCount(), 7u * 4u + 3u);
    frame();
    EXPECT_EQ(stars() - before, 50);
}

TEST_F(FreeStars, EveryVideoOfThisDialogPaysAndAnotherRequestersVideoPaysNothing)
{
    configure("", "<key>MoPubUnitAdId</key><string>unit</string>"
                  "<key>MoPubStandIn</key><dict><key>Show</key><string>dismiss</string></dict>");
    startAds();
    dialog->show(true);
    const int before = stars();
    // In each round the first frame and the drain give the page an advertisement to work with, and
    // the second frame updates the button. The pending mark is set by the tap and cleared when the
    // video has ended. Two rounds pay 2 * 5 = 10, because the video, unlike the one-time offers,
    // can be repeated.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frame();
        drain();
        frame();
        ASSERT_TRUE(dialog->offerList()->getObject(kVideo)->isEnabled());
        tapRow(1);
        EXPECT_TRUE(dialog->isVideoPending());
        drain();
        EXPECT_FALSE(dialog->isVideoPending());
    }
    EXPECT_EQ(stars() - before, 10);
    EXPECT_EQ(cGameState::getInt("watch_video_count", 0), 2);
    EXPECT_EQ(count("tap_play_video_ad_in_getstars"), 2);

    // The level's restore shows a video of its own: nothing for this page.
    frame();
    drain();
    frame();
    ASSERT_EQ(cMoPubDelegate::m_this->m_state, cMoPubDelegate::STATE_LOADED);
    // This video is started at the delegate and not by a tap on the page, so no video is pending
    // and neither the stars nor the counter may move.
    cMoPubDelegate::m_this->showMoPub();
    drain();
    EXPECT_EQ(stars() - before, 10);
    EXPECT_EQ(cGameState::getInt("watch_video_count", 0), 2);

    // Without an advertisement loaded the button is off.
    cMoPubDelegate::m_this->onStateChanged(cMoPubDelegate::STATE_FAILED);
    frame();
    EXPECT_FALSE(dialog->offerList()->getObject(kVideo)->isEnabled());
}

TEST_F(FreeStars, WithoutNetworkTheMessageTakesTheInput)
{
    configure(kFacebookKeys);
    initFacebook(new cSurvivalFBDelegate());
    drain();
    // The network goes down after the client has logged in, so that the tap itself meets the
    // missing connection.
    network->up = false;
    // A known mode makes it visible if the tournament tap left for the selection screen in spite
    // of the message.
    cApp::m_mode = cApp::MODE_SHOP;
    const int rows[] = {1, 4, 5, 6};   // video, like, tweet, tournament
    for (int row : rows) {
        SCOPED_TRACE(row);
        dialog->show(true);
        tapRow(row);
        // Asserted, because the taps below are aimed at this message and would mean nothing
        // without it.
        ASSERT_NE(dialog->messageDialog(), nullptr);
        // The rows below do nothing while it is up.
        tapRow(0);
        EXPECT_EQ(log.count("--- Tapjoy ---"), 0);
        // Its OK button closes it: 420 x 220 centred, the button at (122, 150).
        tap(302 + 210, 274 + 174, [this] { frame(); });
        EXPECT_EQ(dialog->messageDialog(), nullptr);
        EXPECT_TRUE(dialog->isShown());
        dialog->show(false);
    }
    EXPECT_EQ(cApp::m_mode, cApp::MODE_SHOP);
    EXPECT_EQ(cGameState::getInt("is_facebooked", 0), 0);
    cApp::m_mode = 0;
}

TEST_F(FreeStars, TheTournamentOfferIsOffOnThePackPageAndItsTapOpensTheSurvivalView)
{
    cApp::m_selection = new cSelectionManager();
    cApp::m_mode = cApp::MODE_SHOP;
    cApp::m_shop = new cShop();
    // The shop loads in steps, and loadStep() returns 0 while there is more to do. Its pages are
    // needed before one can be selected.
    cApp::m_shop->precache();
    while (cApp::m_shop->loadStep() == 0) {
    }
    // Page 3 switches the offer off only while the shop is the current mode; the same page
    // selected under the main menu leaves it on.
    struct sCase {
        int mode;
        unsigned page;
        bool enabled;
    } cases[] = {{cApp::MODE_SHOP, 0, true}, {cApp::MODE_SHOP, 3, false}, {cApp::MODE_MAIN_MENU, 3, true}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.page);
        cApp::m_mode = c.mode;
        if (cApp::m_shop->getPages())
            cApp::m_shop->getPages()->selectPage(c.page, true);
        dialog->show(true);
        ASSERT_NE(button(kTournament), nullptr);
        EXPECT_EQ(button(kTournament)->isEnabled(), c.enabled);
        dialog->show(false);
    }
    cApp::m_mode = cApp::MODE_SHOP;
    cApp::m_shop->getPages()->selectPage(0, true);
    dialog->show(true);
    tapRow(6);
    // The tap changes the mode, asks the selection screen for its survival view, and both hides
    // and unloads the page.
    EXPECT_EQ(cApp::m_mode, cApp::MODE_SELECTION);
    EXPECT_EQ(cApp::m_selection->m_requestedView, cSelectionManager::kSurvival);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(dialog->isLoaded());
    EXPECT_EQ(stars(), 0) << "the tournament offer pays nothing";
    // The shop, the selection, the mode and the state are global, so they are put back for the
    // tests that follow.
    delete cApp::m_shop;
    cApp::m_shop = nullptr;
    delete cApp::m_selection;
    cApp::m_selection = nullptr;
    cApp::m_mode = 0;
    cApp::m_state = 0;
}

TEST_F(FreeStars, TheOfferWallTapPresentsTheWallAndCloseHides)
{
    configure("", "<key>TapJoyAppID</key><string>id</string><key>TapjoyAppSecretKey</key><string>secret</string>");
    // Called after configure(), so that the offer wall starts with the keys written there.
    initTapjoy();
    dialog->show(true);
    tapRow(0);
    EXPECT_EQ(count("tap_tapjoy_in_getstars"), 1);
    EXPECT_EQ(log.count("(II) [Tapjoy] offer wall presented"), 1);
    releaseTapjoy();
    // Close: the left button at (362, 540), 176 x 48.
    tapAt(450, 564);
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(dialog->isLoaded());
}

TEST_F(FreeStars, AMissingLayoutGivesAnEmptyPageThatTheBackKeyCloses)
{
    // The dialog already exists at this point, yet removing the file still gives an empty page,
    // because the layout is read when the page is shown and when a reward is looked up.
    std::remove((folders.documents() + "/shop/freestars.xml").c_str());
    EXPECT_EQ(cFreeStars::getOfferStars("videoads"), 0);
    dialog->show(true);
    // The page counts as loaded even with no offers and no list, so drawing it and running a frame
    // must cope with the null list.
    EXPECT_TRUE(dialog->isLoaded());
    EXPECT_TRUE(dialog->offers().empty());
    EXPECT_EQ(dialog->offerList(), nullptr);
    drawFrame([&] { dialog->draw(); });
    frame();
    EXPECT_TRUE(dialog->isShown());
    // With no button to tap, the back request is the way out. The page answers true, closes, and
    // resets the request so that the screen below does not react to it as well.
    cApp::m_backRequest = true;
    EXPECT_TRUE(dialog->processInput(kDt));
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(cApp::m_backRequest);
}
