// The level's smaller dialogs over the pack's first mission: the sell
// confirmation, the offer to buy the next missions with its store notice,
// the all-missions-completed dialog and the survival game-over dialog.

#include "LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/dialogs/cSurvivalOver.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/hud/cTowerInfo.h"
#include "game/world/cWorld.h"
#include "system/dialogs/cDialog.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "store/cStoreOverlays.h"

namespace {

using Engine::cVector2;

// The fixture lends the level a tower tree and perks of its own, which cApp sees through raw
// pointers while the fixture owns the objects. Tests drive the level with tap and back, which run
// whole frames of game.update and hand back its result, so a dialog is judged by what the level
// answers and by the state it leaves.
class LevelSmallDialogs : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        // A fatal failure inside the base SetUp ends only that function, so it is checked here
        // before cApp's pointers are used.
        ASSERT_FALSE(HasFatalFailure());
        state = cApp::m_gameState;
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        m_perks = std::make_unique<cPerks>();
        cApp::m_perks = m_perks.get();
    }

    void TearDown() override
    {
        // The request is static and would outlive the test, so one left unanswered would press a
        // button in the next level.
        cApp::m_backRequest = false;
        // The level goes first, while the tree and the perks its towers were built with still
        // exist. After it each cApp pointer is cleared before its owner frees the object, so cApp
        // never points at freed memory.
        m_game.reset();
        cApp::m_perks = nullptr;
        m_perks.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }

    // One tap at a screen point; answers the results of both frames.
    std::pair<int, int> tap(cGame& game, const cVector2& at)
    {
        // A press and its release need a frame each, with an update after both. A button answers
        // on the release, which is why callers read the second result.
        touch.press(at);
        touch.frame();
        const int down = game.update(1.0f / 60);
        touch.release();
        touch.frame();
        return {down, game.update(1.0f / 60)};
    }
    // The right button through the back request.
    int back(cGame& game)
    {
        // The next update takes the flag, and an open dialog treats it as its right button, so no
        // coordinates are needed.
        cApp::m_backRequest = true;
        return game.update(1.0f / 60);
    }

    // Left and right buttons of a 400 x 220 dialog centred on 1024 x 768.
    const cVector2 kLeft{432, 444};
    // The panel's origin is ((1024 - 400) / 2, (768 - 220) / 2) = (312, 274), so this point lies
    // 280 to the right and 170 down inside it.
    const cVector2 kRight{592, 444};

    cGameState* state = nullptr;
    std::unique_ptr<cTowersHierarchy> m_tree;
    std::unique_ptr<cPerks> m_perks;
    TouchScript touch;
};

