// The bots of "common/bots.xml" through the list, the delegate and the
// player state's store: identities, the choice of a partner bot and the
// profile reset that makes every bot available again.

#include "src/StateFixture.h"

#include "game/cooperation/cBotsDelegate.h"
#include "game/cooperation/cBotsList.h"
#include "game/cooperation/cBotsStore.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace state_test;

// The list sits in a static of cApp while the store belongs to the game state, so a test has to
// build them in the order start() keeps and drop the list again in TearDown().
class BotsStore : public StateFixture {
protected:
    void TearDown() override
    {
        // A static outlives the fixture object, so without this reset the next test would begin
        // with this test's bots.
        cApp::m_botsList.reset();
        StateFixture::TearDown();
    }

    // The shell's start order: the list reads the file, then the state's
    // new profile fills the store from it.
    cBotsStore& start(const std::string& bots)
    {
        // An empty text writes no file at all, which is how the missing file case is set up.
        if (!bots.empty())
            folders.writeDocumentsFile("common/bots.xml", bots);
        startStores();
        cApp::m_botsList = std::make_unique<cBotsList>(std::make_unique<cBotsDelegate>());
        // The store belongs to the state. The reference stays good across resetProfile(), but
        // after restart() it must be fetched again.
        return makeState().bots();
    }

    // The ids of the bots chosen in that many bot games ("" for none).
    static std::vector<std::string> games(cBotsStore& store, int count)
    {
        std::vector<std::string> ids;
        for (int i = 0; i < count; ++i) {
            cFriendInfo chosen;
            // A refused draw still takes its place in the result, so the position of "" tells in
            // which game the bots ran out.
            ids.push_back(store.chooseBot(&chosen) ? chosen.m_id : "");
        }
        return ids;
    }
};

// Each record differs in what it leaves out or pads: an id of two words, a name with a double
// space, a missing email, a missing picture, and a texture with a leading space and a second word.
const char* const kThree = "<bots>"
                           "<bot id=\"mortar 7\" name=\"Sergeant  Mortar\" email=\"mortar@bots\">"
                           "<picture_url texture=\"common/bot_faces/mortar.png\"/></bot>"
                           "<bot id=\"trowel\" name=\"Captain Trowel\" email=\"trowel@bots\"/>"
                           "<bot id=\"cobble\" name=\"Cobble\"><picture_url texture=\" common/c.png x\"/></bot>"
                           "</bots>";

TEST_F(BotsStore, EveryChildIsABotWithItsWordsAndItsWholeName)
{
    cBotsStore& store = start(kThree);
    const std::vector<cFriendInfo>& all = store.getAllFriends();
    ASSERT_EQ(all.size(), 3u);
    const struct {
        const char* id;
        const char* name;
        const char* email;
        const char* picture;
    } expected[] = {
        {"mortar", "Sergeant  Mortar", "mortar@bots", "common/bot_faces/mortar.png"},
        {"trowel", "Captain Trowel", "trowel@bots", ""},
        {"cobble", "Cobble", "", "common/c.png"},
    };
    // Ids and pictures are cut to their first word: "mortar 7" is read as "mortar" and "
    // common/c.png x" as "common/c.png". Names keep both of their spaces, and absent attributes
    // read as empty text.
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(all[i].m_id, expected[i].id);
        EXPECT_EQ(all[i].m_name, expected[i].name);
        EXPECT_EQ(all[i].m_email, expected[i].email);
        EXPECT_EQ(all[i].m_picture, expected[i].picture);
    }
    // An unknown id finds the default record; records are equal by id.
    const cFriendInfo unknown = store.findFriend("nobody");
    EXPECT_EQ(unknown.m_name, "fake");
    EXPECT_EQ(unknown.m_picture, "fake");
    EXPECT_EQ(store.findFriend("trowel"), cFriendInfo("trowel", "other", "", ""));
    EXPECT_NE(store.findFriend("trowel"), store.findFriend("cobble"));
}

