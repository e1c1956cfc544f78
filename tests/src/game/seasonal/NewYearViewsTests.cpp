// The new-year views over the build's own level with the pack's layouts:
// the rescue view's gift sequence crediting unlocked, locked and never
// granted supplies, its banner; the greeting's lit boxes; the 2014 bubble's
// cost text and its gift.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/seasonal/cNewYear2014AppearEffect.h"
#include "game/seasonal/cNewYear2014View.h"
#include "game/seasonal/cNewYearRescueView.h"
#include "game/supplies/cSuppliesButton.h"
#include "game/supplies/cSuppliesControl.h"
#include "notifications/cNotification.h"
#include "store/cChristmasActionGreetingView.h"
#include "system/widgets/cAnimatedText.h"
#include "system/widgets/guiImage.h"

#include <memory>
#include <vector>

namespace {

class NewYearViews : public level_test::PlayedLevel {
protected:
    void SetUp() override
    {
        level_test::PlayedLevel::SetUp();
        ASSERT_FALSE(HasFailure());
        // No supply reaches its threshold of finished missions here.
        cGameState::setInt("finish_missions_count", 0);
    }
};

// One gift after another: each waits for the previous one, a locked
// supply shows its lock and takes the second amount after the unlock
// count (a never-granted one too), an unlocked one the first; every
// counter ends unlocked. The banner stays hidden until the four gifts ran
// and its own time passed.
TEST_F(NewYearViews, TheRescueViewCountsFourGiftsIntoTheSuppliesThenShowsTheBanner)
{
    const struct {
        int32_t stored;
        bool second;
        int32_t kept;
    } cases[4] = {
        {5, false, 5},                                   // unlocked: the first amount
        {static_cast<int32_t>(0x80000002u), true, 2},    // locked with two kept
        {-1, true, 0},                                   // never granted
        {0, false, 0},                                   // unlocked, empty
    };
    for (int kind = 0; kind < 4; ++kind)
        cGameState::setInt(cSuppliesControl::counterKey(kind), cases[kind].stored);
    cNewYearRescueView view;
    view.show(true);
    ASSERT_TRUE(view.isShown());
    for (int id = cNewYearRescueView::ID_BUY_STARS; id <= cNewYearRescueView::ID_BANNER; ++id)
        ASSERT_NE(view.getObject(id), nullptr) << id;
    std::vector<int> states{view.getState()};
    bool lockSeen[4] = {false, false, false, false};
    bool bannerEarly = false;
    for (int frame = 0; frame < 600 && !view.getObject(cNewYearRescueView::ID_BUY_STARS)->m_visible; ++frame) {
        view.processInput(1.0f / 30);
        if (view.getState() != states.back())
            states.push_back(view.getState());
        for (int i = 0; i < 4; ++i)
            if (view.getGift(i).lock && view.getGift(i).lock->m_visible)
                lockSeen[i] = true;
        if (view.getState() < 5 && view.getObject(cNewYearRescueView::ID_BANNER)->m_visible)
            bannerEarly = true;
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_FALSE(bannerEarly);
    EXPECT_TRUE(view.isBannerPhase());
    EXPECT_LE(view.getBannerTime(), 0.0f);
    for (int id = cNewYearRescueView::ID_BUY_STARS; id <= cNewYearRescueView::ID_BANNER; ++id)
        EXPECT_TRUE(view.getObject(id)->m_visible) << id;
    const cSuppliesControl::sSettings none{};
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const auto& c = cases[kind];
        const unsigned amount = view.getAmount(kind, c.second);
        ASSERT_GT(amount, 0u);
        const uint32_t start = c.second ? cApp::m_suppliesControl->getSettings(kind).startingValue : none.startingValue;
        cSuppliesControl::sSupplyState state;
        cApp::m_suppliesControl->readSupply(state, kind);
        EXPECT_TRUE(state.unlocked);
        EXPECT_EQ(state.count, static_cast<int32_t>(start) + c.kept + static_cast<int32_t>(amount));
        EXPECT_EQ(lockSeen[kind], c.second);
        EXPECT_FALSE(view.getGift(kind).button->isGrayed());
        EXPECT_EQ(view.getGift(kind).text->getTargetValue(), static_cast<int>(amount));
    }
    // The close button closes it and keeps the counters.
    view.close();
    EXPECT_FALSE(view.isShown());
    EXPECT_EQ(view.getObject(cNewYearRescueView::ID_BANNER), nullptr);
}

// The level opens a fresh view per burst (state 9) and its close button
// resumes the play.
TEST_F(NewYearViews, TheLevelsRescueStateEndsWithTheViewsButton)
{
    m_game->showNewYearRescueView();
    EXPECT_EQ(m_game->getState(), cGame::STATE_NEW_YEAR_RESCUE_VIEW);
    ASSERT_NE(m_game->m_rescueView, nullptr);
    EXPECT_TRUE(m_game->m_rescueView->isShown());
    cGame::onRescueViewDone(m_game.get());
    EXPECT_EQ(m_game->getState(), cGame::STATE_PLAY);
    EXPECT_FALSE(m_game->m_rescueView->isShown());
    const cNewYearRescueView* closed = m_game->m_rescueView.get();
    m_game->showNewYearRescueView();
    EXPECT_NE(m_game->m_rescueView.get(), closed) << "a closed view has no widgets left";
    EXPECT_NE(m_game->m_rescueView->getObject(cNewYearRescueView::ID_BANNER), nullptr);
}

// The greeting lights one box per prize box found.
TEST_F(NewYearViews, TheGreetingLightsOneSpritePerBoxFound)
{
    cChristmasActionGreetingView greeting;
    greeting.load();
    ASSERT_EQ(greeting.getSpriteCount(), 8u);
    for (const int32_t mask : {0x00, 0x07, 0x15, 0xff}) {
        SCOPED_TRACE(mask);
        cApp::m_gameState->m_prizeBoxState[0] = mask;
        greeting.show(true);
        const size_t count = static_cast<size_t>(cGameState::countBits(static_cast<uint32_t>(mask)));
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(greeting.isSpriteVisible(i), i < count) << i;
        greeting.draw();
        greeting.show(false);
    }
}

// "%t" gates "%p" and "%s"; each is replaced once.
TEST_F(NewYearViews, TheCostTextTakesPercentAndStarsOnlyAfterTheDuration)
{
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"For %t: %p%, %s stars", L"For 1:00:00: 30%, 15 stars"},
        {L"%p percent, %s stars", L"%p percent, %s stars"},
        {L"%t %t %p %p", L"1:00:00 %t 30 %p"},
        {L"", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cNewYear2014View::fillCostText(Engine::cWString(c.text), Engine::cWString(L"1:00:00"), 30, 15),
                  Engine::cWString(c.expected))
            << Engine::cString(Engine::cWString(c.text)).c_str();
}

