// The seasonal figure and its difficulty choice over the build's own world
// 100 mission 1, with the pack's seasonal file switched on (and edited per
// fixture) in the writable folder: the appearing decision, the delay and
// its pause, the fade and its sound, the bubble's three buttons tapped on
// screen, and a figure list without figures.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/hazards/cAmenityBase.h"
#include "game/hazards/cNastyBase.h"
#include "game/hud/cStatistic.h"
#include "game/seasonal/cEvilView.h"
#include "game/seasonal/cHalloween2013ComplexitySelector.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/towers/cTowersHierarchy.h"
#include "notifications/cNotification.h"
#include "state/cProfileProperties.h"
#include "system/dialogs/cAppearEffect.h"
#include "system/particles/cParticleEffect.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiText.h"

#include "Random.h"
#include "support/LogCapture.h"
#include "support/SilentReportSystem.h"

#include <cstdarg>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

using Engine::cVector2;

std::string packedSeasonalFile()
{
    // A file that cannot be opened gives an empty string here; the failure then shows in
    // replaceOnce, which finds nothing to replace.
    std::ifstream in(std::string(BRICKGUARD_SOURCE_DIR) + "/data/pack/" + cEvilView::kFileName);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the first occurrence of from; the test fails when there is none.
void replaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // A fatal assertion leaves only this helper, not the test: edit goes on with the text
    // unchanged, and SetUp stops later at its HasFailure check.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Events with their text parameters as "name key=value ...".
class RecordedReports : public SilentReportSystem {
public:
    void logEventWithParameters(const char* name, ...) override
    {
        std::string line = name;
        va_list args;
        va_start(args, name);
        // The pairs are appended straight to the name, so their text has to bring its own leading
        // blank, as in "spent_Package1" followed by " where=...".
        line += reportPairsText(args);
        va_end(args);
        m_events.push_back(line);
    }
    std::vector<std::string> m_events;
};

class HalloweenViews : public level_test::PlayedLevel {
protected:
    // The seasonal file as the fixture plays it: switched on, half a second of delay.
    virtual void edit(std::string& xml)
    {
        replaceOnce(xml, "probability=\"0\" delay=\"2\"", "probability=\"1\" delay=\"0.5\"");
    }

    void SetUp() override
    {
        std::string xml = packedSeasonalFile();
        edit(xml);
        // The edited file and the mission number have to be in place before the base SetUp, which
        // brings up the level that plays them.
        folders.writeDocumentsFile(std::string("brickguard/") + cEvilView::kFileName, xml);
        m_mission = 1;   // the figure's mission
        level_test::PlayedLevel::SetUp();
        // Fatal failures in edit or in the base SetUp return only from those functions, so without
        // this check the next line could use a game that was never made.
        ASSERT_FALSE(HasFailure());
        m_game->setPaused(false);
    }

    void TearDown() override
    {
        // Released here because a member left to the fixture's destructor would outlive the base's
        // TearDown.
        m_touch.reset();
        level_test::PlayedLevel::TearDown();
    }

    // The level owns the view and this only lends it. The pointer is fetched at each call, so none
    // is kept across a new wave that may bring another view.
    cEvilView* view() const { return m_game->m_evilView.get(); }

    // The first wave starts and its figure is there, still waiting.
    void startWithFigure()
    {
        ASSERT_TRUE(m_game->startWave(1));
        ASSERT_TRUE(m_game->m_halloweenActive);
        ASSERT_NE(view(), nullptr);
        ASSERT_TRUE(view()->isShown());
    }

    // Frames of the level's abilities step (the seasonal overlay, the
    // hazards) until the condition holds; false after the limit. The wave
    // stays the one that showed the figure.
    bool frames(const std::function<bool()>& until, int limit = 600, float dt = 1.0f / 30)
    {
        // The condition is tested before each step, so one that already holds costs no frame, and
        // once more after the last step. The default limit of 600 steps of 1/30 s allows 20
        // seconds.
        for (int i = 0; i < limit; ++i) {
            if (until())
                return true;
            touch().frame();
            m_game->updateAbilities(dt);
        }
        return until();
    }

    // Waits for the bubble to stand, then taps the middle of that button.
    void tap(int id)
    {
        // The selector may still be null while the figure waits, hence the first test. The appear
        // effect has to be finished so that the points measured below are still the button's when
        // the tap comes.
        ASSERT_TRUE(frames([this] {
            cHalloween2013ComplexitySelector* s = view()->getSelector();
            return s && s->isVisible() && s->getAppearEffect()->isFinished();
        })) << "no bubble";
        guiObject* button = view()->getSelector()->getObject(id);
        ASSERT_NE(button, nullptr) << id;
        // The middle of the points the button takes.
        float sx = 0, sy = 0;
        int n = 0;
        // The screen is probed every 4 pixels and the hits are averaged, so the tap needs no
        // knowledge of the layout. Hits at x = 100, 104 and so on to 136 give 118. The mean is
        // sure to lie on the button only if its area has no hollow or gap.
        for (int y = 0; y < m_height; y += 4)
            for (int x = 0; x < m_width; x += 4)
                if (button->hitTest(cVector2(static_cast<float>(x), static_cast<float>(y)))) {
                    sx += static_cast<float>(x);
                    sy += static_cast<float>(y);
                    ++n;
                }
        ASSERT_GT(n, 0) << "button " << id << " takes no point";
        const cVector2 at(sx / static_cast<float>(n), sy / static_cast<float>(n));
        // Press and release each get a touch step and a level step; given together, the bubble
        // would not see the finger down before it was up.
        touch().press(at);
        touch().frame();
        m_game->updateAbilities(1.0f / 30);
        touch().release();
        touch().frame();
        m_game->updateAbilities(1.0f / 30);
    }

    TouchScript& touch()
    {
        if (!m_touch)
            m_touch = std::make_unique<TouchScript>(m_width, m_height);
        return *m_touch;
    }

    // How many of these sounds were started since the last call (their
    // cooldown was set); every cooldown is run out again afterwards.
    int played(std::initializer_list<const char*> names)
    {
        // A sound counts once however often it started since the last call, and a name that is not
        // found counts as 0. An empty list therefore only clears the cooldowns, which is how a
        // test drops earlier sounds.
        int started = 0;
        for (const char* name : names) {
            const cGameSound* sound = m_sounds->find(Engine::cString(name));
            started += sound && sound->getCooldown() > 0.0f;
        }
        m_sounds->update(100.0f);
        return started;
    }

    std::unique_ptr<TouchScript> m_touch;
};

// With a chance of 0.3 in the file.
class HalloweenChance : public HalloweenViews {
protected:
    void edit(std::string& xml) override
    {
        replaceOnce(xml, "probability=\"0\" delay=\"2\"", "probability=\"0.3\" delay=\"2\"");
    }
};

TEST_F(HalloweenChance, TryShowOnlyDecidesByItsModeAndTheChance)
{
    // Mode -1 shows the figure whatever the chance and mode 0 never does; the loop after this uses
    // mode 3, where the chance decides.
    for (const int mode : {-1, 0}) {
        cEvilView view;
        EXPECT_EQ(view.tryShow(mode), mode == -1);
        EXPECT_EQ(view.isShown(), mode == -1);
    }
    // A view made from the same seed draws the same: the value after its
    // construction tells what the chance decides.
    bool seen[2] = {false, false};
    for (int seed = 1; seed <= 40; ++seed) {
        std::srand(static_cast<unsigned>(seed));
        float r = 0.0f;
        {
            // The probe uses up the same random numbers as the view's construction, so r is the
            // number tryShow will draw after the second srand. An r of 0.25 must show the figure
            // and one of 0.45 must not. Any random call added between srand and tryShow on one
            // side only would break the match.
            cEvilView probe;
            r = Engine::randomFloat(0.0f, 1.0f);
        }
        std::srand(static_cast<unsigned>(seed));
        cEvilView view;
        EXPECT_EQ(view.tryShow(3), r < 0.3f) << seed << " " << r;
        // The comparison serves as the index: 1 for shown, 0 for not shown. Without the check
        // after the loop, 40 seeds that all fell on one side would pass.
        seen[r < 0.3f] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]) << "both sides of the chance were drawn";
    EXPECT_FALSE(cApp::m_gameState->m_paused) << "deciding pauses nothing";
}

