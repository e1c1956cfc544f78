// The frame update of the game shell over counting fakes: the overlay
// chain, the table of screen results, the mode switch, the interstitial
// rate limit, the back key, the version check, the greeting decision and
// the may9 keys on pause.

#include "src/StateFixture.h"
#include "src/game/cooperation/RecordingLink.h"

#include "menus/cMainMenu.h"
#include "game/cPerks.h"
#include "game/cTowersHierarchy.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "menus/cMessageBox.h"
#include "map/cPromoComics.h"
#include "map/cSelectionManager.h"
#include "shop/cShop.h"
#include "shell/cSplash.h"
#include "notifications/cToolTip.h"
#include "store/cTransactions.h"
#include "store/cFreeStars.h"
#include "game/cGame.h"
#include "options/cOptions.h"
#include "social/cRateMe.h"
#include "social/cTournamentNotification.h"
#include "store/cBonusActions.h"
#include "store/cStoreOverlays.h"
#include "support/ManualClock.h"
#include "helpers/cChartboostGlue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using namespace state_test;

// Each fake appends its name here as the shell calls it, so the vector's order is the order of
// calls within a frame. The list is shared by the whole file and outlives a single test, which is
// why SetUp clears it.
std::vector<std::string> g_order;

// A dialog layer of the chain: records its input step, answers its shown flag.
template <class Base>
class FakeLayer : public Base {
public:
    explicit FakeLayer(const char* name) : m_name(name) {}
    bool processInput(float) override
    {
        // The name is noted even when the layer is modal, so the layer that stops the chain is
        // still the last entry. The answer stays false, which leaves isShown as the only signal
        // that the layer blocks what follows.
        g_order.push_back(m_name);
        return false;
    }
    bool isShown() override { return m_modal; }
    const char* m_name;
    bool m_modal = false;
};

// The tooltip is updated rather than fed input, and it signals modality through the return value
// of update. It therefore needs its own fake instead of FakeLayer.
class FakeToolTip : public cToolTip {
public:
    bool update(float) override
    {
        g_order.push_back("tooltip");
        return m_modal;
    }
    bool m_modal = false;
};

// Its update returns nothing, so this step can be recorded but can never stop the chain. That is
// why makeModal has no branch for "events".
class FakeTournamentEvents : public cTournamentEventManager {
public:
    void update(float) override { g_order.push_back("events"); }
};

// Blocks through the return value of update, like the tooltip fake. It is not among the dialogs in
// m_layers.
class FakeTournamentNotification : public cTournamentNotification {
public:
    bool update(float) override
    {
        g_order.push_back("tournament");
        return m_modal;
    }
    bool m_modal = false;
};

// How often the shell asked a screen to load and to free its resources. Both start at zero with
// each new fake, so a test can compare them with exact numbers.
struct sCounts {
    int precache = 0;
    int release = 0;
};

// The load counts of a screen.
template <class Screen>
class Counted : public Screen {
public:
    // The base class is not called, so no real resources are loaded and a load finishes without
    // data files.
    void precache() override { ++m_counts.precache; }
    void release() override { ++m_counts.release; }
    sCounts m_counts;
};

// A screen that notes its update under its name and answers the result the
// test sets.
template <class Screen>
class FakeScreen : public Counted<Screen> {
public:
    // The splash, menu and selection all keep the default name "screen", so g_order alone does not
    // tell them apart. Only the level, the shop and the options have names of their own.
    explicit FakeScreen(const char* name = "screen") : m_name(name) {}
    int update(float) override
    {
        // The pointer is turned into a std::string copy here, so entries stay valid after the fake
        // is deleted.
        g_order.push_back(m_name);
        return m_result;
    }
    int m_result = 0;

private:
    const char* m_name;
};

using FakeSplash = FakeScreen<cSplash>;
using FakeMenu = FakeScreen<cMainMenu>;
using FakeSelection = FakeScreen<cSelectionManager>;

// Adds a count of the supply button refreshes, which the shell must request when the player
// returns from the shop to a running level.
class FakeGame : public FakeScreen<cGame> {
public:
    FakeGame() : FakeScreen<cGame>("level") {}
    void updateSupplyButtons() override { ++m_supplyRefreshes; }
    int m_supplyRefreshes = 0;
};

// A dialog screen that notes its input under its name and closes when the
// test says so.
template <class Dialog>
class FakeDialogScreen : public Counted<Dialog> {
public:
    // There is no default name, so each dialog screen must supply its own and can be found in
    // g_order beside the level's.
    explicit FakeDialogScreen(const char* name) : m_name(name) {}
    bool processInput(float) override
    {
        g_order.push_back(m_name);
        return m_closes;
    }
    bool m_closes = false;

private:
    const char* m_name;
};