TEST_F(LevelSmallDialogs, TheSellConfirmationSellsOnlyOnItsLeftButton)
{
    cGame& game = start();
    cTowersManager& towers = *game.getTowersManager();
    cVector2 place(160, 160);
    // The point is moved in place to the grid, and the same variable is then handed to
    // createTower.
    game.getWorld()->snapToPlace(place);
    ASSERT_TRUE(game.getWorld()->isTowerPlace(place));
    const struct {
        const char* name;
        bool left;
        bool sold;
    } cases[] = {{"keep", false, false}, {"sell", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cTowerBase* tower = towers.addTower(towers.createTower(0, m_tree->getNode(0), &place));
        ASSERT_NE(tower, nullptr);
        // confirmSell takes no tower, so the info panel has to hold the one in question before the
        // call.
        towers.getInfo()->setTower(tower);
        // Read once the tower stands, so that the sale alone can move the balance.
        const int32_t money = state->getMoney(false);
        const int32_t value = tower->getSellPrice();
        // With a price of 0 a sold and a kept tower would leave the same money, and the check
        // below would prove nothing.
        ASSERT_GT(value, 0);
        game.confirmSell();
        ASSERT_EQ(game.getConfirmationKind(), cGame::CONFIRM_SELL);
        ASSERT_NE(game.getConfirmation(), nullptr);
        EXPECT_TRUE(game.getConfirmation()->isShown());
        EXPECT_TRUE(game.isModalActive());
        if (c.left)
            tap(game, kLeft);
        else
            back(game);
        EXPECT_EQ(game.getConfirmation(), nullptr);
        EXPECT_FALSE(game.m_sellConfirmOpen);
        EXPECT_FALSE(game.isModalActive());
        EXPECT_EQ(towers.getTowers().size(), c.sold ? 0u : 1u);
        EXPECT_EQ(state->getMoney(false), c.sold ? money + value : money);
        // The kept tower would otherwise still be counted in the next round, which expects 0 after
        // its sale.
        towers.clear();
    }
    // Under another confirmation the request waits for it to be answered.
    game.onMenuExit();
    ASSERT_EQ(game.getConfirmationKind(), cGame::CONFIRM_EXIT);
    game.confirmSell();
    EXPECT_EQ(game.getConfirmationKind(), cGame::CONFIRM_EXIT);
    // isModalActive reads this flag too, so a refused request must not leave it set.
    EXPECT_FALSE(game.m_sellConfirmOpen);
}

TEST_F(LevelSmallDialogs, TheBuyMissionsOfferHoldsTheLevelThenGoesOnOrShowsTheStoreNotice)
{
    cGame& game = start();
    const struct {
        const char* name;
        bool buy;
        int result;   // after the offer, or after its notice
    } cases[] = {{"later: the next mission, with the shop first", false, 2},
                 {"buy without a network: the notice, then the missions", true, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The "later" round moves this to 1, so each round starts again from the first mission.
        state->m_lastMission = 0;
        game.showBuyNextMissions();
        ASSERT_NE(game.getBuyMissionsDialog(), nullptr);
        EXPECT_TRUE(game.isModalActive());
        // A result is left waiting on purpose: update still answers 0, so the offer comes before
        // the pending result. It is cleared afterwards, so that the results checked below come
        // from the dialogs.
        game.setPendingResult(4);
        EXPECT_EQ(game.update(1.0f / 60), 0) << "the offer holds the level";
        game.setPendingResult(0);
        if (!c.buy) {
            EXPECT_EQ(back(game), c.result);
            EXPECT_EQ(state->m_lastMission, 1);
        } else {
            // No engine here: the network counts as missing.
            const auto results = tap(game, kLeft);
            EXPECT_EQ(results.first, 0);
            EXPECT_EQ(results.second, 0);
            ASSERT_NE(game.getMessageDialog(), nullptr);
            // The offer stays open under the notice; both close together when the notice is
            // answered.
            EXPECT_NE(game.getBuyMissionsDialog(), nullptr);
            EXPECT_EQ(game.update(1.0f / 60), 0) << "the notice holds the level";
            // Its one button, centred below the text of a 420 x 220 panel.
            EXPECT_EQ(tap(game, cVector2(512, 448)).second, c.result);
            EXPECT_EQ(game.getMessageDialog(), nullptr);
            EXPECT_EQ(state->m_lastMission, 0);
        }
        EXPECT_EQ(game.getBuyMissionsDialog(), nullptr);
        EXPECT_EQ(game.getPendingResult(), 0);
        EXPECT_FALSE(game.isModalActive());
    }
    // The counter is not reset between the rounds, so it shows one request for each.
    EXPECT_EQ(game.m_buyMissionsRequests, 2);
}

TEST_F(LevelSmallDialogs, TheAllMissionsDialogLeadsToTheMissionsOnEitherButton)
{
    cGame& game = start();
    for (const bool subscribe : {false, true}) {
        SCOPED_TRACE(subscribe);
        game.showAllMissionsCompleted();
        ASSERT_NE(game.getAllMissionsDialog(), nullptr);
        EXPECT_TRUE(game.isModalActive());
        EXPECT_EQ(game.update(1.0f / 60), 0);
        // The left button is tapped and the right one goes through the back request; both must end
        // in 3.
        const int result = subscribe ? back(game) : tap(game, kLeft).second;
        EXPECT_EQ(result, 3);
        EXPECT_EQ(game.getAllMissionsDialog(), nullptr);
        EXPECT_FALSE(game.isModalActive());
    }
}

// The survival dialog (680 x 460 centred, its origin at 172, 154): again at
// (40, 396) and resume at (70, 314), each 120 x 40; its layout asks 20
// stars for 3 lives and one security strike.
TEST_F(LevelSmallDialogs, TheSurvivalContinueBuysLivesAndAStrikeOrAsksForStars)
{
    cGame& game = start();
    cSurvivalOver* dialog = game.getSurvivalOverDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getPrice(), 20);
    EXPECT_EQ(dialog->getLives(), 3);
    EXPECT_EQ(dialog->getStrikes(), 1);
    // The two balances sit on either side of the price of 20: 19 is refused, 20 is just enough and
    // leaves 0.
    const struct {
        int32_t stars;
        bool continues;
    } cases[] = {{19, false}, {20, true}};
    auto buyStars = std::make_unique<cBuyStars>();
    // cApp borrows the dialog, so the pointer is cleared before the local owner goes out of scope.
    cApp::m_buyStars = buyStars.get();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        state->setStars(c.stars);
        state->setLives(0);
        cGameState::setInt("securitystrikes", 2);
        // The refused round raises this counter and opens the star-buying dialog, so both are put
        // back before each round.
        game.m_buyStarsRequests = 0;
        buyStars->show(false);
        game.setState(cGame::STATE_SURVIVAL_OVER);
        game.showSurvivalOver();
        ASSERT_TRUE(dialog->isShown());
        // The middle of the resume button: 172 + 70 + 60 = 302 and 154 + 314 + 20 = 488.
        tap(game, cVector2(302, 488));
        EXPECT_EQ(dialog->isShown(), !c.continues);
        EXPECT_EQ(game.m_buyStarsRequests, c.continues ? 0 : 1);
        EXPECT_EQ(buyStars->isShown(), !c.continues) << "the star-buying dialog itself opens";
        EXPECT_EQ(game.getState(), c.continues ? cGame::STATE_PLAY : cGame::STATE_SURVIVAL_OVER);
        EXPECT_EQ(state->getLives(), c.continues ? 3 : 0);
        EXPECT_EQ(state->getStars(), c.continues ? 0 : c.stars);
        EXPECT_EQ(cGameState::getInt("securitystrikes", 0), c.continues ? 3 : 2);
        EXPECT_EQ(game.m_strikeRunning, c.continues);
    }
    cApp::m_buyStars = nullptr;
}