// A 10 s delay.
class HalloweenDelay : public HalloweenViews {
protected:
    void edit(std::string& xml) override
    {
        replaceOnce(xml, "probability=\"0\" delay=\"2\"", "probability=\"1\" delay=\"10\"");
    }
};

TEST_F(HalloweenDelay, TheDelayRunsAtTheSpeedUpFactorAndItsEndPausesTheLevelUnderSnow)
{
    // The speed-up factor is 2, so the 10 s delay is over after 10 / 2 = 5 s of the time passed to
    // update.
    const struct {
        bool speedUp;
        float seconds;
    } cases[] = {{false, 10.0f}, {true, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speedUp);
        // The case before this one ended with the level paused, and its delay has to start from a
        // running level.
        m_game->setPaused(false);
        startWithFigure();
        cGameState* state = cApp::m_gameState;
        state->m_speedUp = c.speedUp;
        state->m_speedUpFactor = 2;
        played({"halloween_snow"});
        const float dt = 0.05f;
        int snow = 0;
        float t = 0.0f;
        // The first loop stops about 0.2 s, or four steps, short of the end and the second runs as
        // far past it. The margin absorbs the rounding that builds up from adding 0.05 many times.
        for (; t < c.seconds - 0.2f; t += dt) {
            view()->update(dt);
            snow += played({"halloween_snow"});
        }
        EXPECT_TRUE(view()->isWaiting());
        EXPECT_FALSE(state->m_paused) << "paused before the delay's end";
        EXPECT_EQ(snow, 0);
        // t carries on from the first loop. Each call of played clears the cooldown, so a snow
        // sound started again in a later step would raise the total above 1.
        for (; t < c.seconds + 0.2f; t += dt) {
            view()->update(dt);
            snow += played({"halloween_snow"});
        }
        EXPECT_FALSE(view()->isWaiting());
        EXPECT_TRUE(state->m_paused);
        EXPECT_FALSE(state->m_speedUp) << "the pause ends the speed-up";
        EXPECT_EQ(snow, 1);
        ASSERT_NE(view()->getSnow(), nullptr);
        ASSERT_NE(view()->getSnow()->getEmitter(), nullptr);
    }
}