TEST_F(BotsStore, ThreeBotsPlayThreeGamesInRandomOrderThenNoneUntilTheProfileIsReset)
{
    cBotsStore& store = start(kThree);
    std::set<std::vector<std::string>> orders;
    // Fixed seeds make the draws repeatable. Each round resets the profile, or the second round
    // would find every bot already used.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        cApp::m_gameState->resetProfile();
        // Four draws are made from three bots. The first three are compared as a set, so a bot
        // drawn twice would leave the set short of an id.
        const std::vector<std::string> ids = games(store, 4);
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.begin() + 3),
                  (std::set<std::string>{"mortar", "trowel", "cobble"}));
        EXPECT_EQ(ids[3], "") << "every bot has played";
        EXPECT_EQ(store.getUsedFriends().size(), 3u);
        orders.insert(ids);
    }
    // A store that ignored the random numbers would give the same order for all twelve seeds and
    // leave one entry in the set.
    EXPECT_GT(orders.size(), 1u) << "the order is drawn";
}

TEST_F(BotsStore, ListenersHearEachBotUsedOnceAndAUsedOrUnknownIdChangesNothing)
{
    cBotsStore& store = start(kThree);
    std::vector<std::string> heard;
    // The lambda captures nothing, so it can serve as a plain function. The vector reaches it
    // through the user pointer instead.
    const auto callback = [](const cFriendInfo& info, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(info.m_id + "/" + info.m_name);
    };
    store.addListener(callback, &heard);
    store.addListener(callback, &heard);   // one entry of the set
    store.useFriend("trowel");
    store.useFriend("trowel");
    store.useFriend("nobody");
    EXPECT_EQ(heard, (std::vector<std::string>{"trowel/Captain Trowel"}));
    // The unused bots keep the order of the file once the one between them is taken out.
    ASSERT_EQ(store.unusedFriends().size(), 2u);
    EXPECT_EQ(store.unusedFriends()[0].m_id, "mortar");
    EXPECT_EQ(store.unusedFriends()[1].m_id, "cobble");
    // One removal with the same callback and user pointer is enough after two additions, so the
    // use of "cobble" below is not heard.
    store.removeListener(callback, &heard);
    store.useFriend("cobble");
    EXPECT_EQ(heard.size(), 1u);
}

TEST_F(BotsStore, DuplicateIdsAreOneBot)
{
    cBotsStore& store = start("<bots><bot id=\"twin\" name=\"First\"/><bot id=\"twin\" name=\"Second\"/>"
                              "<bot id=\"solo\"/></bots>");
    ASSERT_EQ(store.getAllFriends().size(), 3u);
    // Using a bot works by id, not by record: of the three records both twins go and only "solo"
    // is left. Looking up the id gives the first twin.
    store.useFriend("twin");
    ASSERT_EQ(store.unusedFriends().size(), 1u) << "both twins are excluded";
    EXPECT_EQ(store.unusedFriends()[0].m_id, "solo");
    EXPECT_EQ(store.findFriend("twin").m_name, "First");
    EXPECT_EQ(games(store, 2), (std::vector<std::string>{"solo", ""}));
}

TEST_F(BotsStore, AMissingFileGivesNoBot)
{
    cBotsStore& store = start("");
    EXPECT_TRUE(cApp::m_botsList->getBots().empty());
    EXPECT_TRUE(store.getAllFriends().empty());
    EXPECT_EQ(games(store, 1), (std::vector<std::string>{""}));
}

TEST_F(BotsStore, LoadingAStoredProfileKeepsTheUsedBotsAndANewStartForgetsThem)
{
    cBotsStore& store = start(kThree);
    store.useFriend("mortar");
    cApp::m_gameState->save();
    cApp::m_gameState->load();
    // Loading neither clears nor restores the used bots; the mark lives in the store's memory
    // alone, so it survives a load but not a restart.
    EXPECT_EQ(store.getUsedFriends().size(), 1u) << "bots are not saved with the profile";
    cBotsStore& again = restart().bots();
    EXPECT_TRUE(again.getUsedFriends().empty());
    EXPECT_EQ(again.getAllFriends().size(), 3u);
}

} // namespace