class FakeShop : public FakeDialogScreen<cShop> {
public:
    FakeShop() : FakeDialogScreen<cShop>("shop") {}
};

class FakeOptions : public FakeDialogScreen<cOptions> {
public:
    FakeOptions() : FakeDialogScreen<cOptions>("options") {}
};

// Fills the static pointers of cApp with fakes and puts the shell in the running state on the main
// menu. A test then changes the mode or the fakes, calls cApp::onUpdate and inspects g_order, the
// load counts and the log. Since cApp is all static, TearDown must undo everything or the next
// test inherits it.
class GameShellTest : public StateFixture {
protected:
    // The fragments among the captured lines in this order.
    bool inOrderLog(std::initializer_list<const char*> fragments) const
    {
        size_t at = 0;
        for (const char* fragment : fragments) {
            // The search continues from the line after the previous match, so other lines may lie
            // between two fragments but the order must hold.
            while (at < log.lines().size() && log.lines()[at].find(fragment) == std::string::npos)
                ++at;
            // The old index is compared and then moved past the match. Without that step two
            // fragments could both be found in one log line.
            if (at++ >= log.lines().size())
                return false;
        }
        return true;
    }

    // Some tests call TearDown and SetUp again for every table row, so this must also work on a
    // fixture object that has been used before.
    void SetUp() override
    {
        StateFixture::SetUp();
        g_order.clear();
        // After a repeated SetUp the old entries would point to deleted layers, and makeModal
        // would read them.
        m_layers.clear();
        makeState();
        cApp::m_toolTip = m_toolTip = new FakeToolTip();
        cApp::m_tournamentEvents = new FakeTournamentEvents();
        cApp::m_tournamentNotification = m_tournament = new FakeTournamentNotification();
        cApp::m_promoComics = layer<cPromoComics>("promo");
        cApp::m_transactions = layer<cTransactions>("transactions");
        cApp::m_addStarsDialog = layer<cAddStarsDialog>("addstars");
        cApp::m_christmasView = layer<cChristmasActionGreetingView>("christmas");
        cApp::m_rateMe = layer<cRateMe>("rateme");
        cApp::m_buyStars = layer<cBuyStars>("buystars");
        cApp::m_freeStars = layer<cFreeStars>("freestars");
        cApp::m_actionDialog = layer<cActionDialog>("action");
        cApp::m_splash = m_splash = new FakeSplash();
        cApp::m_mainMenu = m_menu = new FakeMenu();
        cApp::m_selection = m_selection = new FakeSelection();
        cApp::m_game = m_game = new FakeGame();
        cApp::m_shop = m_shop = new FakeShop();
        cApp::m_options = m_options = new FakeOptions();
        // The raw pointer is taken before the link moves into the holder, which owns it from then
        // on. m_link is valid until TearDown resets the holder.
        auto link = std::make_unique<RecordingLink>(m_sent, false);
        m_link = link.get();
        cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::move(link));
        cApp::m_state = cApp::STATE_RUNNING;
        cApp::m_mode = cApp::MODE_MAIN_MENU;
        // Treats the greeting as settled, so it cannot hold back the menu. The test of the open
        // greeting sets this back to false itself.
        cApp::m_greetingDone = true;
    }

    void TearDown() override
    {
        // Deletion goes through the pointers of cApp and not those of the fixture. A screen that
        // the shell has already deleted and set to null, such as the splash, is then not deleted
        // twice.
        delete cApp::m_toolTip;
        delete cApp::m_tournamentEvents;
        delete cApp::m_tournamentNotification;
        delete cApp::m_promoComics;
        delete cApp::m_transactions;
        delete cApp::m_addStarsDialog;
        delete cApp::m_christmasView;
        delete cApp::m_rateMe;
        delete cApp::m_buyStars;
        delete cApp::m_freeStars;
        delete cApp::m_actionDialog;
        delete cApp::m_splash;
        delete cApp::m_mainMenu;
        delete cApp::m_selection;
        delete cApp::m_game;
        delete cApp::m_shop;
        delete cApp::m_options;
        // SetUp does not create this one. The shell makes it at the first start, and in the other
        // cases deleting null does nothing.
        delete cApp::m_towersHierarchy;
        cApp::m_toolTip = nullptr;
        cApp::m_tournamentEvents = nullptr;
        cApp::m_tournamentNotification = nullptr;
        cApp::m_promoComics = nullptr;
        cApp::m_transactions = nullptr;
        cApp::m_addStarsDialog = nullptr;
        cApp::m_christmasView = nullptr;
        cApp::m_rateMe = nullptr;
        cApp::m_buyStars = nullptr;
        cApp::m_freeStars = nullptr;
        cApp::m_actionDialog = nullptr;
        cApp::m_splash = nullptr;
        cApp::m_mainMenu = nullptr;
        cApp::m_selection = nullptr;
        cApp::m_game = nullptr;
        cApp::m_shop = nullptr;
        cApp::m_options = nullptr;
        cApp::m_towersHierarchy = nullptr;
        cApp::m_cloudMessaging.reset();
        cApp::m_state = cApp::STATE_NOT_STARTED;
        // No screen has the number -1, so no mode carries over. SetUp chooses the main menu again.
        cApp::m_mode = -1;
        cApp::m_backRequest = false;
        cApp::m_modalPause = false;
        // Runs for every test, including those that never called createBonusActions.
        destroyBonusActions();
        StateFixture::TearDown();
    }

    template <class T>
    T* layer(const char* name)
    {
        // The fake is remembered as a cDialog for makeModal but returned as T, so it can be
        // assigned to the typed pointer in cApp. TearDown deletes it through that pointer;
        // m_layers owns nothing.
        auto* made = new FakeLayer<T>(name);
        m_layers.push_back(made);
        return made;
    }
    // Makes the named dialog layer modal.
    void makeModal(const std::string& name)
    {
        // These two are not dialogs and are missing from m_layers, so they are handled before the
        // loop. A name that matches nothing is ignored without an error.
        if (name == "tooltip")
            m_toolTip->m_modal = true;
        else if (name == "tournament")
            m_tournament->m_modal = true;
        for (cDialog* dialog : m_layers) {
            // Each FakeLayer instantiation is a type of its own, and m_name and m_modal are not
            // part of cDialog. The cast therefore has to be tried for every base class, and a new
            // kind of layer in SetUp needs a line here too.
            if (auto* l = dynamic_cast<FakeLayer<cPromoComics>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cTransactions>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cAddStarsDialog>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cChristmasActionGreetingView>*>(dialog); l && name == l->m_name)
                l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cRateMe>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cBuyStars>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cFreeStars>*>(dialog); l && name == l->m_name) l->m_modal = true;
            if (auto* l = dynamic_cast<FakeLayer<cActionDialog>*>(dialog); l && name == l->m_name) l->m_modal = true;
        }
    }

    // The fake pointers below are second references to objects held by cApp. They dangle as soon
    // as the shell or TearDown deletes the object.
    FakeToolTip* m_toolTip = nullptr;
    FakeTournamentNotification* m_tournament = nullptr;
    std::vector<cDialog*> m_layers;
    FakeSplash* m_splash = nullptr;
    FakeMenu* m_menu = nullptr;
    FakeSelection* m_selection = nullptr;
    FakeGame* m_game = nullptr;
    FakeShop* m_shop = nullptr;
    FakeOptions* m_options = nullptr;
    std::vector<Relay::Common::Hashtable> m_sent;
    RecordingLink* m_link = nullptr;
};

