// A star package bought while a level runs: the report carries the level's
// place, world, mission, wave and defeat state, and the level's open money
// and lives exchange counts up to the new star balance.

#include "src/game/LevelServices.h"

#include "support/SilentReportSystem.h"

#include "game/cGame.h"
#include "game/dialogs/cGetMoneyLives.h"
#include "game/hud/cStatistic.h"
#include "store/cBuyStars.h"
#include "system/widgets/cAnimatedText.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <string>
#include <utility>
#include <vector>

namespace {

// The pairs of every typed event.
class TypedReports : public SilentReportSystem {
public:
    struct sEvent {
        std::string name;
        int type;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    std::vector<sEvent> all;
    // Only typed events are recorded; untyped ones stay with the base class.
    void logEventWithParametersAndType(const char* name, int type, ...) override
    {
        sEvent event{name, type, {}};
        va_list args;
        va_start(args, type);
        event.pairs = reportPairs(args);
        va_end(args);
        all.push_back(event);
    }
    std::string value(int type, const std::string& key) const
    {
        for (const sEvent& e : all)
            if (e.type == type)
                for (const auto& pair : e.pairs)
                    if (pair.first == key)
                        return pair.second;
        return "<none>";
    }
};

class BuyStarsDialogInLevel : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        // Installed after the level's own set-up, so the purchase events of the test arrive here.
        m_reports = new TypedReports();
        g_report_system = m_reports;
    }
    void TearDown() override
    {
        // Detached before the level is torn down, so nothing logged during that reaches this
        // recorder.
        g_report_system = nullptr;
        level_test::LevelScreen::TearDown();
    }
    TypedReports* m_reports = nullptr;
};

TEST_F(BuyStarsDialogInLevel, APurchaseReportsTheLevelAndRefreshesTheOpenExchange)
{
    cGame& game = start();
    cGameState* state = cApp::m_gameState;
    // Mission 0 and wave 2 are the values the report must repeat as text.
    state->m_lastMission = 0;
    state->m_waves = 2;
    cStatistic* statistic = game.getStatistic();
    ASSERT_NE(statistic, nullptr);
    auto* exchange = dynamic_cast<cGetMoneyLives*>(statistic->getExchangeDialog());
    ASSERT_NE(exchange, nullptr);
    auto* stars = dynamic_cast<cAnimatedText*>(exchange->getObject(cGetMoneyLives::ID_STARS_COUNT));
    ASSERT_NE(stars, nullptr);

    // Closed: nothing moves.
    state->setStars(10);
    // The exchange is not open yet, so a refresh must leave the counter's target alone.
    statistic->refreshMoneyLivesDialog();
    EXPECT_NE(stars->getTargetValue(), 10);

    state->setStars(10);
    // Opening sets the target to the current balance, which gives the later refreshes a known
    // start.
    statistic->openMoneyLivesDialog();
    ASSERT_TRUE(statistic->isDialogOpen());
    EXPECT_EQ(stars->getTargetValue(), 10);

    const struct {
        // Level state 6 must be reported as a defeat, state 0 must not.
        int levelState;
        const char* defeat;
    } cases[] = {{0, "no"}, {6, "yes"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levelState);
        // value() takes the first match, so the events of the case before have to go.
        m_reports->all.clear();
        game.setState(c.levelState);
        state->setStars(state->getStars() + 250);   // what the dispatcher credited
        cBuyStars dialog;
        // Called directly on a dialog that is not shown: it reports and refreshes the exchange,
        // and the 250 stars had to be added by hand above.
        dialog.reportPurchase("Package3");
        EXPECT_EQ(stars->getTargetValue(), state->getStars()) << "the exchange counts up to the new balance";
        // Both event types must carry the same level fields, so each is checked on its own.
        for (int type : {50, 100}) {
            SCOPED_TRACE(type);
            EXPECT_EQ(m_reports->value(type, "place"), "game");
            EXPECT_EQ(m_reports->value(type, "world"), std::to_string(cWorld::getWorldNumber(state->m_lastWorld)));
            EXPECT_EQ(m_reports->value(type, "mission"), "0");
            EXPECT_EQ(m_reports->value(type, "wave"), "2");
            EXPECT_EQ(m_reports->value(type, "defeat_dlg"), c.defeat);
        }
    }
}

} // namespace
