// Santa's flight over the build's own world 100 mission 0, from the pack's
// "effects/santa_claus_effect.xml" or a file written for the case: gifts
// dropped one a period in file order, the last frame on the hiding point,
// the reindeer the file has, a gift's arc, landing, rocking and burst
// opening the rescue view, and the end of the flight.

#include "src/game/LevelServices.h"

#include "game/cGame.h"
#include "game/seasonal/cNewYear2013SantaClausEffect.h"
#include "game/seasonal/cNewYearRescueView.h"
#include "system/drawing/gfxAnimation2.h"

#include <cmath>
#include <memory>
#include <string>

namespace {

using Engine::cVector2;

std::string gift(int i, const char* delay = "0.2")
{
    return "<g" + std::to_string(i) + " aim=\"" + std::to_string(100 + 100 * i) +
           ",500\" max_arc=\"0,-100\" fly_time=\"1\" delay=\"" + delay +
           "\" rock_time=\"0.3\" rock_period=\"0.5\" sector=\"8\" fly_to_hide_time=\"0.25\">"
           "<button><out texture=\"newyear/gift_0\" rect=\"0,112,40,40\" position=\"10,20\"/></button></g" +
           std::to_string(i) + ">";
}

class SantaFlight : public level_test::PlayedLevel {
protected:
    // The flight's file of the case, in the writable folder before the level starts.
    virtual std::string file() const { return ""; }
    void SetUp() override
    {
        const std::string text = file();
        if (!text.empty())
            folders.writeDocumentsFile(std::string("brickguard/") + cNewYear2013SantaClausEffect::kFileName, text);
        level_test::PlayedLevel::SetUp();
    }
    static std::string write(const std::string& root, const std::string& reindeer, const std::string& prizes)
    {
        return "<santa_claus_effect " + root + "><santa_claus texture=\"newyear/santa\" "
               "rect=\"0,0,128,64\" frames=\"2\" fps=\"6\"/><reindeer>" + reindeer +
               "</reindeer><prizes>" + prizes + "</prizes></santa_claus_effect>";
    }
    static std::string deer(int n)
    {
        std::string out;
        for (int i = 0; i < n; ++i)
            out += "<d" + std::to_string(i) + " texture=\"newyear/reindeer\" rect=\"256,0,64,48\" position=\"" +
                   std::to_string(150 + 60 * i) + ",0\" frames=\"2\"/>";
        return out;
    }
};

class SantaFlightDrops : public SantaFlight {
protected:
    std::string file() const override
    {
        return write("start_pos=\"0,100\" hide_pos=\"1000,100\" delay=\"0\" fly_time=\"3.5\" prize_drop_period=\"1\"",
                     deer(8), gift(0) + gift(1) + gift(2) + gift(3) + gift(4));
    }
};

class SantaFlightReindeer : public SantaFlight {
protected:
    std::string file() const override
    {
        return write("start_pos=\"0,0\" hide_pos=\"100,0\" delay=\"0\" fly_time=\"1\" prize_drop_period=\"1\"", deer(3),
                     "");
    }
};

class SantaFlightEmpty : public SantaFlight {
protected:
    std::string file() const override
    {
        return write("start_pos=\"0,0\" hide_pos=\"100,0\" delay=\"0.2\" fly_time=\"1\" prize_drop_period=\"1\"",
                     deer(2), "");
    }
};

class SantaFlightGift : public SantaFlight {
protected:
    std::string file() const override
    {
        return write("start_pos=\"0,0\" hide_pos=\"1000,0\" delay=\"0\" fly_time=\"2\" prize_drop_period=\"0.5\"",
                     deer(2), gift(0));
    }
};

// A drop period of 1 over a flight of 3.5 seconds drops three of five gifts,
// one a second, in file order; the last frame lands on the hiding point and
// the gifts left on board went along with Santa.
TEST_F(SantaFlightDrops, OneGiftAPeriodInFileOrderAndTheLastFrameOnTarget)
{
    cNewYear2013SantaClausEffect santa;
    ASSERT_EQ(santa.getPrizes().size(), 5u);
    const cVector2 santaStart = santa.getSanta()->getPosition();
    const cVector2 giftStart = santa.getPrizes()[4]->getPosition();
    EXPECT_FLOAT_EQ(giftStart.x, 10.0f) << "its own position plus the start";
    EXPECT_FLOAT_EQ(giftStart.y, 120.0f);
    std::vector<size_t> dropsAt;
    for (int frame = 1; frame <= 45; ++frame) {
        const size_t before = santa.getDropOrder().size();
        santa.update(0.1f);
        if (santa.getDropOrder().size() != before)
            dropsAt.push_back(static_cast<size_t>(frame));
    }
    EXPECT_EQ(santa.getDropOrder(), (std::vector<int>{1, 2, 3}));
    ASSERT_EQ(dropsAt.size(), 3u);
    EXPECT_EQ(dropsAt[1] - dropsAt[0], 10u) << "one a second";
    EXPECT_EQ(dropsAt[2] - dropsAt[1], 10u);
    EXPECT_LE(santa.getFlyTime(), 0.0f);
    EXPECT_FLOAT_EQ(santa.getPosition().x, 1000.0f) << "not past the hiding point";
    EXPECT_FLOAT_EQ(santa.getSanta()->getPosition().x, santaStart.x + 1000.0f);
    EXPECT_NEAR(santa.getPrizes()[4]->getPosition().x, giftStart.x + 1000.0f, 0.01f) << "carried along";
    EXPECT_FALSE(santa.getPrizes()[4]->dropped);
}

// The flight moves and draws the reindeer the file has (the pack's eight
// or fewer).
TEST_F(SantaFlightReindeer, OnlyTheReindeerTheFileHas)
{
    cNewYear2013SantaClausEffect santa;
    ASSERT_EQ(santa.getReindeerCount(), 3u);
    EXPECT_EQ(santa.getReindeer(3), nullptr);
    const float x0 = santa.getReindeer(2)->getPosition().x;
    santa.update(0.01f);   // the delay
    santa.update(0.25f);
    ASSERT_GT(santa.getPosition().x, 0.0f);
    EXPECT_FLOAT_EQ(santa.getReindeer(2)->getPosition().x, x0 + santa.getPosition().x) << "moved with Santa";
    santa.draw();
}

TEST_F(SantaFlight, ThePacksFlightHasEightReindeerAndFourGifts)
{
    cNewYear2013SantaClausEffect santa;
    EXPECT_EQ(santa.getReindeerCount(), 8u);
    EXPECT_EQ(santa.getPrizes().size(), 4u);
    ASSERT_NE(santa.getSanta(), nullptr);
}

// Without gifts the flight ends with its time; nothing moves in the delay.
TEST_F(SantaFlightEmpty, WithoutGiftsTheFlightEndsWithItsTime)
{
    cNewYear2013SantaClausEffect santa;
    santa.update(0.3f);
    EXPECT_FALSE(santa.isFinished());
    EXPECT_FLOAT_EQ(santa.getPosition().x, 0.0f) << "nothing moves in the delay";
    santa.update(0.5f);
    EXPECT_FALSE(santa.isFinished());
    santa.update(0.6f);
    EXPECT_TRUE(santa.isFinished()) << "no gifts: the fly time alone";
}

// A dropped gift falls along its arc to its aim (never past it), waits,
// rocks and bursts, and the burst opens the level's rescue view; the
// flight ends once it has burst.
TEST_F(SantaFlightGift, AGiftFallsLandsBurstsAndOpensTheRescueView)
{
    cNewYear2013SantaClausEffect santa;
    ASSERT_EQ(santa.getPrizes().size(), 1u);
    auto& prize = *santa.getPrizes()[0];
    while (!prize.dropped)
        santa.update(0.1f);
    EXPECT_TRUE(prize.m_visible);
    const cVector2 start = prize.start;
    santa.update(0.4f);   // near the top of the arc
    const float u = prize.elapsed / prize.flyTime;
    ASSERT_GT(u, 0.3f);
    ASSERT_LT(u, 0.7f);
    EXPECT_NEAR(prize.getPosition().x, start.x + u * (prize.aim.x - start.x), 0.01f);
    EXPECT_NEAR(prize.getPosition().y, start.y + u * (prize.aim.y - start.y) - 100.0f * std::sin(3.14159265f * u), 0.01f);
    santa.update(0.7f);   // past the fly time: on the aim, not beyond
    EXPECT_NEAR(prize.getPosition().x, prize.aim.x, 0.01f);
    EXPECT_NEAR(prize.getPosition().y, prize.aim.y, 0.01f);
    EXPECT_FALSE(santa.isFinished());
    int frames = 0;
    while (prize.m_visible && frames++ < 200)
        santa.update(0.05f);
    EXPECT_FALSE(prize.m_visible) << "burst";
    EXPECT_EQ(santa.getBursts(), 1);
    EXPECT_EQ(m_game->getState(), cGame::STATE_NEW_YEAR_RESCUE_VIEW);
    ASSERT_NE(m_game->m_rescueView, nullptr);
    EXPECT_TRUE(m_game->m_rescueView->isShown());
    while (santa.getFlyTime() > 0)
        santa.update(0.1f);
    EXPECT_TRUE(santa.isFinished());
}

// With all eight boxes found and none on the map the level makes the flight
// once, updates it in play and lets the wave end only when it is over.
TEST_F(SantaFlight, TheLevelStartsTheFlightOnceAllEightBoxesAreFound)
{
    cApp::m_gameState->m_prizeBoxState[0] = 0x7f;
    m_game->startSantaClausEffect();
    EXPECT_EQ(m_game->m_santaEffect, nullptr) << "seven boxes";
    cApp::m_gameState->m_prizeBoxState[0] = 0xff;
    m_game->addPrizeBox(cVector2(600, 560));
    m_game->startSantaClausEffect();
    EXPECT_EQ(m_game->m_santaEffect, nullptr) << "a box still on the map";
    m_game->resetPrizeBoxes();
    m_game->startSantaClausEffect();
    ASSERT_NE(m_game->m_santaEffect, nullptr);
    const cNewYear2013SantaClausEffect* first = m_game->m_santaEffect.get();
    m_game->startSantaClausEffect();
    EXPECT_EQ(m_game->m_santaEffect.get(), first) << "one flight at a time";
    EXPECT_TRUE(m_game->isSantaClausEffectRunning());
    const float delay = first->getDelay();
    m_game->update(1.0f / 30);
    EXPECT_LT(first->getDelay(), delay) << "updated with the level";
    m_game->draw();
}

} // namespace