// The expected call order of one frame in which nothing blocks. It has to be extended when a layer
// is added to the chain.
const std::vector<std::string> kChain = {"tooltip", "events", "tournament", "promo", "transactions", "addstars",
                                         "christmas", "rateme", "buystars", "freestars", "action"};

// Builds the expected names up to and including last. For example, "rateme" with false gives
// tooltip, promo, transactions, addstars, christmas, rateme.
std::vector<std::string> chainUpTo(const std::string& last, bool tournamentAndAction)
{
    std::vector<std::string> out;
    for (const std::string& name : kChain) {
        const bool skipped = (name == "events" || name == "tournament" || name == "action") && !tournamentAndAction;
        if (!skipped)
            out.push_back(name);
        // Tested even for a name that was skipped, so "action" with false simply ends at
        // "freestars".
        if (name == last)
            break;
    }
    return out;
}

// For each row the expected list is built from kChain, and the screen's own name is added only if
// no layer is modal.
TEST_F(GameShellTest, TheOverlayChainStopsAtTheFirstModalLayerAndSkipsTournamentAndActionOnSplashAndLevel)
{
    struct sCase {
        int mode;
        const char* modal;   // null: none
    };
    // On modes 0 and 3 a row must not name "tournament" or "action" as modal. Those layers do not
    // run there, so the screen would still be updated while the expectation leaves it out.
    const std::vector<sCase> cases = {
        {1, nullptr}, {1, "tooltip"}, {1, "tournament"}, {1, "promo"}, {1, "transactions"}, {1, "addstars"},
        {1, "christmas"}, {1, "rateme"}, {1, "buystars"}, {1, "freestars"}, {1, "action"}, {2, "action"},
        {0, nullptr}, {0, "rateme"}, {3, nullptr}, {3, "tooltip"}};
    for (const sCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + (c.modal ? c.modal : "none"));
        // The test framework has already called SetUp once, so each row first tears that down. The
        // SetUp of the last row is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        cApp::m_mode = c.mode;
        if (c.modal)
            makeModal(c.modal);
        const int linkUpdates = m_link->updates;
        cApp::onUpdate(0.016f);

        const bool tournamentAndAction = c.mode != 0 && c.mode != 3;
        std::vector<std::string> expected = chainUpTo(c.modal ? c.modal : "action", tournamentAndAction);
        // With nothing modal the frame reaches the screen, whose entry comes after all the layers.
        // Mode 3 is the level, the only one of the tested modes with its own name.
        if (!c.modal)
            expected.push_back(c.mode == 3 ? "level" : "screen");
        EXPECT_EQ(g_order, expected);
        EXPECT_EQ(m_link->updates, linkUpdates + 1) << "the co-op link runs every frame";
    }
}

