// Prize boxes over the build's own world 100 mission 0 with the pack's
// "prize_button": the wait, the rocking past its time, the flight to the
// top centre (never past it) and the arrival telling the level; a tap in
// the wait; the notification's box control and the number control.

#include "src/game/LevelServices.h"
#include "src/system/TouchScript.h"

#include "game/cGame.h"
#include "game/seasonal/cPrizeBoxButton.h"
#include "game/world/cPanZoom.h"
#include "notifications/cNotification.h"
#include "notifications/cPrizeBoxAdditionalContol.h"
#include "store/cTextNotificationControl.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <cmath>
#include <memory>

namespace {

using Engine::cVector2;

class PrizeBoxes : public level_test::PlayedLevel {
protected:
    cPrizeBoxButton* box(int id) { return dynamic_cast<cPrizeBoxButton*>(m_game->m_prizeBoxes->getObject(id)); }
    // Level frames until the condition holds; false after the limit.
    template <class F>
    bool frames(F until, int limit = 600, float dt = 1.0f / 30)
    {
        for (int i = 0; i < limit; ++i) {
            if (until())
                return true;
            m_touch.frame();
            m_game->update(dt);
        }
        return until();
    }
    TouchScript m_touch{1024, 768};
};

// Untapped, a box waits its delay, rocks and flies up; tapped in its wait it
// leaves at once.
// Either way the arrival queues the prize-box banner.
TEST_F(PrizeBoxes, ABoxWaitsRocksAndFliesUpOrLeavesAtOnceWhenTapped)
{
    m_game->m_camera->m_doubleTapZoom = false;
    for (const bool tapped : {false, true}) {
        SCOPED_TRACE(tapped);
        cApp::m_gameState->m_prizeBoxState[0] = 0x03;
        m_game->m_lastNotification = -1;
        const cVector2 at(600, 560);
        m_game->addPrizeBox(at);
        cPrizeBoxButton* b = box(m_game->m_prizeBoxCount);
        ASSERT_NE(b, nullptr);
        EXPECT_GT(b->getDelay(), 0.0f) << "the pack's box waits";
        m_game->draw();
        int framesToArrive = 0;
        if (tapped) {
            cVector2 screen = at;
            m_game->m_camera->mapToScreen(screen);
            m_touch.press(screen);
            m_touch.frame();
            m_game->update(1.0f / 30);
            m_touch.release();
            m_touch.frame();
            m_game->update(1.0f / 30);
            EXPECT_LT(b->getDelay(), 0.0f);
            EXPECT_FALSE(b->getRocking().isRocking());
            EXPECT_FLOAT_EQ(b->getTarget().x, static_cast<float>(screenWidth) / 2);
            EXPECT_FLOAT_EQ(b->getTarget().y, 0.0f);
        } else {
            ASSERT_TRUE(frames([&] { return b->getRocking().isRocking() && b->getDelay() < 0; }));
            EXPECT_FALSE(b->isCollected()) << "rocking on the map";
        }
        ASSERT_TRUE(frames([&] { return b->isFlying(); }));
        EXPECT_EQ(m_game->m_lastNotification, -1) << "not counted before it arrives";
        ASSERT_TRUE(frames([&] {
            ++framesToArrive;
            return b->isCollected();
        }));
        EXPECT_EQ(m_game->m_lastNotification, cPrizeBoxAdditionalContol::kNotificationKind);
        EXPECT_TRUE(m_game->m_lastNotificationFlag) << "boxes remain to be found";
        EXPECT_EQ(m_game->visiblePrizeBoxes(), 0);
        m_game->resetPrizeBoxes();
    }
}

// Rocking goes on past its time while the tilt is beyond five degrees, and
// the flight's last frame lands on the top centre, not past it.
TEST_F(PrizeBoxes, RockingEndsWithinFiveDegreesAndTheFlightEndsOnTarget)
{
    m_game->addPrizeBox(cVector2(600, 560));
    cPrizeBoxButton* b = box(1);
    ASSERT_NE(b, nullptr);
    // A swing of 40 degrees over a second: the tilt passes 10 degrees at a twelfth.
    seasonal::sRocking& rocking = b->rocking();
    rocking.period = 1.0f;
    rocking.sector = 40.0f * 3.14159265f / 180.0f;
    rocking.time = 1.0f / 12 + 0.001f;
    rocking.phase = 0;
    b->update(b->getDelay() + 0.5f);   // the delay runs out
    ASSERT_LT(b->getDelay(), 0.0f);
    float dt = 1.0f / 12;
    b->update(dt);
    EXPECT_NEAR(std::fabs(rocking.angle) * 180.0f / 3.14159265f, 10.0f, 0.01f);
    b->update(dt);
    ASSERT_LE(rocking.time, 0.0f);
    EXPECT_TRUE(rocking.isRocking()) << "past its time, beyond five degrees";
    int steps = 0;
    while (rocking.isRocking() && steps++ < 100)
        b->update(0.01f);
    EXPECT_LE(std::fabs(rocking.angle), seasonal::sRocking::kRestAngle);
    EXPECT_GT(steps, 1);
    // The flight: frames longer than the time left land on the target exactly.
    const float flyTime = b->getFlyTime();
    ASSERT_GT(flyTime, 0.0f);
    b->update(flyTime * 0.6f);
    EXPECT_TRUE(b->isFlying());
    b->update(flyTime * 0.6f);
    EXPECT_FLOAT_EQ(b->getCurrent().x, static_cast<float>(screenWidth) / 2);
    EXPECT_FLOAT_EQ(b->getCurrent().y, 0.0f);
    m_game->m_lastNotification = -1;
    b->update(dt);
    EXPECT_TRUE(b->isCollected());
    EXPECT_EQ(m_game->m_lastNotification, cPrizeBoxAdditionalContol::kNotificationKind);
}

// The banner's box control counts the boxes found when it loads; each
// banner that slides in lights the next sprite, the ninth and later all
// the eighth; it travels with the banner and goes back when it has left.
TEST_F(PrizeBoxes, TheBoxControlLightsTheNextBoxAndTheNinthLightsTheLast)
{
    const cXmlHolder layout{Engine::cString(cGame::kLayoutFile)};
    const struct {
        int32_t mask;
        unsigned count;
    } cases[] = {{0x00, 0}, {0x07, 3}, {0x1ff, 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask);
        cApp::m_gameState->m_prizeBoxState[0] = c.mask;
        cPrizeBoxAdditionalContol control;
        control.load(layout.get());
        ASSERT_TRUE(control.isLoaded());
        EXPECT_EQ(control.getCount(), c.count);
        for (size_t i = 0; i < cPrizeBoxAdditionalContol::kBoxes; ++i)
            EXPECT_EQ(control.isBoxVisible(i), i < c.count) << i;
        ASSERT_NE(control.getBox(0), nullptr);
        const cVector2 home = control.getBox(0)->getPosition();
        control.move(cVector2(0, 100));
        EXPECT_FLOAT_EQ(control.getBox(0)->getPosition().y, home.y + 100);
        control.onShown();
        const size_t lit = std::min<size_t>(c.count, 7);
        EXPECT_TRUE(control.isBoxVisible(lit));
        EXPECT_EQ(control.getCount(), c.count + 1);
        control.onShown();
        EXPECT_EQ(control.getCount(), c.count + 2);
        if (c.count >= 7) {
            EXPECT_TRUE(control.isBoxVisible(7)) << "the ninth lights the eighth again";
        }
        control.onHidden();
        EXPECT_FLOAT_EQ(control.getBox(0)->getPosition().y, home.y);
        // A second load changes nothing.
        cApp::m_gameState->m_prizeBoxState[0] = 0;
        control.load(layout.get());
        EXPECT_EQ(control.getCount(), c.count + 2);
    }
}

// The number control writes its number into the banner's message (widget 3).
TEST_F(PrizeBoxes, TheNumberControlWritesItsNumberIntoTheMessage)
{
    cNotification* notification = cApp::getNotification();
    ASSERT_NE(notification, nullptr);
    notification->clear();
    notification->show(28, std::make_shared<cTextNotificationControl>(25));
    for (int i = 0; i < 10 && notification->state() == cNotification::STATE_IDLE; ++i)
        notification->update(1.0f / 30);
    ASSERT_NE(notification->state(), cNotification::STATE_IDLE);
    auto* message = dynamic_cast<guiText*>(notification->widgets()->getObject(3));
    ASSERT_NE(message, nullptr);
    EXPECT_NE(message->getText(), Engine::cWString(L"25")) << "the item's own text until drawn";
    notification->draw();
    EXPECT_EQ(message->getText(), Engine::cWString(L"25"));
}

} // namespace
