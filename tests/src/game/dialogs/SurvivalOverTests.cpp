// The survival-over dialog over the pack's layout ("game/survival_over.xml",
// 680 x 460 centred on 1024 x 768, so its origin is at 172, 154): the
// resume settings, the share texts, the resume with enough and too few
// stars through the level, and the ranking with the player's row.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/dialogs/cSurvivalOver.h"
#include "social/SurvivalTournamentLink.h"
#include "social/cFriend.h"
#include "system/buttons/guiButtonEx.h"
#include "system/lists/guiList.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiText.h"

#include "shell/cApp.h"
#include "state/cGameState.h"
#include "store/cStoreOverlays.h"

#include "logic/cStringManager.h"

namespace {

using Engine::cVector2;

// Runs the dialog with a tower tree and tournament data owned by the fixture. The application and
// the link get plain pointers to them, so TearDown has to clear those pointers before the members
// go.
class SurvivalOver : public level_test::LevelScreen {
protected:
    void SetUp() override
    {
        level_test::LevelScreen::SetUp();
        // A fatal failure in the base set-up merely returns from that function. Without this check
        // the set-up would go on and use a state that may not be there.
        ASSERT_FALSE(HasFatalFailure());
        state = cApp::m_gameState;
        m_tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = m_tree.get();
        survival_link::setTournamentData(&tournament);
    }
    void TearDown() override
    {
        // The link points at a member of this fixture, so it is cleared first and nothing can read
        // the data once the test object is gone.
        survival_link::setTournamentData(nullptr);
        cApp::m_backRequest = false;
        // The game is destroyed while the tower tree is still alive and published; the tree goes
        // after it, and the base tear-down comes last.
        m_game.reset();
        cApp::m_towersHierarchy = nullptr;
        m_tree.reset();
        level_test::LevelScreen::TearDown();
    }
    // Plays a press frame and a release frame through the whole level and returns what update gave
    // in both, the press first.
    std::pair<int, int> tap(cGame& game, const cVector2& at)
    {
        touch.press(at);
        touch.frame();
        const int down = game.update(1.0f / 60);
        touch.release();
        touch.frame();
        return {down, game.update(1.0f / 60)};
    }
    // The same two frames sent straight to the dialog. The release frame's processInput comes
    // before the ||, so it runs even when the press already reported something; otherwise the
    // button would be left half pressed.
    bool tap(cSurvivalOver& dialog, const cVector2& at)
    {
        touch.press(at);
        touch.frame();
        const bool down = dialog.processInput(1.0f / 60);
        touch.release();
        touch.frame();
        return dialog.processInput(1.0f / 60) || down;
    }
    static std::string text(cSurvivalOver& dialog, int id)
    {
        // A missing id and a widget of another type both end in "(none)", which makes the
        // comparison fail with a readable text instead of crashing.
        auto* widget = dynamic_cast<guiText*>(dialog.getObject(id));
        return widget ? std::string(Engine::cString(widget->getText())) : "(none)";
    }
    static sFacebookUser person(const char* id, const char* name)
    {
        sFacebookUser user(sFacebookUser::BY_ID);
        user.id = id;
        user.name = name;
        return user;
    }

    // These are screen points. With the dialog's origin at (172, 154) they are (130, 334), (544,
    // 424) and (608, 424) inside the layout, and they must follow it if the buttons move.
    const cVector2 kResume{302, 488};
    const cVector2 kFacebook{716, 578};
    const cVector2 kTwitter{780, 578};