TEST_F(GameShellTest, WhileAScreenLoadsNoLayerOrScreenRunsButTheLoaderAndTheLinkDo)
{
    // The tooltip would block a normal frame. Here it must neither be asked nor keep the loader
    // from running.
    m_toolTip->m_modal = true;
    cApp::m_state = cApp::STATE_LOADING;
    cApp::m_mode = cApp::MODE_MAIN_MENU;
    cApp::onUpdate(0.016f);
    EXPECT_TRUE(g_order.empty());
    // The count starts at zero with the link made in SetUp, so 1 means exactly one update in this
    // frame.
    EXPECT_EQ(m_link->updates, 1);
    EXPECT_EQ(cApp::m_state, cApp::STATE_RUNNING) << "the menu's (empty) load completed";
    EXPECT_TRUE(log.contains(" --- Requested resources has been loaded."));
}

TEST_F(GameShellTest, TheModalPauseHoldsTheFrameExceptInACoopGame)
{
    cApp::m_modalPause = true;
    // The held frame must still drop the request. Otherwise an old back key would take effect once
    // the pause ends.
    cApp::m_backRequest = true;
    cApp::onUpdate(0.016f);
    EXPECT_TRUE(g_order.empty());
    EXPECT_EQ(m_link->updates, 0);
    EXPECT_FALSE(cApp::m_backRequest);

    // Game mode 2 is the co-op game. The modal pause stays set, so the second frame runs only
    // because of this value.
    cApp::m_gameState->m_gameMode = 2;
    cApp::onUpdate(0.016f);
    EXPECT_FALSE(g_order.empty());
    EXPECT_EQ(m_link->updates, 1);
}

