// What lives beside the game state: the bots store, the shown masks, the
// login listener, the profile mirror with the purchase journal, and the
// free-star reward.

#include "src/StateFixture.h"
#include "store/cFreeStars.h"
#include "notifications/cNotification.h"
#include "store/cTransactions.h"
#include "iXML.h"
#include "support/ManualClock.h"
#include "tgn/ParseProfile.h"
#include "tgn/cLoginClient.h"
#include "tgn/cServiceManager.h"

namespace {

using namespace state_test;

// Follows the objects around the game state through the marks they leave in the profile, the log
// and a restarted state. Most of them come with makeState(), while the login client has to be
// registered before its listener can be attached, and the offers need only startStores(). The
// profile mirror is started by a free function and not by the state, so the fixture stops it after
// each test, before the base class tears down.
class Companions : public StateFixture {
protected:
    void TearDown() override
    {
        tgn::parseProfileStop();
        StateFixture::TearDown();
    }
};

TEST_F(Companions, ANewProfileEmptiesTheBotsStore)
{
    cGameState& state = makeState();
    cBotsStore& bots = state.bots();
    // A friend, a used friend and a listener are put in first, so that the checks for emptiness
    // mean something.
    bots.setAllFriends({cFriendInfo("a", "A", "a@", "p")});
    bots.useFriend("a");
    ASSERT_EQ(bots.getUsedFriends().size(), 1u);
    bots.addListener([](const cFriendInfo&, void*) {}, nullptr);
    // Without a bots list nothing is delivered again.
    state.newProfile();
    EXPECT_TRUE(bots.getAllFriends().empty());
    EXPECT_TRUE(bots.getUsedFriends().empty());
    EXPECT_EQ(bots.getListenerCount(), 0u);
}

TEST_F(Companions, TheNotificationMaskComesFromTheProfile)
{
    cGameState& state = makeState();
    state.notifications()->markShown(3);
    // Mark 3 is bit 3, 1 << 3 = 8, and it reaches the profile map before save() is called.
    EXPECT_EQ(props<int>()["notification_already_shown"], 8);
    state.save();
    cGameState& again = restart();
    EXPECT_TRUE(again.notifications()->isShown(3));
    EXPECT_FALSE(again.notifications()->isShown(2));
    // Kind 29 is not in the restored mask, so it is queued.
    again.notifications()->show(29);
    EXPECT_EQ(again.notifications()->queue().size(), 1u);
}

TEST_F(Companions, TheLoginUserIdIsStoredAndSaved)
{
    cGameState& state = makeState();
    tgn::cServiceManager services;
    // Without a login client nothing is attached.
    cGameState::attachLoginListener();
    services.registerClient(std::make_unique<tgn::cLoginClient>());
    // The first call found no client and did nothing, so attaching has to be repeated after the
    // registration.
    cGameState::attachLoginListener();
    auto* login = services.getClient<tgn::cLoginClient>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(services.getClient("nothing"), nullptr);
    // Calls the delegate by hand with an id; the listener turns the number into text.
    login->userIdDelegate()(31337, Engine::cString());
    EXPECT_EQ(std::string(props<Engine::cString>()["login_client_user_id"]), "31337");
    (void)state;
    // The test never calls save() on the state, so the id has to be stored by the listener.
    cGameState& again = restart();
    (void)again;
    EXPECT_EQ(std::string(props<Engine::cString>()["login_client_user_id"]), "31337");
}

TEST_F(Companions, TheMirrorRunsOnlyWhenConfiguredAndSendsNamesNotValues)
{
    EXPECT_FALSE(tgn::parseProfileStart(""));
    cGameState& state = makeState();
    state.save();
    // Saving the profile sends nothing while the mirror is not running.
    EXPECT_FALSE(log.contains("parse: profile save"));

    folders.writeBundlePlist("config", "<key>ParseAppID</key><string>app</string>"
                                       "<key>ParseClientId</key><string>client</string>");
    Platform::reloadBundlePropertyLists();
    ASSERT_TRUE(tgn::parseProfileStart("obj-7"));
    EXPECT_EQ(tgn::parseObjectId(), "obj-7");

    ManualClock clock(100000);
    const std::string journal = cTransactions::journalFileName();
    EXPECT_EQ(journal, "00000001_alloc_full_chunk.dt");
    // The journal holds a marker that can be searched for in the log; the user id below serves the
    // same purpose.
    ASSERT_GT(Engine::writeTextFile(journal, "{\"purchases\":[\"secret-receipt\"]}"), 0u);
    cGameState::setString("login_client_user_id", "987654");

    // Unthrottled: sent at once, and the next send waits 80 seconds.
    cGameState::savePaymentsHistory(false);
    EXPECT_EQ(log.count("(II) parse: profile save"), 1);
    EXPECT_TRUE(log.contains("PaymentsHistory"));
    EXPECT_TRUE(log.contains("login_client_user_id"));
    EXPECT_FALSE(log.contains("987654"));
    EXPECT_FALSE(log.contains("secret-receipt"));
    EXPECT_EQ(std::string(props<Engine::cString>()["parse_profile_obj_id"]), "obj-7");

    // 79 seconds are short of the 80, so the throttled call is dropped.
    clock.advance(79000);
    cGameState::savePaymentsHistory(true);
    EXPECT_EQ(log.count("(II) parse: profile save"), 1);
    // 79 + 2 = 81 seconds since the first send. The dropped call must not have started the wait
    // again, or these 2 seconds would not be enough.
    clock.advance(2000);
    cGameState::savePaymentsHistory(true);
    EXPECT_EQ(log.count("(II) parse: profile save"), 2);
}

TEST_F(Companions, TheSubscriptionRewardComesFromTheFreeStarOffers)
{
    folders.writeDocumentsFile("shop/freestars.xml",
                               "<f><get_buttons><a action=\"share\" stars=\"5\"/><b action=\"Subscribe\" stars=\"40\"/>"
                               "<c action=\"subscribe\" stars=\"7\"/></get_buttons></f>");
    startStores();
    // The first offer has another action, "Subscribe" matches in spite of its capital, and the
    // search ends there: 40, not 7 or 47.
    EXPECT_EQ(cFreeStars::rewardSubscription(), 40);
}

TEST_F(Companions, WithoutOffersThereIsNoSubscriptionReward)
{
    startStores();
    EXPECT_EQ(cFreeStars::rewardSubscription(), 0);
    // No state was made in this test, and the journal has no name.
    EXPECT_EQ(cTransactions::journalFileName(), "");
}

} // namespace