TEST_F(HalloweenViews, TheFigureFadesInAfterItsDelayAndItsSoundPlaysOnce)
{
    startWithFigure();
    // The level's own steps run the delay out; from here the test updates the view directly in
    // steps of 0.02 s, so that elapsed measures the fade alone.
    ASSERT_TRUE(frames([this] { return !view()->isWaiting(); }));
    gfxSprite* image = view()->getImage()->getSprite();
    ASSERT_NE(image, nullptr);
    // The shipped fade: 0.05 s of delay, then 0.4 s; the sound 0.2 or 0.3 s in.
    const float dt = 0.02f;
    float elapsed = 0.0f;
    int sounds = 0;
    float firstSound = -1.0f;
    float last = image->getAlpha();
    EXPECT_FLOAT_EQ(last, 0.0f);
    played({});
    for (int i = 0; i < 100; ++i) {
        view()->update(dt);
        elapsed += dt;
        const float alpha = image->getAlpha();
        // The three ranges are the wait, the linear rise and the full figure. At 0.24 s the alpha
        // should be (0.24 - 0.05) / 0.4 = 0.475. The small gaps left around 0.45 keep a rounded
        // step from being judged by the wrong range.
        if (elapsed < 0.05f - 1e-4f) {
            EXPECT_FLOAT_EQ(alpha, 0.0f) << elapsed;
        } else if (elapsed <= 0.45f - 1e-3f) {
            EXPECT_NEAR(alpha, (elapsed - 0.05f) / 0.4f, 0.01f) << elapsed;
        } else if (elapsed > 0.45f + 1e-3f) {
            EXPECT_FLOAT_EQ(alpha, 1.0f) << elapsed;
        }
        EXPECT_GE(alpha + 1e-5f, last) << "the fade only rises";
        last = alpha;
        // Both names are asked for, so the total of 1 holds whichever of the two sounds the figure
        // has.
        const int n = played({"halloween_evil_pumpkin", "halloween_evil_ghost"});
        if (n && firstSound < 0)
            firstSound = elapsed;
        sounds += n;
    }
    EXPECT_EQ(sounds, 1) << "the figure's sound plays once";
    EXPECT_GT(firstSound, 0.2f);
    EXPECT_LT(firstSound, 0.4f);
}

