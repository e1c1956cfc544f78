// The level's money and lives panel builds the exchange dialog of its own
// layout: a tap on the money counter shows it with the balances, one of its
// money buttons trades stars for money, and its video buttons request a video.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cMoPubDelegate.h"
#include "game/cGame.h"
#include "game/dialogs/cBuyStarsButton.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "game/hud/cStatistic.h"

#include <gtest/gtest.h>

namespace {

using Engine::cVector2;

class StatisticExchange : public level_test::LevelScreen {
protected:
    void TearDown() override
    {
        m_game.reset();
        delete m_ads;
        m_ads = nullptr;
        level_test::LevelScreen::TearDown();
    }

    cGame& start()
    {
        cGetMoneyLives::setMoneyPerStar(1.0f);
        if (!cMoPubDelegate::m_this)
            m_ads = new cMoPubDelegate();
        return level_test::LevelScreen::start();
    }
    void tap(const cVector2& at)
    {
        m_touch.press(at);
        m_touch.frame();
        m_game->update(1.0f / 60);
        m_touch.release();
        m_touch.frame();
        m_game->update(1.0f / 60);
    }
    cGetMoneyLives* exchange() const
    {
        return dynamic_cast<cGetMoneyLives*>(m_game->getStatistic()->getExchangeDialog());
    }

    TouchScript m_touch;
    cMoPubDelegate* m_ads = nullptr;
};

TEST_F(StatisticExchange, ThePanelBuildsTheExchangeOfItsLayout)
{
    start();
    cGetMoneyLives* dialog = exchange();
    ASSERT_NE(dialog, nullptr) << "dialog_get_money_lives of the statistic layout";
    EXPECT_FALSE(dialog->isShown());
    ASSERT_EQ(dialog->getRates().count(cGetMoneyLives::ID_MONEY_0), 1u);
    EXPECT_EQ(dialog->getRates().at(cGetMoneyLives::ID_MONEY_0), std::make_pair(1, 100));
    EXPECT_FLOAT_EQ(cGetMoneyLives::getMoneyPerStar(), 100.0f) << "published by the build";
    EXPECT_NE(dynamic_cast<cBuyStarsButton*>(dialog->getObject(cGetMoneyLives::ID_BUY_STARS)), nullptr);
}

TEST_F(StatisticExchange, TheMoneyCounterOpensItAndAStarBuysAHundredMoney)
{
    cGame& game = start();
    cGameState* state = cApp::m_gameState;
    state->setStars(3);
    const int32_t money = state->getMoney(false);
    tap({764, 36});
    cGetMoneyLives* dialog = exchange();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isShown());
    EXPECT_EQ(game.m_moneyLivesRequests, 1);
    EXPECT_TRUE(game.isModalActive());
    // The first money button of the centred 560 x 420 dialog.
    tap({232 + 300 + 80, 174 + 120 + 22});
    EXPECT_EQ(state->getStars(), 2);
    EXPECT_EQ(state->getMoney(false), money + 100);
    EXPECT_TRUE(dialog->isShown());
    // Close at its top right.
    tap({232 + 452 + 48, 174 + 12 + 20});
    EXPECT_FALSE(dialog->isShown());
    EXPECT_FALSE(game.getStatistic()->isDialogOpen());
}

TEST_F(StatisticExchange, ItsVideoButtonsRequestTheirVideoOnceAnAdIsLoaded)
{
    start();
    ASSERT_NE(exchange(), nullptr);
    cMoPubDelegate::m_this->m_state = cMoPubDelegate::STATE_LOADED;
    tap({764, 36});
    ASSERT_TRUE(exchange()->isShown());
    // The money video button, left column's lives video at 40,282.
    tap({232 + 300 + 80, 174 + 282 + 22});
    EXPECT_EQ(exchange()->getPendingVideo(), cGetMoneyLives::ID_MONEY_ADS) << "the installed handler asked";
    tap({232 + 40 + 80, 174 + 282 + 22});
    EXPECT_EQ(exchange()->getPendingVideo(), cGetMoneyLives::ID_LIVES_ADS);
}

} // namespace
