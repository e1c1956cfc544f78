// The new supplies notice and the Olympic bonus offer over the game's own
// layouts: text and icon of the announced type, a tap calls back and
// answers true; the offer stays shown until its hiding has played out and
// the bonus is applied once per tap of apply.

#include "src/MenuFixture.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/cNewPacks.h"
#include "game/seasonal/cOlympicBonusView.h"
#include "store/cBonusActions.h"
#include "store/cKeyedBonusAction.h"
#include "system/dialogs/cAppearEffect.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiText.h"

namespace {

class LevelDialogs : public MenuFixture {
protected:
    void SetUp() override
    {
        for (const char* name : {"game/new_packs.xml", "game/olympic_bonus.xml", "common/suppliescontrol.xml",
                                 "atlases/notify.png", "atlases/notify_map.xml"})
            m_files.emplace(name, packFile(name));
        MenuFixture::SetUp();
        cApp::m_suppliesControl = new cSuppliesControl();
    }
    void TearDown() override
    {
        delete cApp::m_suppliesControl;
        cApp::m_suppliesControl = nullptr;
        destroyBonusActions();
        MenuFixture::TearDown();
    }
};

// A bonus action with stars, standing for the store's "olympics".
class OlympicsAction : public cKeyedBonusAction {
public:
    OlympicsAction() : cKeyedBonusAction("olympics", "olympics_bonus_action", 50) { setDuration(3600); }
    int getBonusStars() const override { return 25; }
};

void countCall(void* data) { ++*static_cast<int*>(data); }


TEST_F(LevelDialogs, TheNoticeShowsTheTypesIconAndStartingValue)
{
    const struct {
        int type;
        const wchar_t* text;
    } cases[] = {{0, L"+3"}, {1, L"+2"}, {3, L"+1"}};
    for (const auto& c : cases) {
        cNewPacks dialog;
        dialog.show(c.type);
        EXPECT_TRUE(dialog.isShown());
        ASSERT_NE(dialog.text(), nullptr);
        EXPECT_EQ(dialog.text()->getText(), Engine::cWString(c.text)) << c.type;
        for (int type = 0; type < cNewPacks::kTypeCount; ++type) {
            ASSERT_NE(dialog.icon(type), nullptr);
            EXPECT_EQ(dialog.icon(type)->m_visible, type == c.type) << c.type << " " << type;
        }
    }
}

TEST_F(LevelDialogs, ATapOnTheNoticeCallsBackAndAnswersTrue)
{
    cNewPacks dialog;
    int calls = 0;
    dialog.setCallback(countCall, &calls);
    dialog.show(0);
    drawFrame([&] { dialog.draw(); });
    // Icon 0 (64 x 64 at (108, 72) of the page centred at (332, 264)) in the
    // colour tools/menuart gives supply 0: its disc above the wrench.
    EXPECT_TRUE(nearColor(pixel(457, 357), sRGBA{220, 60, 50, 255}, 3)) << pixel(457, 357);
    EXPECT_FALSE(dialog.processInput(kDt));
    EXPECT_EQ(calls, 0);
    // "Great" at (92, 170) + 88 x 24 of the 360 x 240 page centred at (332, 264).
    bool answered = false;
    tap(512, 458, [&] { answered = dialog.processInput(kDt) || answered; });
    EXPECT_TRUE(answered);
    EXPECT_EQ(calls, 1);
}

TEST_F(LevelDialogs, TheOlympicOfferStaysUntilItsHidingEnds)
{
    createBonusActions();
    auto action = std::make_unique<OlympicsAction>();
    OlympicsAction& olympics = *action;
    (*bonusActions)["olympics"] = std::move(action);
    cApp::m_gameState->setStars(0);
    cApp::m_gameState->setPaused(true);

    cOlympicBonusView view;
    view.show(true);
    EXPECT_TRUE(view.isShown());
    for (int i = 0; i < 30; ++i)
        view.processInput(kDt);
    ASSERT_TRUE(view.effect()->isFinished());
    // "Take it" at (72, 196) + 88 x 24 of the 320 x 320 bubble centred at (352, 224).
    bool answered = false;
    tap(512, 444, [&] { answered = view.processInput(kDt) || answered; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(olympics.isActive());
    const int64_t started = olympics.getStartTime();
    EXPECT_NE(started, 0);
    EXPECT_EQ(cApp::m_gameState->getStars(), 25);
    EXPECT_FALSE(cApp::m_gameState->m_paused);
    EXPECT_TRUE(view.isShown()) << "shown while it hides";
    int frames = 0;
    while (view.isShown() && frames < 60) {
        view.processInput(kDt);
        ++frames;
    }
    EXPECT_FALSE(view.isShown());
    EXPECT_GT(frames, 5) << "the hiding took its time";
    EXPECT_EQ(olympics.getStartTime(), started) << "started once";
    EXPECT_EQ(cApp::m_gameState->getStars(), 25);
}

} // namespace

namespace {

// An appear effect without time signals no end: the offer hides at once
// instead of staying on screen for good.
class InstantOffer : public LevelDialogs {
protected:
    void SetUp() override
    {
        std::string layout = packFile("game/olympic_bonus.xml");
        const std::string timed = "appear_time=\"0.25\"";
        const size_t at = layout.find(timed);
        ASSERT_NE(at, std::string::npos);
        layout.replace(at, timed.size(), "appear_time=\"0\"");
        m_files["game/olympic_bonus.xml"] = layout;
        LevelDialogs::SetUp();
    }
};

TEST_F(InstantOffer, HidesAtOnceWithoutAnimationTime)
{
    cOlympicBonusView view;
    view.show(true);
    ASSERT_TRUE(view.isShown());
    view.show(false);
    EXPECT_FALSE(view.isShown());
}

} // namespace