// A file whose figure list is empty.
class HalloweenNoFigures : public HalloweenViews {
protected:
    void edit(std::string& xml) override
    {
        // The base edit sets the chance to 1, so a figure that stays away can only be due to the
        // empty list.
        HalloweenViews::edit(xml);
        const size_t from = xml.find("<evils>");
        const size_t to = xml.find("</evils>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos);
        // The 8 is the length of "</evils>", so the closing tag goes too and the empty element
        // takes the place of the whole list.
        xml.replace(from, to + 8 - from, "<evils/>");
    }
};

TEST_F(HalloweenNoFigures, NothingAppearsPausesOrDraws)
{
    cEvilView view;
    // Mode -1 shows a figure without asking the chance, yet with no figure in the list even that
    // returns false.
    EXPECT_FALSE(view.tryShow(-1));
    EXPECT_FALSE(view.isShown());
    ASSERT_TRUE(m_game->startWave(1));
    EXPECT_FALSE(m_game->m_halloweenActive);
    const std::vector<uint8_t> before = frame();
    for (int i = 0; i < 60; ++i) {
        view.update(1.0f / 30);
        view.draw();
    }
    // Anything draw had left queued is sent to the renderer before the picture is compared with
    // the earlier one.
    gfxRenderer::getInstance()->flush();
    EXPECT_EQ(frame(), before);
    EXPECT_FALSE(cApp::m_gameState->m_paused);
}

TEST_F(HalloweenViews, DeclineAndCloseTakeTheHarderMissionAndSendTheFigureAway)
{
    for (const int id : {cHalloween2013ComplexitySelector::kDeclineId, cHalloween2013ComplexitySelector::kCloseId}) {
        SCOPED_TRACE(id);
        // The first pass leaves a paused level, an active nasty and a stored choice of 1. All are
        // put back, or the second button would pass on what the first one did.
        m_game->setPaused(false);
        deleteNasties(m_game->getNasties());
        deleteAmenities(m_game->getAmenities());
        cApp::m_gameState->setStars(40);
        cGameState::setInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1);
        startWithFigure();
        tap(id);
        EXPECT_EQ(cGameState::getInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1), 1);
        EXPECT_TRUE(isNastyActive(m_game->getNasties()));
        EXPECT_FALSE(isAmenityActive(m_game->getAmenities()));
        EXPECT_EQ(cApp::m_gameState->getStars(), 40);
        // The figure does not vanish with the tap; its leaving takes further frames, and its image
        // is gone only afterwards.
        EXPECT_TRUE(frames([this] { return !view()->isShown(); })) << "the figure stays";
        EXPECT_FALSE(view()->getSelector()->isVisible());
        EXPECT_EQ(view()->getImage(), nullptr);
        EXPECT_TRUE(cApp::m_gameState->m_paused) << "the player resumes the level";
    }
}

// An easy cost of 50 stars, so the expense is reported.
class HalloweenCost50 : public HalloweenViews {
protected:
    void edit(std::string& xml) override
    {
        HalloweenViews::edit(xml);
        replaceOnce(xml, "<easy_complexity coef=\"0.8\" cost=\"5\"/>", "<easy_complexity coef=\"0.8\" cost=\"50\"/>");
    }
};

TEST_F(HalloweenCost50, ApplyWithEnoughStarsBuysTheEasierMission)
{
    // The plain pointer is kept to read the events, which must happen before the global is set to
    // null at the end and the object goes with it.
    auto* reports = new RecordedReports();
    g_report_system = reports;   // owned by the global
    // The stored payment name without its semicolon becomes the ending of the event's name,
    // "spent_Package1".
    cGameState::setString(profilePropertyName(PP_LAST_PAYMENTS), "Package1;");
    cApp::m_gameState->setStars(60);
    cGameState::setInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1);
    cNotification* notifications = cApp::getNotification();
    ASSERT_NE(notifications, nullptr);
    notifications->clear();
    startWithFigure();
    tap(cHalloween2013ComplexitySelector::kApplyId);
    EXPECT_EQ(cApp::m_gameState->getStars(), 10);
    // The easier mission is stored as 0 and the harder one as 1, so -1 beforehand stands for no
    // choice yet.
    EXPECT_EQ(cGameState::getInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1), 0);
    EXPECT_TRUE(isAmenityActive(m_game->getAmenities()));
    EXPECT_FALSE(isNastyActive(m_game->getNasties()));
    EXPECT_EQ(reports->m_events, std::vector<std::string>{"spent_Package1 where=HalloweenComplexitySelector "
                                                          "what=halloween_buff_type:positive sum=50 currency=stars"});
    EXPECT_EQ(notifications->queue(), std::deque<int>{30});
    EXPECT_TRUE(frames([this] { return !view()->isShown(); }));
    g_report_system = nullptr;
}

