// The level panel's avatars over the pack's "game/statistic.xml": the
// tracked friend of a survival game chasing up the tournament ranking with
// the running score, and the co-op partner over a session of the test's own.

#include "src/game/LevelServices.h"

#include "game/cGame.h"
#include "game/cooperation/cSessionState.h"
#include "game/hud/cOpponentView.h"
#include "game/hud/cStatistic.h"
#include "game/hud/cTrackingPerson.h"
#include "social/SurvivalTournamentLink.h"
#include "system/drawing/gfxFont.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiText.h"

#include "shell/cApp.h"
#include "state/cGameState.h"

namespace {

// Pictures that are never fetched (GIF addresses show the placeholder), so
// the shown person is read from the avatar's URL.
std::string pictureOf(const char* id)
{
    return std::string("http://127.0.0.1/") + id + ".gif";
}

// Id, name and picture all come from one string, so comparing pictureUrl() with pictureOf(id)
// tells which row of the ranking is on show.
sFacebookUser person(const char* id)
{
    sFacebookUser user(sFacebookUser::BY_ID);
    user.id = id;
    user.name = id;
    user.picture = pictureOf(id);
    return user;
}

// Fixture for the avatar tests. The level gets a pointer to the tournament member, not a copy of
// it, so survival() can fill it after SetUp(), as long as that happens before start() builds the
// level.
class LevelAvatars : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        // A fatal assertion in the base SetUp() only returns from that function, so its failure
        // has to be checked here before going on.
        ASSERT_FALSE(HasFatalFailure());
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        survival_link::setTournamentData(&tournament);
    }
    void TearDown() override
    {
        // The link is cleared before the member it points to dies, and the game goes before the
        // tower hierarchy that cApp still points to. The base is torn down last because
        // m_gameState is used until then.
        survival_link::setTournamentData(nullptr);
        m_game.reset();
        cApp::m_gameState->m_gameMode = 0;
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }
    // A survival level with the tournament's ranking (player "p").
    cTrackingPerson& survival(std::vector<survival_link::sRankingRow> ranking)
    {
        tournament.playerId = "p";
        tournament.ranking = std::move(ranking);
        // The panel picks its avatar by the mode when it is built, so mode and ranking are both
        // set before start().
        cApp::m_gameState->m_gameMode = 1;
        cGame& game = start();
        auto* tracking = dynamic_cast<cTrackingPerson*>(game.getStatistic()->getAvatar());
        EXPECT_NE(tracking, nullptr);
        return *tracking;
    }
    static std::vector<survival_link::sRankingRow> fourPeople()
    {
        // Rows hold person, score and rank, best first. The player "p" is third, so the chase
        // begins one row higher, at "b" with index 1.
        return {{person("a"), 900, 1}, {person("b"), 700, 2}, {person("p"), 500, 3}, {person("c"), 300, 4}};
    }

    std::unique_ptr<cTowersHierarchy> m_tree;
    survival_link::sTournamentData tournament;
};