// Each row starts in one mode, gives the screen a result or a back request, runs one frame and
// checks the new mode, what was released and what was handed to the next screen.
TEST_F(GameShellTest, EachScreenResultSwitchesAsTheTableSays)
{
    struct sCase {
        int mode;
        int result;          // the screen's result; for shop and options 1 closes
        bool back;
        int returnMode;      // shop or options return mode given before
        bool resume;         // shop resume flag given before
        int mode2;           // mode afterwards
        const char* released;  // the screen purged, or ""
        int view;            // selection view handed over (0: not checked)
        int shopReturn, shopContinue, shopResume;  // -1: not checked
        int optionsFromLevel, optionsReturn;       // -1: not checked
    };
    // Opening the shop or the options releases nothing, because the screen beneath is returned to.
    // From the level, result 1 opens the shop with the resume flag and result 2 opens it with the
    // continue flag instead.
    const std::vector<sCase> cases = {
        {1, 1, false, 0, false, 5, "", 0, -1, -1, -1, 0, 1},
        {1, 2, false, 0, false, 2, "menu", 1, -1, -1, -1, -1, -1},
        {1, 3, false, 0, false, 2, "menu", 3, -1, -1, -1, -1, -1},
        {2, 3, false, 0, false, 3, "selection", 0, -1, -1, -1, -1, -1},
        {2, 2, false, 0, false, 4, "", 0, 2, 0, 0, -1, -1},
        {2, 1, false, 0, false, 1, "selection", 0, -1, -1, -1, -1, -1},
        {2, 0, true, 0, false, 1, "selection", 0, -1, -1, -1, -1, -1},
        {2, 0, false, 0, false, 2, "", 0, -1, -1, -1, -1, -1},
        {3, 1, false, 0, false, 4, "", 0, 3, 0, 1, -1, -1},
        {3, 2, false, 0, false, 4, "", 0, 3, 1, 0, -1, -1},
        {3, 3, false, 0, false, 2, "level", 2, -1, -1, -1, -1, -1},
        {3, 4, false, 0, false, 5, "", 0, -1, -1, -1, 1, 3},
        {3, 5, false, 0, false, 2, "level", 3, -1, -1, -1, -1, -1},
        {3, 6, false, 0, false, 1, "level", 0, -1, -1, -1, -1, -1},
        {4, 1, false, 3, true, 3, "shop", 0, -1, -1, -1, -1, -1},
        {4, 0, true, 3, false, 2, "level", 2, -1, -1, -1, -1, -1},
        {4, 0, true, 2, false, 2, "shop", 0, -1, -1, -1, -1, -1},
        {4, 0, false, 2, false, 4, "", 0, -1, -1, -1, -1, -1},
        {5, 1, false, 1, false, 1, "options", 0, -1, -1, -1, -1, -1},
        {5, 0, true, 3, false, 3, "options", 0, -1, -1, -1, -1, -1},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " result " + std::to_string(c.result) +
                     (c.back ? " back" : ""));
        // Fresh fakes bring every load count back to zero, so the checks below can ask for exactly
        // 0 or 1.
        TearDown();
        SetUp();
        cApp::m_mode = c.mode;
        // Every fake gets the result of the row, and the starting mode decides which of them
        // counts.
        m_menu->m_result = c.result;
        m_selection->m_result = c.result;
        m_game->m_result = c.result;
        m_shop->m_closes = c.result == 1;
        m_options->m_closes = c.result == 1;
        // For rows that open the shop or the options this is a stale 0, which the shell has to
        // overwrite. Row mode 2 result 2 starts with 0 and must end with 2.
        m_shop->m_returnMode = c.returnMode;
        m_shop->m_resumeLevel = c.resume;
        m_options->m_returnMode = c.returnMode;
        cApp::m_backRequest = c.back;

        cApp::onUpdate(0.016f);
        EXPECT_EQ(cApp::m_mode, c.mode2);
        EXPECT_FALSE(cApp::m_backRequest);
        const std::string released = c.released;
        EXPECT_EQ(m_menu->m_counts.release, released == "menu" ? 1 : 0);
        EXPECT_EQ(m_selection->m_counts.release, released == "selection" ? 1 : 0);
        EXPECT_EQ(m_game->m_counts.release, released == "level" || (released == "shop" && c.mode2 == 2 && c.returnMode == 3) ? 1 : 0);
        // Leaving the shop always releases it, even where the row names another screen. Backing
        // out of the shop with return mode 3 and no resume flag releases both the level and the
        // shop and ends in the selection.
        EXPECT_EQ(m_shop->m_counts.release, released == "shop" || (c.mode == 4 && c.mode2 != 4) ? 1 : 0);
        EXPECT_EQ(m_options->m_counts.release, released == "options" ? 1 : 0);
        if (c.view) {
            EXPECT_EQ(m_selection->m_requestedView, c.view);
        }
        if (c.shopReturn >= 0) {
            EXPECT_EQ(m_shop->m_returnMode, c.shopReturn);
            EXPECT_EQ(m_shop->m_showContinue, c.shopContinue == 1);
            EXPECT_EQ(m_shop->m_resumeLevel, c.shopResume == 1);
            EXPECT_EQ(m_shop->m_counts.precache, 1);
        }
        if (c.optionsReturn >= 0) {
            EXPECT_EQ(m_options->m_fromLevel, c.optionsFromLevel == 1);
            EXPECT_EQ(m_options->m_returnMode, c.optionsReturn);
            EXPECT_EQ(m_options->m_counts.precache, 1);
        }
        // Applies to the one row that closes the shop with the resume flag set. The level was kept
        // in memory, so only its buttons are refreshed.
        if (c.mode == 4 && c.mode2 == 3) {
            EXPECT_EQ(m_game->m_supplyRefreshes, 1) << "the level resumes with fresh supply buttons";
        }
    }
}

// With return mode level and game mode 2, the frame must run the options and then the level
// beneath them, since the other player's game does not stop.
TEST_F(GameShellTest, ACoopLevelKeepsPlayingUnderTheOptions)
{
    cApp::m_mode = cApp::MODE_OPTIONS;
    m_options->m_returnMode = cApp::MODE_LEVEL;
    cApp::m_gameState->m_gameMode = 2;
    cApp::onUpdate(0.016f);
    EXPECT_EQ(g_order.back(), "level");
    EXPECT_EQ(g_order[g_order.size() - 2], "options");
}

