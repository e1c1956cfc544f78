// The level's bonus star: its wait, its flight onto the target (a long last
// frame lands on it), the flight sound once, and the "bonus" action at the
// arrival.

#include "src/MenuFixture.h"

#include "game/hud/cBonusButton.h"
#include "store/cBonusActionBase.h"
#include "store/cBonusActions.h"
#include "store/cPrices.h"
#include "system/cXmlHolder.h"

#include "support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Supplies the star with its layouts, the prices and the bonus actions, so that its arrival can
// start a real "bonus" action.
class BonusButton : public MenuFixture {
protected:
    ManualWallClock wall;

    void SetUp() override
    {
        m_files["common/bonusaction.xml"] = packFile("common/bonusaction.xml");
        m_files["atlases/store.png"] = packFile("atlases/store.png");
        m_files["atlases/store_map.xml"] = packFile("atlases/store_map.xml");
        // The pairs are wait and flight time in seconds. They are kept as text because the same
        // strings form the file name; star() must be called with exactly these spellings.
        for (const auto& timing : {std::make_pair("0.5", "1"), std::make_pair("0", "1"), std::make_pair("0.2", "0")})
            m_files[layoutName(timing.first, timing.second)] = layout(timing.first, timing.second);
        MenuFixture::SetUp();
        // The prices exist before the bonus actions are created, and TearDown removes the two in
        // the opposite order.
        cApp::m_prices = new cPrices();
        createBonusActions();
    }
    void TearDown() override
    {
        destroyBonusActions();
        delete cApp::m_prices;
        cApp::m_prices = nullptr;
        MenuFixture::TearDown();
    }
    static std::string layoutName(const std::string& delay, const std::string& flyTime)
    {
        return "test/bonus_" + delay + "_" + flyTime + ".xml";
    }
    // A star of that wait and flight towards (500, 300), scaling to 0.5.
    static std::string layout(const std::string& delay, const std::string& flyTime)
    {
        return "<hud><btnbonus to_pos=\"500,300\" delay=\"" + delay + "\" fly_time=\"" + flyTime +
               "\" to_scale=\"0.5\"><button><out texture=\"store/stars\" rect=\"0,176,48,48\" "
               "position=\"0,0\"/></button></btnbonus></hud>";
    }
    std::unique_ptr<cBonusButton> star(const char* delay, const char* flyTime)
    {
        // The document is a local and goes when this function returns, so the button has to take
        // what it needs from it while being built.
        const cXmlHolder document{Engine::cString(layoutName(delay, flyTime).c_str())};
        EXPECT_TRUE(document);
        auto button = std::make_unique<cBonusButton>(11, document.get(), "btnbonus");
        // Starts hidden, so that its clock does not run until reveal().
        button->m_visible = false;
        return button;
    }
    // An action that is not registered counts as not running.
    static bool bonusRuns() { return findBonusAction("bonus") && findBonusAction("bonus")->isActive(); }
};

} // namespace

TEST_F(BonusButton, WaitsFliesOntoItsTargetAndStartsTheBonusAfterAboutOneAndAHalfSeconds)
{
    auto button = star("0.5", "1");
    // The update before reveal() must not use up any of the wait; otherwise the start measured
    // below would come early.
    button->update(kDt);
    EXPECT_FALSE(bonusRuns()) << "hidden: nothing moves";
    button->reveal(Engine::cVector2(100, 100));
    float time = 0.0f;
    float startedAt = -1.0f;
    // The limit of 3 s ends the loop if the bonus never starts; startedAt then stays at -1 and the
    // check after it fails.
    while (time < 3.0f && startedAt < 0.0f) {
        button->update(kDt);
        time += kDt;
        // Stops short of the 0.5 s wait to leave room for frame rounding.
        if (time < 0.45f) {
            EXPECT_FALSE(button->isSoundPlayed());
        }
        if (bonusRuns())
            startedAt = time;
    }
    // The wait of 0.5 s and the flight of 1 s add up to 1.5 s; the tolerance covers the few frames
    // lost at the changes of phase.
    EXPECT_NEAR(startedAt, 1.5f, 0.05f);
    EXPECT_TRUE(button->isSoundPlayed());
    EXPECT_FALSE(button->m_visible);
    EXPECT_FLOAT_EQ(button->getCurrentPosition().x, 500.0f);
    EXPECT_FLOAT_EQ(button->getCurrentPosition().y, 300.0f);
    EXPECT_FLOAT_EQ(button->getScale(), 0.5f);
}

TEST_F(BonusButton, ALongLastFrameLandsOnTheTargetAndNoFlightStartsAtOnce)
{
    // Frames of 0.4 s over a 1 s flight: the third one is longer than the time left.
    auto button = star("0", "1");
    button->reveal(Engine::cVector2(100, 100));
    // A tiny step gets past the zero wait, so the three long frames fall into the flight.
    button->update(0.01f);
    // The frames add up to 1.2 s of a 1 s flight. Carried on past its end, x would reach 100 + 400
    // * 1.2 = 580, so the limits show that the progress is held at the target.
    for (int i = 0; i < 3; ++i) {
        button->update(0.4f);
        EXPECT_LE(button->getCurrentPosition().x, 500.0f);
        EXPECT_LE(button->getCurrentPosition().y, 300.0f);
        EXPECT_GE(button->getScale(), 0.5f);
    }
    EXPECT_FLOAT_EQ(button->getCurrentPosition().x, 500.0f);
    EXPECT_FLOAT_EQ(button->getScale(), 0.5f);
    // Landing and starting the bonus are separate steps: the frame that lands leaves it off, and
    // the next update starts it.
    EXPECT_FALSE(bonusRuns());
    button->update(0.01f);
    EXPECT_TRUE(bonusRuns());

    // The action is shared, so it is stopped here, or the second star would find it already
    // running.
    findBonusAction("bonus")->stop();
    auto instant = star("0.2", "0");
    instant->reveal(Engine::cVector2(100, 100));
    // Longer than the 0.2 s wait, yet the bonus still waits for the next update.
    instant->update(0.25f);
    EXPECT_FALSE(bonusRuns());
    instant->update(kDt);
    EXPECT_TRUE(bonusRuns()) << "right after the wait";
    EXPECT_FALSE(instant->isSoundPlayed()) << "no flight, no flight sound";
    // With no flight the star stays where it was revealed instead of jumping to the target.
    EXPECT_FLOAT_EQ(instant->getCurrentPosition().x, 100.0f);
    drawFrame([&] { button->draw(); });
}