    cGameState* state = nullptr;
    std::unique_ptr<cTowersHierarchy> m_tree;
    survival_link::sTournamentData tournament;
    TouchScript touch;
};

TEST_F(SurvivalOver, TheLayoutGivesTheResumeSettingsAndItsTexts)
{
    cSurvivalOver dialog;
    // These numbers come from the layout and not from the game state. The resume test below counts
    // on the same values: 3 lives, 1 strike and a price of 20.
    EXPECT_EQ(dialog.getLives(), 3);
    EXPECT_EQ(dialog.getStrikes(), 1);
    EXPECT_EQ(dialog.getPrice(), 20);
    EXPECT_EQ(text(dialog, cSurvivalOver::kLives), "3");
    EXPECT_EQ(text(dialog, cSurvivalOver::kStrikes), "1");
    auto* resume = dynamic_cast<guiButtonEx*>(dialog.getObject(cSurvivalOver::kResume));
    ASSERT_NE(resume, nullptr);
    // The caption is dereferenced next, so its absence ends the test here.
    ASSERT_NE(resume->getCaption(0), nullptr);
    EXPECT_EQ(std::string(Engine::cString(resume->getCaption(0)->getText())), "20");
    ASSERT_NE(dialog.list(), nullptr);
    EXPECT_FALSE(dialog.facebookText().empty());
    EXPECT_FALSE(dialog.twitterText().empty());
    dialog.setResult(1500, 12);
    EXPECT_EQ(text(dialog, cSurvivalOver::kScore), "1500");
    EXPECT_EQ(text(dialog, cSurvivalOver::kStars), "12");
}

TEST_F(SurvivalOver, ShareTextsTakeTheMapTheWorldAndTheScoreOnce)
{
    struct sCase {
        const wchar_t* format;
        const wchar_t* title;
        const char* expected;
    };
    // Map index 4 is printed as 5, since players count from one. The first %d takes the map and
    // the next two the score, wherever %s stands; a fourth %d is left as text. In the third row
    // the title itself holds "%d %s %n" and comes out unchanged, which shows that inserted values
    // are not scanned again.
    const sCase cases[] = {
        {L"Map %d of %s: %d points, beat %d!", L"Green Valley", "Map 5 of Green Valley: 1500 points, beat 1500!"},
        // The world named before the map.
        {L"%s map %d: %d / %d", L"Dust", "Dust map 5: 1500 / 1500"},
        // Placeholders inside a value are never filled.
        {L"Map %d of %s: %d", L"%d %s %n", "Map 5 of %d %s %n: 1500"},
        // A fourth number and printf conversions stay as they are.
        {L"%d %d %d %d %x %n %%", L"", "5 1500 1500 %d %x %n %%"},
        {L"no placeholders", L"W", "no placeholders"},
        {L"", L"W", ""},
    };
    for (const sCase& c : cases)
        EXPECT_EQ(std::string(Engine::cString(cSurvivalOver::shareText(c.format, 4, c.title, 1500))), c.expected)
            << Engine::cString(Engine::cWString(c.format));
}

TEST_F(SurvivalOver, TheShareButtonsPostTheFilledTextAndKeepTheDialogOpen)
{
    // The index is zero-based: 4 here appears as map 5 in both shared texts.
    tournament.mapScheme = 4;
    tournament.worldTitle = L"Green Valley";
    const Engine::cStringManager strings;
    cSurvivalOver dialog;
    dialog.setResult(1500, 3);
    dialog.show(true);
    // False means that the dialog has not finished: sharing leaves it open for another share or a
    // resume.
    EXPECT_FALSE(tap(dialog, kTwitter));
    EXPECT_TRUE(dialog.isShown());
    EXPECT_EQ(dialog.lastShared(), "Survival map 5 of Green Valley: 1500 points in Brick Guard. Beat 1500!");
    EXPECT_FALSE(tap(dialog, kFacebook));
    EXPECT_TRUE(dialog.isShown());
    EXPECT_EQ(dialog.lastShared(),
              "I held map 5 of Green Valley for 1500 points in the Brick Guard survival: can you beat 1500?");
}

TEST_F(SurvivalOver, TheResumePaysWithEnoughStarsAndStaysUpWithTooFew)
{
    // The mode is set before the level starts and put back to 0 at the end of the test.
    state->m_gameMode = 1;
    cGame& game = start();
    cSurvivalOver* dialog = game.getSurvivalOverDialog();
    ASSERT_NE(dialog, nullptr);
    auto buyStars = std::make_unique<cBuyStars>();
    // The application gets a plain pointer; the overlay belongs to this test, which clears the
    // pointer again before the overlay is destroyed.
    cApp::m_buyStars = buyStars.get();
    // The price is 20, so 19 is one short, 20 pays exactly and leaves 0, and 45 leaves 25.
    const struct {
        int32_t stars;
        bool resumes;
    } cases[] = {{19, false}, {20, true}, {45, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stars);
        state->setStars(c.stars);
        // One game serves the three cases, so lives, strikes, the request counter and the overlay
        // are put back first; a leftover from the previous round would spoil the checks.
        state->setLives(0);
        cGameState::setInt("securitystrikes", 2);
        game.m_buyStarsRequests = 0;
        buyStars->show(false);
        game.setState(cGame::STATE_SURVIVAL_OVER);
        game.showSurvivalOver();
        tap(game, kResume);
        EXPECT_EQ(dialog->isShown(), !c.resumes);
        EXPECT_EQ(game.m_buyStarsRequests, c.resumes ? 0 : 1);
        EXPECT_EQ(buyStars->isShown(), !c.resumes);
        EXPECT_EQ(game.getState(), c.resumes ? cGame::STATE_PLAY : cGame::STATE_SURVIVAL_OVER);
        // A resume adds the layout's 3 lives to the 0 left and its 1 strike to the 2 left, giving
        // 3 and 3. A refused one changes neither these nor the stars.
        EXPECT_EQ(state->getLives(), c.resumes ? 3 : 0);
        EXPECT_EQ(state->getStars(), c.resumes ? c.stars - 20 : c.stars);
        EXPECT_EQ(cGameState::getInt("securitystrikes", 0), c.resumes ? 3 : 2);
        if (!c.resumes) {
            // Still up and still taking input: the player may buy and resume.
            state->setStars(20);
            // The overlay is hidden again before the second tap, as it would be once the player
            // has bought the stars.
            buyStars->show(false);
            tap(game, kResume);
            EXPECT_FALSE(dialog->isShown());
            EXPECT_EQ(game.getState(), cGame::STATE_PLAY);
            EXPECT_EQ(state->getLives(), 3);
        }
    }
    // Cleared while the overlay still exists, so the application is not left with a dangling
    // pointer.
    cApp::m_buyStars = nullptr;
    state->m_gameMode = 0;
}

TEST_F(SurvivalOver, TheRankingFillsTheListWithThePlayersRowMarked)
{
    // Matches the second entry of the ranking, which makes row index 1 the player's.
    tournament.playerId = "p";
    tournament.ranking = {{person("a", "Ann"), 900, 1}, {person("p", "Me"), 700, 2}, {person("c", "Cid"), 300, 3},
                          {person("d", "Dan"), 100, 4}};
    cSurvivalOver dialog;
    // Filling twice shows that the rows are replaced: if they were appended, the second round
    // would count 8.
    for (int round = 0; round < 2; ++round) {
        dialog.fillFriendsList();
        guiList* list = dialog.list();
        ASSERT_EQ(list->getItemCount(), 4u) << "round " << round;
        for (int i = 0; i < 4; ++i) {
            auto* row = dynamic_cast<cFriend*>(list->getItem(i));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->m_id, i + 1);
            EXPECT_EQ(row->place(), i + 1);
            EXPECT_EQ(row->score(), tournament.ranking[static_cast<size_t>(i)].score);
            EXPECT_FLOAT_EQ(row->avatarScale(), i == 1 ? 1.1f : 1.0f) << "only the player's row is marked";
            // Medals for the first three, the number for the fourth.
            const bool medal = std::find(row->drawnItems().begin(), row->drawnItems().end(),
                                         static_cast<guiObject*>(row->prizeImage())) != row->drawnItems().end();
            EXPECT_EQ(medal, i < 3) << i;
        }
    }
    // An emptied ranking must also take away the rows of the earlier fill.
    tournament.ranking.clear();
    dialog.fillFriendsList();
    EXPECT_EQ(dialog.list()->getItemCount(), 0u);
}

} // namespace