TEST_F(GameShellTest, SetModeIgnoresTheCurrentModeAndRefusesModesOutsideZeroToFive)
{
    cApp::m_mode = cApp::MODE_MAIN_MENU;
    // A marker value: if setMode did any work before noticing that the mode is unchanged, the
    // banner state would differ afterwards.
    cApp::m_bannerState = 1;
    cApp::setMode(cApp::MODE_MAIN_MENU, 1);
    EXPECT_EQ(cApp::m_state, cApp::STATE_RUNNING);
    EXPECT_EQ(m_menu->m_counts.release, 0);
    EXPECT_EQ(cApp::m_bannerState, 1) << "not even the banner changes";

    // Covers the first number above the range, the first one below it and one far outside. The
    // state must stay running, because nothing would ever complete the load of a screen that does
    // not exist.
    for (int mode : {6, -1, 100}) {
        cApp::setMode(mode, 1);
        EXPECT_EQ(cApp::m_mode, cApp::MODE_MAIN_MENU);
        EXPECT_EQ(cApp::m_state, cApp::STATE_RUNNING) << "no endless loading";
        EXPECT_EQ(m_menu->m_counts.release, 0);
    }
    EXPECT_TRUE(log.contains("(EE) cApp::setMode: no screen mode 6"));

    // A valid change acts at once, without a frame: the old screen is released, the new one is
    // asked to load, and the shell is left in the loading state.
    cApp::setMode(cApp::MODE_SELECTION, 1);
    EXPECT_EQ(cApp::m_state, cApp::STATE_LOADING);
    EXPECT_EQ(m_menu->m_counts.release, 1);
    EXPECT_EQ(m_selection->m_counts.precache, 1);
    EXPECT_TRUE(log.contains(" --- Precaching resources for mode: 2"));
}

// The splash reports that it is finished in both frames. The first is spent on the first-start
// work, and only the second changes the mode.
TEST_F(GameShellTest, TheSplashHandsOverToTheMenuOneFrameAfterTheFirstStartMark)
{
    cApp::m_mode = cApp::MODE_SPLASH;
    m_splash->m_result = 1;
    cApp::onUpdate(0.016f);
    EXPECT_EQ(cApp::m_mode, cApp::MODE_SPLASH) << "the first start makes the tower tree first";
    ASSERT_NE(cApp::m_towersHierarchy, nullptr);
    // The default of 1 is what a missing key would give, so 0 proves that the mark was written.
    EXPECT_EQ(cGameState::getInt("is_first_time_game_start", 1), 0);
    cApp::onUpdate(0.016f);
    EXPECT_EQ(cApp::m_mode, cApp::MODE_MAIN_MENU);
    EXPECT_EQ(cApp::m_splash, nullptr) << "purging the splash deletes it";
    // The fixture's copy now points to a deleted object. TearDown uses the pointer in cApp, which
    // is already null.
    m_splash = nullptr;
    EXPECT_NE(cApp::m_gameSounds, nullptr) << "leaving the splash starts the second stage";
    // SetUp and TearDown know nothing of these second-stage objects, so the test that causes them
    // must remove them. A leftover m_gameSounds would make the second stage look started to later
    // tests.
    delete cApp::m_gameSounds;
    delete cApp::m_perks;
    delete cApp::m_particles;
    cApp::m_gameSounds = nullptr;
    cApp::m_perks = nullptr;
    cApp::m_particles = nullptr;
}

TEST_F(GameShellTest, InterstitialsComeAtMostOnceAMinuteUnlessForcedAndNeverToAnAdFreeProfile)
{
    // The advertising stand-in shows a placement once it has cached it;
    // caching answers on the main-thread queue.
    folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>"
                                       "<key>ChartboostAppID</key><string>app</string>"
                                       "<key>ChartboostAppSignature</key><string>sig</string>"
                                       "<key>ChartboostStandIn</key><dict><key>Cache</key><string>load</string></dict>");
    // The order matters: the file is written, then the lists are read again, and only then does
    // initChartboost see the new keys.
    Platform::reloadBundlePropertyLists();
    initChartboost();
    auto drain = [] { Platform::runMainThreadTasks(); };
    drain();
    // Time is in milliseconds and moves only through advance, so the limit can be tested to the
    // exact millisecond.
    ManualClock clock(5000);
    cGameState::setInt("ads_disabled", 0);

    // The cross-promotion placement is cached from the start.
    EXPECT_TRUE(cApp::showInterstitial("MainMenu", false)) << "a clock that starts low holds nothing back";
    drain();
    EXPECT_FALSE(cApp::showInterstitial("MainMenu", false)) << "within 60 s";
    clock.advance(59999);
    EXPECT_FALSE(cApp::showInterstitial("MainMenu", false)) << "within 60 s";
    clock.advance(1);
    // The clock reads 5000 + 59999 + 1 = 65000, exactly 60000 after the first one. The limit
    // itself is thus already allowed.
    EXPECT_TRUE(cApp::showInterstitial("MainMenu", false));
    EXPECT_FALSE(cApp::showInterstitial("MainMenu", true)) << "nothing cached: both placements are asked to cache";
    drain();
    EXPECT_TRUE(cApp::showInterstitial("MainMenu", true)) << "forced: the clock is not consulted";
    EXPECT_TRUE(cApp::showInterstitial("MainMenu", true)) << "the network placement after the cross-promotion";
    // The last unforced one came at 65000 and the clock has not moved since. The two forced ones
    // left that time alone.
    EXPECT_FALSE(cApp::showInterstitial("MainMenu", false)) << "forced did not move the clock; the last one did";

    drain();
    // The full minute passes first, so any refusal below comes from the ad-free profile and not
    // from the rate limit.
    clock.advance(60000);
    cGameState::setInt("ads_disabled", 1);
    EXPECT_FALSE(cApp::areAdsEnabled());
    EXPECT_TRUE(cApp::showInterstitial("MainMenu", false)) << "the cross-promotion shows regardless";
    EXPECT_FALSE(cApp::showInterstitial("MainMenu", true)) << "no network placement for an ad-free profile";

    edition(-1, false);
    initChartboost();
}

