// The level's new-supplies notice after a won mission: which supply type it
// announces, and that it comes before the won dialog, which follows its tap
// once the announced supply is unlocked. The Olympic offer at the end of the
// last wave of world 600's last mission, once per profile, holding the wave's
// end until it has hidden.

#include "LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/supplies/cSuppliesControl.h"
#include "game/cGame.h"
#include "game/cNewPacks.h"
#include "game/seasonal/cOlympicBonusView.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cMissionManager.h"
#include "game/world/cWorld.h"
#include "game/waves/cWave.h"
#include "system/widgets/guiText.h"

namespace {

class LevelNewPacks : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        // The pack's settings: types 0 to 3 unlock after 2, 3, 4 and 5
        // finished missions with 3, 2, 2 and 1 charges.
        cApp::m_suppliesControl = new cSuppliesControl();
    }
    void TearDown() override
    {
        m_game.reset();
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        level_test::LevelScreen::TearDown();
    }

    // The last wave ended with every life: victory, then hero placement
    // closed on a changed collection.
    void win(cGame& game)
    {
        game.setPaused(false);
        game.getWorld()->startWave(game.getWorld()->getWaveCount() - 1);
        game.getEnemyManager()->clear();
        game.setState(cGame::STATE_WAVE_END);
        game.finishWave(kDt);
        ASSERT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_WIN);
        game.getTowersManager()->m_collectionChanged = true;
        game.setHeroPlacement(false);
        game.update(kDt);
        ASSERT_EQ(game.getState(), cGame::STATE_MISSION_WON);
    }

    static constexpr float kDt = 1.0f / 60;
};

TEST_F(LevelNewPacks, TheFirstLockedTypeWhoseMissionIsReachedIsAnnounced)
{
    cGame& game = start();
    const int32_t locked = -1;
    const int32_t lockedWithCharges = static_cast<int32_t>(cSuppliesControl::kLockedBit | 2u);
    const struct {
        int32_t finished;
        int32_t counters[4];
        int type;
    } cases[] = {
        {0, {locked, locked, locked, locked}, -1},
        {1, {locked, locked, locked, locked}, -1},
        {2, {locked, locked, locked, locked}, 0},
        {5, {locked, locked, locked, locked}, 0},   // two reached: only the first
        {5, {0, locked, locked, locked}, 1},        // an unlocked type with no charges left
        {3, {4, 0, locked, locked}, -1},
        {4, {lockedWithCharges, 1, locked, locked}, 0},   // charges kept while locked
        {9, {1, 1, 1, 1}, -1},
    };
    for (const auto& c : cases) {
        cGameState::setInt("finish_missions_count", c.finished);
        for (int type = 0; type < 4; ++type)
            cGameState::setInt(cSuppliesControl::counterKey(type), c.counters[type]);
        EXPECT_EQ(game.newPackToShow(), c.type) << "finished " << c.finished;
        for (int type = 0; type < 4; ++type)
            EXPECT_EQ(cGameState::getInt(cSuppliesControl::counterKey(type), 7), c.counters[type])
                << "the test does not unlock, type " << type;
    }
}

TEST_F(LevelNewPacks, AWinThatReachesASupplyShowsTheNoticeFirstAndItsTapTheWonDialog)
{
    cGame& game = start();
    // The first medal makes the second finished mission: type 0 is reached.
    cGameState::setInt("finish_missions_count", 1);
    win(game);
    EXPECT_EQ(cGameState::getInt("finish_missions_count", 0), 2);
    cNewPacks* notice = game.getNewPacksDialog();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isShown());
    ASSERT_NE(notice->text(), nullptr);
    EXPECT_EQ(notice->text()->getText(), Engine::cWString(L"+3"));
    EXPECT_FALSE(game.m_missionWonShown) << "the notice comes first";
    EXPECT_TRUE(game.isModalActive());
    EXPECT_EQ(cGameState::getInt("new_packs_already_shown", 0), 1);
    EXPECT_FALSE(cApp::m_suppliesControl->checkUnlock(0)) << "unlocked by the tap, not by the notice";

    // Frames without a tap keep it.
    game.update(kDt);
    EXPECT_NE(game.getNewPacksDialog(), nullptr);
    EXPECT_FALSE(game.m_missionWonShown);

    // "Great" at (92, 170) + 176 x 48 of the 360 x 240 page centred at (332, 264).
    TouchScript touch;
    touch.press({512, 458});
    touch.frame();
    game.update(kDt);
    touch.release();
    touch.frame();
    EXPECT_EQ(game.update(kDt), 0);
    EXPECT_EQ(game.getNewPacksDialog(), nullptr);
    EXPECT_TRUE(game.m_missionWonShown);
    EXPECT_EQ(game.m_shownMedal, 4);
    EXPECT_TRUE(cApp::m_suppliesControl->checkUnlock(0));
    EXPECT_EQ(cGameState::getInt("autorepairs", 0), 3);
    const cGame::sSupplyButton& repair = game.supplyButton(cGame::CONTROL_REPAIR);
    EXPECT_TRUE(repair.visible);
    EXPECT_FALSE(repair.locked);
    EXPECT_EQ(repair.caption, Engine::cWString(L"3"));
}