// The score counts what the game earned beyond the starting money; the stars
// pay each wave once (no tournament here: a multiplier of 1).
TEST_F(LevelSmallDialogs, TheSurvivalEndScoresTheGameAndPaysOnlyTheWavesNotYetRewarded)
{
    cGame& game = start();
    cSurvivalOver* dialog = game.getSurvivalOverDialog();
    ASSERT_NE(dialog, nullptr);
    const int32_t startMoney = game.getWorld()->getStartMoney(false);
    state->m_enemiesDestroyed = 30;
    state->m_moneySpent = 140;
    state->setMoney(startMoney + 25, false);
    ASSERT_TRUE(game.startWave(2));
    const int wave = game.getWorld()->getCurrentWave();
    ASSERT_EQ(wave, 2);
    // The stars are the current wave less the rewarded one, never below 0: 2 - 0 pays 2, 2 - 2
    // pays 0, and a rewarded wave of 5 also pays 0 and takes nothing away.
    const struct {
        int rewarded;
        int32_t stars;
    } cases[] = {{0, wave}, {wave, 0}, {wave + 3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewarded);
        state->setStars(5);
        dialog->m_rewardedWave = c.rewarded;
        EXPECT_EQ(game.scoreSurvival(), 30 + 140 + 25);
        EXPECT_EQ(dialog->getScore(), 30 + 140 + 25);
        EXPECT_EQ(dialog->getStars(), c.stars);
        EXPECT_EQ(state->getStars(), 5 + c.stars);
        // The mark is set to the current wave even when it stood higher, so 5 comes back to 2.
        EXPECT_EQ(dialog->m_rewardedWave, wave);
    }
}

TEST_F(LevelSmallDialogs, TheSurvivalDialogPlaysAgainOrLeavesForTheSelection)
{
    cGame& game = start();
    cSurvivalOver* dialog = game.getSurvivalOverDialog();
    ASSERT_NE(dialog, nullptr);
    const struct {
        const char* name;
        bool again;
        int result;
    } cases[] = {{"again", true, 0}, {"exit", false, 5}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set to a value other than 0, so that the reset on both ways out can be seen.
        dialog->m_rewardedWave = 3;
        game.setState(cGame::STATE_SURVIVAL_OVER);
        game.showSurvivalOver();
        // The middle of the again button: 172 + 40 + 60 = 272 and 154 + 396 + 20 = 570.
        const int result = c.again ? tap(game, cVector2(272, 570)).second : back(game);
        EXPECT_EQ(result, c.result);
        EXPECT_FALSE(dialog->isShown());
        EXPECT_EQ(dialog->m_rewardedWave, 0);
        if (c.again) {
            EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
        }
    }
}

} // namespace