TEST_F(GameShellTest, TheBackRequestFollowsTheLastKeyOfTheFrame)
{
    struct sCase {
        std::vector<unsigned> keys;
        bool request;
    };
    // Keys 117 and 533 set the request and any later other key takes it back: 117 then 65 ends
    // with false, 65 then 533 with true.
    const std::vector<sCase> cases = {
        {{117}, true}, {{533}, true}, {{65}, false}, {{117, 65}, false}, {{65, 533}, true}, {{533, 117}, true}};
    for (const sCase& c : cases) {
        cApp::m_backRequest = false;
        bool last = false;
        // Only the return value of the final key is kept, and it must agree with the stored
        // request.
        for (unsigned key : c.keys)
            last = cApp::onKey(key, nullptr);
        EXPECT_EQ(cApp::m_backRequest, c.request) << c.keys.size() << " keys, last " << c.keys.back();
        EXPECT_EQ(last, c.request);
        // Cleared again so that the character half cannot pass on the request left by the key
        // half.
        cApp::m_backRequest = false;
        for (unsigned key : c.keys)
            cApp::onChar(static_cast<wchar_t>(key), nullptr);
        EXPECT_EQ(cApp::m_backRequest, c.request) << "characters too";
    }
    cApp::m_backRequest = false;
}

TEST_F(GameShellTest, TheVersionCheckComparesTheStoredVersion)
{
    folders.writeBundlePlist("Info", "<key>CFBundleVersion</key><string>1.2</string>");
    Platform::reloadBundlePropertyLists();
    struct sCase {
        const char* stored;  // null: absent
        bool changed;
    };
    for (const sCase& c : {sCase{nullptr, true}, sCase{"", true}, sCase{"v1.1", true}, sCase{"v1.2", false}}) {
        // An absent key is a case of its own, so it is erased rather than set to an empty text.
        // Each row also replaces the version that the previous check stored.
        if (c.stored)
            cGameState::setString("current_app_version", c.stored);
        else
            props<Engine::cString>().erase(Engine::cString("current_app_version"));
        cApp::checkAppVersion();
        EXPECT_EQ(cApp::m_versionChanged, c.changed) << (c.stored ? c.stored : "absent");
        // The stored form is the bundle version with a leading v, so 1.2 becomes v1.2. It is
        // written whether or not the version changed.
        EXPECT_STREQ(cGameState::getString("current_app_version", ""), "v1.2");
    }
}

TEST_F(GameShellTest, PausingDropsTheMay9KeysOnlyWhileThatActionIsInactive)
{
    createBonusActions();
    struct sCase {
        bool active;
        bool kept;
    };
    for (const sCase& c : {sCase{false, false}, sCase{true, true}}) {
        // Written anew for each row, because the inactive row removes both keys.
        cGameState::setInt("may9_bonus_world_index", 2);
        cGameState::setInt("may9_greeting_dialog", 1);
        cBonusActionBase* may9 = findBonusAction("may9");
        ASSERT_NE(may9, nullptr);
        if (c.active)
            may9->start();
        else
            may9->stop();
        cApp::onPause(1);
        // The default of -5 differs from the values written above, so a dropped key can be told
        // from a kept one.
        EXPECT_EQ(cGameState::getInt("may9_bonus_world_index", -5) == 2, c.kept);
        EXPECT_EQ(cGameState::getInt("may9_greeting_dialog", -5) == 1, c.kept);
        // Ends the pause before the next row and produces the unpause lines that the log check
        // below looks for.
        cApp::onPause(0);
    }
    EXPECT_TRUE(inOrderLog({"onPause 1", "--- SaveGame ---", " --- Game paused.", "onPause 0", " --- Game unpaused."}));
}