TEST_F(LevelNewPacks, AWinThatReachesNoSupplyGoesStraightToTheWonDialog)
{
    cGame& game = start();
    win(game);
    EXPECT_EQ(cGameState::getInt("finish_missions_count", 0), 1);
    EXPECT_EQ(game.getNewPacksDialog(), nullptr);
    EXPECT_TRUE(game.m_missionWonShown);
    EXPECT_EQ(cGameState::getInt("new_packs_already_shown", 0), 0);
}

// The last wave of the last mission fully sent out with no unit left, as
// world number n.
void lastWaveSentOut(cGame& game, uint32_t number)
{
    cWorld::m_worldNumbers[0] = number;
    cApp::m_gameState->m_lastMission = game.getWorld()->getMissionCount() - 1;
    game.setPaused(false);
    const int last = game.getWorld()->getWaveCount() - 1;
    game.getWorld()->startWave(last);
    if (cWave* wave = game.getWorld()->getMissionManager()->getWave(static_cast<size_t>(last)))
        wave->m_groups.clear();
    game.getEnemyManager()->clear();
}

TEST_F(LevelNewPacks, TheOlympicOfferComesOnlyAtTheLastWaveOfWorld600sLastMissionOncePerProfile)
{
    const struct {
        uint32_t world;
        int32_t shownBefore;
        bool offered;
    } cases[] = {{600, 0, true}, {600, 1, false}, {100, 0, false}};
    for (const auto& c : cases) {
        cApp::m_gameState->m_lastMission = 0;
        cWorld::m_worldNumbers[0] = 100;
        cGame& game = start();
        cGameState::setInt("is_olympic_bonus_shown", c.shownBefore);
        lastWaveSentOut(game, c.world);
        game.update(kDt);
        EXPECT_EQ(game.getOlympicView() != nullptr, c.offered) << c.world << " " << c.shownBefore;
        EXPECT_EQ(game.isOlympicViewActive(), c.offered);
        EXPECT_EQ(game.isModalActive(), c.offered);
        EXPECT_EQ(game.getState(), c.offered ? cGame::STATE_PLAY : cGame::STATE_WAVE_END) << c.world;
        EXPECT_EQ(cGameState::getInt("is_olympic_bonus_shown", 0), c.world == 600 ? 1 : 0);
    }
}

TEST_F(LevelNewPacks, TheOlympicOfferHoldsTheWaveEndUntilItHasHidden)
{
    cGame& game = start();
    lastWaveSentOut(game, 600);
    game.update(kDt);
    cOlympicBonusView* view = game.getOlympicView();
    ASSERT_NE(view, nullptr);
    game.m_autoRepairLeft = 0.5f;
    game.m_autoRepairTime = 1.0f;
    for (int i = 0; i < 60; ++i)
        game.update(kDt);
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY) << "the wave waits for the offer";
    EXPECT_FLOAT_EQ(game.m_autoRepairLeft, 0.5f) << "the countdowns wait too";
    game.m_autoRepairLeft = -1.0f;
    EXPECT_TRUE(view->isShown());
    // Applying resumes a paused game.
    cApp::m_gameState->setPaused(true);

    // "Take it" at (72, 196) + 176 x 48 of the 320 x 320 bubble centred at (352, 224).
    TouchScript touch;
    touch.press({512, 444});
    touch.frame();
    game.update(kDt);
    touch.release();
    touch.frame();
    game.update(kDt);
    EXPECT_TRUE(view->isShown()) << "shown while it hides";
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
    EXPECT_FALSE(cApp::m_gameState->m_paused);
    int frames = 0;
    while (game.getState() == cGame::STATE_PLAY && frames < 120) {
        game.update(kDt);
        ++frames;
    }
    EXPECT_GT(frames, 5) << "the hiding took its time";
    EXPECT_FALSE(view->isShown());
    EXPECT_EQ(game.getOlympicView(), view) << "not offered again";
    EXPECT_EQ(game.getState(), cGame::STATE_WAVE_END);
    game.update(kDt);
    EXPECT_EQ(game.getState(), cGame::STATE_COLLECT_AFTER_WIN) << "then the victory";
}

} // namespace

namespace {

// The last wave's end waits for a prize box still lying on the map.
TEST_F(LevelNewPacks, AnUncollectedPrizeBoxHoldsTheWaveEnd)
{
    cGame& game = start();
    lastWaveSentOut(game, 100);
    game.addPrizeBox(Engine::cVector2(600, 560));
    for (int i = 0; i < 60; ++i)
        game.update(kDt);
    EXPECT_EQ(game.getState(), cGame::STATE_PLAY) << "the box is still there";
    game.resetPrizeBoxes();
    int frames = 0;
    while (game.getState() == cGame::STATE_PLAY && frames < 120) {
        game.update(kDt);
        ++frames;
    }
    EXPECT_EQ(game.getState(), cGame::STATE_WAVE_END);
}

} // namespace
