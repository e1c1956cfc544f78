// The free-star page opened over a running level: the tournament offer is
// off while a level dialog holds the input, and its tap releases the level.

#include "src/game/LevelServices.h"

#include "game/cGame.h"
#include "game/hud/cStatistic.h"
#include "shell/cApp.h"
#include "store/cFreeStars.h"
#include "support/LogCapture.h"
#include "system/buttons/guiButtonEx.h"

#include <gtest/gtest.h>

namespace {

constexpr int kTournament = 108;

class FreeStarsOverALevel : public level_test::PlayedLevel {
protected:
    void TearDown() override
    {
        cApp::m_game = nullptr;
        level_test::PlayedLevel::TearDown();
    }
    LogCapture log;
};

} // namespace

TEST_F(FreeStarsOverALevel, TheTournamentOfferIsOffUnderALevelDialogAndItsTapReleasesTheLevel)
{
    cApp::m_game = m_game.get();
    ASSERT_NE(cGame::get(), nullptr);
    ASSERT_FALSE(m_game->isModalActive());
    cFreeStars dialog;
    dialog.show(true);
    ASSERT_NE(dialog.offers().at(kTournament).button, nullptr);
    EXPECT_TRUE(dialog.offers().at(kTournament).button->isEnabled());
    dialog.show(false);

    // The exchange dialog opens the page from inside the level.
    m_game->getStatistic()->openMoneyLivesDialog();
    ASSERT_TRUE(m_game->isModalActive());
    dialog.show(true);
    ASSERT_NE(dialog.offers().at(kTournament).button, nullptr);
    EXPECT_FALSE(dialog.offers().at(kTournament).button->isEnabled());

    // Without the network the level is released all the same, then the notice.
    cFreeStars::sAction offer = dialog.offers().at(kTournament);
    offer.handler(dialog, offer);
    EXPECT_EQ(log.count(" --- Purge resources from mode: 3"), 1);
    EXPECT_NE(dialog.messageDialog(), nullptr);
    EXPECT_NE(cApp::m_mode, cApp::MODE_SELECTION);
}