TEST_F(GameShellTest, ARegistryWithoutMay9OrFiftyPercentCountsThemInactive)
{
    createBonusActions();
    // The registry exists but lacks the two actions that the shell asks for by name, so both
    // lookups fail during the update and the pause.
    bonusActions->erase("may9");
    bonusActions->erase("fifty_percent");
    cGameState::setInt("may9_greeting_dialog", 1);
    cApp::onUpdate(0.016f);  // asks "fifty_percent" whether it is available
    cApp::onPause(1);
    EXPECT_EQ(cGameState::getInt("may9_greeting_dialog", -5), -5) << "missing counts as inactive";
    // The list of names ends with a null pointer, which takes the place of a count.
    const char* names[] = {"may9", "fifty_percent", nullptr};
    EXPECT_FALSE(isAnyBonusActionActive(names));
    EXPECT_TRUE(log.contains("Invalid action name: may9"));
}

TEST_F(GameShellTest, TheFiftyPercentActionStartsItselfAndKeepsItsTimesInTheProfile)
{
    createBonusActions();
    cBonusActionBase* fifty = findBonusAction("fifty_percent");
    ASSERT_NE(fifty, nullptr);
    EXPECT_FALSE(fifty->isActive());
    cApp::onUpdate(0.016f);
    EXPECT_TRUE(fifty->isActive());
    const int32_t start = cGameState::getTime("fifty_percent_action_start_time", 0);
    EXPECT_NE(start, 0);
    // The default of -1 separates a stored zero from a key that was never written.
    EXPECT_EQ(cGameState::getFloat("fifty_percent_action_gone_time", -1.0f), 0.0f);
    pauseBonusActions();
    EXPECT_NE(cGameState::getTime("fifty_percent_action_pause_time", 0), 0);
    // Read back from the profile by a new registry (the duration of its
    // file, which this test's data lacks).
    createBonusActions();
    // The actions are looked up again because the registry was made anew, and fifty from the first
    // one is no longer used.
    cBonusActionBase* again = findBonusAction("fifty_percent");
    // The duration has to be in place before restore, which decides from the stored times whether
    // the action still runs.
    again->setDuration(86400);
    again->restore();
    EXPECT_TRUE(again->isActive());
    EXPECT_EQ(again->getStartTime(), static_cast<uint32_t>(start));
}

TEST_F(GameShellTest, TheMay9GreetingWaitsOnlyForARussianPlayerWhileTheActionRuns)
{
    createBonusActions();
    struct sCase {
        const char* language;
        bool active;
        int seen;
        bool done;
    };
    // The text is copied at once, since setenv may invalidate what getenv returned. Later the
    // pointer serves only to tell an unset variable from a set one.
    const char* saved = std::getenv("LANGUAGE");
    const std::string keep = saved ? saved : "";
    // Only a Russian language, a running action and an unseen greeting together give false. The
    // last row shows that a full locale name counts as Russian as well.
    for (const sCase& c : {sCase{"en", true, 0, true}, sCase{"ru", true, 0, false}, sCase{"ru", true, 1, true},
                           sCase{"ru", false, 0, true}, sCase{"ru_RU.UTF-8", true, 0, false}}) {
        setenv("LANGUAGE", c.language, 1);
        cGameState::setInt("may9_greeting_dialog", c.seen);
        if (c.active)
            findBonusAction("may9")->start();
        else
            findBonusAction("may9")->stop();
        EXPECT_EQ(cApp::isGreetingDone(), c.done) << c.language << " " << c.active << " " << c.seen;
    }
    // The environment belongs to the whole process, so the old value must come back, or the
    // variable must go if there was none.
    if (saved)
        setenv("LANGUAGE", keep.c_str(), 1);
    else
        unsetenv("LANGUAGE");
}

TEST_F(GameShellTest, AnOpenGreetingHoldsTheMenuUntilItCloses)
{
    cApp::m_greetingDone = false;
    class FakeBox : public cMessageBox {
    public:
        bool processInput(float) override
        {
            g_order.push_back("greeting");
            return m_closes;
        }
        bool m_closes = false;
    };
    auto* box = new FakeBox();
    // The shell takes over the box from here; neither the test nor TearDown deletes it. After the
    // closing frame box must not be used any more.
    cApp::m_greetingBox = box;
    cApp::onUpdate(0.016f);
    EXPECT_EQ(g_order.back(), "greeting") << "the menu waits";
    box->m_closes = true;
    g_order.clear();
    cApp::onUpdate(0.016f);
    EXPECT_EQ(g_order.back(), "screen") << "the menu runs in the frame the box closes";
    EXPECT_EQ(cApp::m_greetingBox, nullptr);
    EXPECT_TRUE(cApp::m_greetingDone);
    // Closing also stores the seen mark, the same key that makes isGreetingDone answer true for a
    // Russian player.
    EXPECT_EQ(cGameState::getInt("may9_greeting_dialog", 0), 1);
}

} // namespace