TEST_F(HalloweenCost50, ApplyWithTooFewStarsKeepsTheBubbleAndOpensTheMoneyOffer)
{
    // One star short of the cost of 50, the nearest amount that must be refused.
    cApp::m_gameState->setStars(49);
    cGameState::setInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1);
    startWithFigure();
    tap(cHalloween2013ComplexitySelector::kApplyId);
    EXPECT_EQ(cApp::m_gameState->getStars(), 49);
    EXPECT_EQ(cGameState::getInt(cHalloween2013ComplexitySelector::kBuffTypeKey, -1), -1);
    EXPECT_FALSE(isAmenityActive(m_game->getAmenities()));
    ASSERT_NE(m_game->getStatistic(), nullptr);
    EXPECT_TRUE(m_game->getStatistic()->isDialogOpen());
    // A condition that never holds simply runs 30 frames, one second, in which a figure wrongly
    // sent away would have time to start leaving.
    frames([] { return false; }, 30);
    EXPECT_TRUE(view()->isShown());
    EXPECT_TRUE(view()->getSelector()->isVisible()) << "the choice waits";
}

TEST(HalloweenListeners, ASecondAttachIsReportedAndTheFirstStays)
{
    cHalloween2013ComplexitySelector::cListener listener;
    int first = 0, second = 0;
    // The capture has to exist before the second attach, whose failed assertion is only logged, so
    // the test runs on and can check that the first listener alone is fired.
    LogCapture log;
    listener.attach([&first] { ++first; });
    listener.attach([&second] { ++second; });
    listener.fire();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(log.count("Assert Message('m_listener == nullptr')"), 1) << log.text();
}

// The cost text as the layout gives it (null: as shipped), the easy cost,
// and the text as it shows.
struct sCostText {
    const char* name;
    const char* format;
    int cost;
    const wchar_t* shown;
};
// GoogleTest finds this overload through the parameter's namespace and prints the case by its
// name; without it the struct would appear as raw bytes.
void PrintTo(const sCostText& c, std::ostream* out) { *out << c.name; }

class HalloweenCostText : public HalloweenViews, public testing::WithParamInterface<sCostText> {
protected:
    void edit(std::string& xml) override
    {
        HalloweenViews::edit(xml);
        if (GetParam().format)
            replaceOnce(xml, "string=\"Easier for %d stars\"", std::string("string=\"") + GetParam().format + "\"");
        // The cost is replaced in every case; for a cost of 5 the text stays as it was.
        replaceOnce(xml, "<easy_complexity coef=\"0.8\" cost=\"5\"/>",
                    "<easy_complexity coef=\"0.8\" cost=\"" + std::to_string(GetParam().cost) + "\"/>");
    }
};

TEST_P(HalloweenCostText, OnlyTheFirstPlaceholderTakesTheCost)
{
    // The selector is made on its own from the edited file, so no wave and no figure are needed to
    // read its text.
    cHalloween2013ComplexitySelector selector;
    auto* text = dynamic_cast<guiText*>(selector.getObject(cHalloween2013ComplexitySelector::kCostId));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::wstring(text->getText()), GetParam().shown);
}

// With a cost of 1 the shipped text turns to "star", while 2 keeps the plural. Of two placeholders
// the first becomes 5 and the second stays as a literal %d. The case names become part of the test
// names, so they must be unique and free of blanks.
INSTANTIATE_TEST_SUITE_P(Texts, HalloweenCostText,
                         testing::Values(sCostText{"Shipped", nullptr, 5, L"Easier for 5 stars"},
                                         sCostText{"ShippedOneStar", nullptr, 1, L"Easier for 1 star"},
                                         sCostText{"ShippedTwoStars", nullptr, 2, L"Easier for 2 stars"},
                                         sCostText{"TwoPlaceholders", "%d now, %d later", 5, L"5 now, %d later"},
                                         sCostText{"NoPlaceholder", "Make it easier", 5, L"Make it easier"}),
                         [](const testing::TestParamInfo<sCostText>& info) { return std::string(info.param.name); });

} // namespace