TEST_F(LevelAvatars, TheChaseMovesUpTheRankingAsTheScoreGrows)
{
    struct sStep {
        int32_t score;
        const char* shown;
        int32_t target;
        int32_t index;
        float bar;
    };
    // With B at 700, a score of 350 fills half the bar. 750 passes B, so A is the target and the
    // bar is 750/900. 950 passes everybody: the player's own picture, index -1, the target left at
    // 900 and the bar held at 1. Falling scores shrink the bar but never bring back a passed
    // person. 5000 in one step skips A, so the target stays at B's 700.
    const struct {
        const char* name;
        std::vector<sStep> steps;
    } cases[] = {
        {"past B to A, then past everybody",
         {{0, "b", 700, 1, 0.0f}, {350, "b", 700, 1, 0.5f}, {750, "a", 900, 0, 750.0f / 900},
          {950, "p", 900, -1, 1.0f}, {400, "p", 900, -1, 400.0f / 900}}},
        {"one point past B",
         {{701, "a", 900, 0, 701.0f / 900}, {700, "a", 900, 0, 700.0f / 900}}},
        {"straight past both", {{5000, "p", 700, -1, 1.0f}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        cTrackingPerson& tracking = survival(fourPeople());
        EXPECT_EQ(tracking.targetIndex(), 1);
        EXPECT_EQ(tracking.pictureUrl(), pictureOf("b"));
        EXPECT_EQ(tracking.targetScore(), 700);
        EXPECT_FLOAT_EQ(tracking.barFraction(), 0.0f);
        for (const sStep& step : c.steps) {
            SCOPED_TRACE(step.score);
            tracking.setScore(step.score);
            EXPECT_EQ(tracking.score(), step.score);
            EXPECT_EQ(tracking.pictureUrl(), pictureOf(step.shown));
            EXPECT_EQ(tracking.targetScore(), step.target);
            EXPECT_EQ(tracking.targetIndex(), step.index);
            EXPECT_NEAR(tracking.barFraction(), step.bar, 1e-4);
            EXPECT_EQ(std::string(Engine::cString(tracking.scoreText()->getText())), std::to_string(step.score));
        }
        // Frees the level so that the next case starts with a fresh chase; the tracking reference
        // is dead from here on.
        m_game.reset();
    }
}

TEST_F(LevelAvatars, TheFirstPlayerChasesTheirOwnBestAndAnEmptyRankingNothing)
{
    // Nobody stands above the player here, so their own row is the target: 400 of 800 is half a
    // bar, and 900 ends the chase with index -1.
    cTrackingPerson& first =
        survival({{person("p"), 800, 1}, {person("a"), 600, 2}});
    EXPECT_EQ(first.pictureUrl(), pictureOf("p"));
    EXPECT_EQ(first.targetScore(), 800);
    first.setScore(400);
    EXPECT_FLOAT_EQ(first.barFraction(), 0.5f);
    first.setScore(900);
    EXPECT_EQ(first.targetIndex(), -1);
    EXPECT_FLOAT_EQ(first.barFraction(), 1.0f);
    m_game.reset();

    // With no rows there is nothing to chase: small, large and negative scores alike leave score,
    // target and bar at 0 and the picture as it was.
    cTrackingPerson& alone = survival({});
    const std::string picture = alone.pictureUrl();
    for (int32_t score : {10, 5000, -3}) {
        alone.setScore(score);
        EXPECT_EQ(alone.score(), 0);
        EXPECT_EQ(alone.targetScore(), 0);
        EXPECT_EQ(alone.pictureUrl(), picture);
        EXPECT_FLOAT_EQ(alone.barFraction(), 0.0f);
    }
}

TEST_F(LevelAvatars, TheLevelFeedsTheRunningScoreAndANewGameStartsOver)
{
    cTrackingPerson& tracking = survival(fourPeople());
    cGameState* state = cApp::m_gameState;
    // Money enters the score by what it exceeds the starting sum: 600 destroyed + 140 spent + 10
    // over the start = 750, which is past B's 700.
    const int32_t startMoney = m_game->getWorld()->getStartMoney(false);
    state->m_enemiesDestroyed = 600;
    state->m_moneySpent = 140;
    state->setMoney(startMoney + 10, false);
    m_game->update(1.0f / 60);
    EXPECT_EQ(tracking.score(), m_game->survivalScore());
    EXPECT_EQ(tracking.score(), 750);
    EXPECT_EQ(tracking.pictureUrl(), pictureOf("a"));

    // A new game: the panel's reset begins the chase again.
    state->m_enemiesDestroyed = 0;
    state->m_moneySpent = 0;
    state->setMoney(startMoney, false);
    // The lower score alone would not return the chase to B, so the panel's reset has to do it.
    m_game->getStatistic()->reset();
    EXPECT_EQ(tracking.score(), 0);
    EXPECT_EQ(tracking.targetIndex(), 1);
    EXPECT_EQ(tracking.pictureUrl(), pictureOf("b"));
}

TEST_F(LevelAvatars, EachModeHasItsAvatar)
{
    for (int mode : {0, 1}) {
        cApp::m_gameState->m_gameMode = mode;
        cStatistic panel;
        EXPECT_EQ(panel.getAvatar() != nullptr, mode == 1) << mode;
        EXPECT_EQ(dynamic_cast<cTrackingPerson*>(panel.getAvatar()) != nullptr, mode == 1) << mode;
        // Runs in mode 0 as well, where the panel has no avatar to hand the score to.
        panel.setSurvivalScore(100);
    }
}

TEST_F(LevelAvatars, TheOpponentViewShowsTheSessionsPartner)
{
    cGameState* state = cApp::m_gameState;
    state->m_gameMode = 2;
    {
        // Without a session nothing is read.
        cStatistic panel;
        auto* view = dynamic_cast<cOpponentView*>(panel.getAvatar());
        ASSERT_NE(view, nullptr);
        view->setPerson(nullptr);
        EXPECT_EQ(view->pictureUrl(), "");
    }
    // The session is not passed to the panel; the view finds it by itself. It is created before
    // the panel and, being declared first, also outlives it.
    auto session = std::make_unique<Cooperation::cSessionState>();
    session->m_partnerName = "Zoë";
    session->m_partnerPicture = pictureOf("partner");
    // The true flag selects the balance this view shows; the survival score above works with the
    // false one.
    state->setMoney(250, true);
    cStatistic panel;
    auto* view = dynamic_cast<cOpponentView*>(panel.getAvatar());
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->nameText(), nullptr);
    ASSERT_NE(view->moneyText(), nullptr);
    EXPECT_EQ(view->pictureUrl(), pictureOf("partner"));
    EXPECT_EQ(view->nameText()->getText(), Engine::cWString(L"Zo\u00EB"));
    EXPECT_EQ(view->moneyText()->getTargetValue(), 250);
    EXPECT_LT(view->moneyText()->getCurrentValue(), 250.0f) << "counted up";
    state->setMoney(410, true);
    // One short frame is enough for the new sum: only the first amount is counted up.
    view->update(1.0f / 60);
    EXPECT_FLOAT_EQ(view->moneyText()->getCurrentValue(), 410.0f) << "then followed at once";
    panel.draw();
    state->m_gameMode = 0;
}

} // namespace