// The gift queues its notice and the bubble zooms away; without a game
// state it stays.
TEST_F(NewYearViews, TheBubblesGiftNeedsAGameStateAndLeaves)
{
    m_game->showNewYear2014View();
    cNewYear2014View* view = m_game->getNewYear2014View();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(m_game->isNewYear2014ViewActive());
    auto* apply = dynamic_cast<guiButton*>(view->getObject(cNewYear2014View::kApplyId));
    ASSERT_NE(apply, nullptr);
    for (int i = 0; i < 60; ++i)
        view->processInput(1.0f / 30);
    EXPECT_TRUE(view->getAppearEffect()->isFinished());
    cNotification* notification = cApp::getNotification();
    ASSERT_NE(notification, nullptr);
    notification->clear();
    TouchScript touch(1024, 768);
    const Engine::cVector2 corner = apply->getPosition();
    const Engine::cVector2 at(corner.x + apply->getOffset().x + 60, corner.y + apply->getOffset().y + 20);
    const auto tap = [&] {
        touch.press(at);
        touch.frame();
        view->processInput(1.0f / 30);
        touch.release();
        touch.frame();
        return view->processInput(1.0f / 30);
    };
    cGameState* state = cApp::m_gameState;
    cApp::m_gameState = nullptr;
    EXPECT_TRUE(tap());
    cApp::m_gameState = state;
    EXPECT_EQ(view->getResult(), cNewYear2014View::kApplyId);
    EXPECT_TRUE(view->isShown()) << "no game state: the view stays";
    EXPECT_TRUE(notification->queue().empty());
    EXPECT_TRUE(tap());
    ASSERT_FALSE(notification->queue().empty());
    EXPECT_EQ(notification->queue().back(), cNewYear2014View::kGiftNotification);
    EXPECT_TRUE(view->isShown()) << "hidden once it has zoomed away";
    for (int i = 0; i < 60 && view->isShown(); ++i)
        view->processInput(1.0f / 30);
    EXPECT_FALSE(view->isShown());
    EXPECT_FALSE(m_game->isNewYear2014ViewActive());
}

} // namespace
