// The level's special abilities and seasonal hazards over the build's own
// world 100 mission 0: supply charges and buttons, the countdowns and when
// they stop, the security strike and its victims, resurrection without a
// charge, the seeded seasonal pick, and the nasties and amenities ending.

#include "LevelServices.h"
#include "src/system/TouchScript.h"

#include "state/cProfileProperties.h"
#include "game/supplies/cSuppliesButton.h"
#include "game/supplies/cSuppliesControl.h"
#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/hazards/cAmenityBase.h"
#include "game/hazards/cNastyBase.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include "Platform.h"
#include "iXML.h"
#include "support/LogCapture.h"

#include <cstdlib>
#include <memory>

namespace {

using Engine::cVector2;

// Plays a real level and checks its abilities and hazards from the outside. A test sets stored
// counts or money, calls a step of the game or sends a tap, then reads the result from the
// profile, the button records, the towers manager and the hazard lists. Time passes only by the
// steps a test makes, so radii and countdowns can be worked out by hand. Rows of a table share one
// level, which is why the loops reset records, hazards and flags between them. The last parts
// cover the command sent to a partner and the prize boxes.
class Abilities : public level_test::PlayedLevel {
protected:
    // A tower of kind 0 on the n-th tower place from the left.
    cTowerBase* addTower(int n) { return level_test::addTowerOnFreePlace(*m_game, m_tree->getNode(0), n); }
    void run(float seconds, float dt = 1.0f / 30)
    {
        for (float t = 0; t < seconds; t += dt)
            m_game->update(dt);
    }
    // A tap: a level frame with the finger down, one after it is lifted;
    // answers the two frames' results or'ed.
    int tap(TouchScript& touch, const cVector2& point)
    {
        touch.press(point);
        touch.frame();
        int result = m_game->update(1.0f / 30);
        touch.release();
        touch.frame();
        // The or keeps an answer from either frame: 0 on the press and 1 on the lift give 1.
        return result | m_game->update(1.0f / 30);
    }
};

TEST_F(Abilities, SupplyButtonsShowLockedGreyAndCountByProfileAndCoop)
{
    // A negative count means locked in mode 0, whether it is -1 or has just the top bit set over a
    // number: 0x80000003 reads as -2147483645. Mode 2 lifts both the lock and the grey of a zero
    // count. With newPacks 0 the button is hidden in mode 0 but still shown in the mode 2 row. A
    // negative count gives an empty caption.
    const struct {
        int32_t stored;
        int gameMode;
        int newPacks;
        bool locked, grey, visible;
        const wchar_t* caption;
    } cases[] = {
        {-1, 0, 1, true, false, true, L""},
        {static_cast<int32_t>(0x80000003u), 0, 1, true, false, true, L""},
        {-1, 2, 0, false, false, true, L""},
        {0, 0, 1, false, true, true, L"0"},
        {0, 2, 1, false, false, true, L"0"},
        {5, 0, 1, false, false, true, L"5"},
        {5, 0, 0, false, false, false, L"5"},
    };
    for (const auto& c : cases) {
        cGameState::setInt("godhands", c.stored);
        cGameState::setInt(profilePropertyName(PP_NEW_PACKS_ALREADY_SHOWN), c.newPacks);
        cApp::m_gameState->m_gameMode = c.gameMode;
        // A fresh record, so flags left by the row before can't decide this one.
        m_game->m_supplyButtons[3] = cGame::sSupplyButton();
        m_game->updateSupplyButtons();
        const cGame::sSupplyButton& b = m_game->supplyButton(cGame::CONTROL_GODHAND);
        EXPECT_EQ(b.locked, c.locked) << c.stored << " " << c.gameMode;
        EXPECT_EQ(b.grey, c.grey) << c.stored << " " << c.gameMode;
        EXPECT_EQ(b.visible, c.visible) << c.stored << " " << c.newPacks;
        EXPECT_EQ(std::wstring(b.caption), c.caption) << c.stored;
    }
}

TEST_F(Abilities, AChargeIsUsedOnlyWhenUnlockedAndThereAndDisablesItsControl)
{
    // The last charge is still usable, and using it turns the button grey. The `after` column is
    // read for used rows alone; a refused row must keep its stored number, negative ones included.
    const struct {
        int32_t stored;
        bool used;
        int32_t after;
    } cases[] = {{2, true, 1}, {1, true, 0}, {0, false, 0}, {static_cast<int32_t>(0x80000004u), false, -1}};
    for (const auto& c : cases) {
        cGameState::setInt("autorepairs", c.stored);
        m_game->m_supplyButtons[0] = cGame::sSupplyButton();
        // The count lives under "autorepairs", although the name passed here is "autorepair".
        EXPECT_EQ(m_game->useSupply(0, cGame::CONTROL_REPAIR, "autorepair"), c.used) << c.stored;
        const cGame::sSupplyButton& b = m_game->supplyButton(cGame::CONTROL_REPAIR);
        if (c.used) {
            // The fallback -7 matches no row, so a missing property can't pass for a stored count.
            EXPECT_EQ(cGameState::getInt("autorepairs", -7), c.after);
            EXPECT_FALSE(b.enabled);
            EXPECT_EQ(b.grey, c.after == 0);
        } else {
            EXPECT_EQ(cGameState::getInt("autorepairs", -7), c.stored);
            EXPECT_TRUE(b.enabled);
        }
    }
}

TEST_F(Abilities, CountdownsStopWhilePausedOrADialogOrHazardHoldsTheLevel)
{
    enum eHold { NONE, PAUSED, MENU, LOST, HAZARD };
    const struct {
        eHold hold;
        bool runs;
    } cases[] = {
        {NONE, true}, {PAUSED, false}, {MENU, false}, {LOST, false}, {HAZARD, false},
    };
    // The model and nasties nodes belong to this holder, so it has to live as long as the loop
    // that makes a nasty from them.
    cXmlHolder halloween{Engine::cString(cGame::kHalloweenFile)};
    Engine::iXML* model = nullptr;
    Engine::iXML* nasties = nullptr;
    ASSERT_TRUE(halloween.get() && halloween->getChild(Engine::cString("model"), model));
    ASSERT_TRUE(model->getChild(Engine::cString("nasties"), nasties));
    for (const auto& c : cases) {
        cGameState::setInt("autorepairs", 3);
        // Two seconds are less than the 90 frames of 1/30 s, three seconds, stepped below: a
        // countdown that runs is sure to end, and one that is held must not have.
        m_game->m_autoRepairTime = 2.0f;
        m_game->m_supplyButtons[0] = cGame::sSupplyButton();
        // Pressed before the hold is put on, so the countdown has started in all rows and just its
        // progress is tested.
        ASSERT_EQ(m_game->pressSupply(cGame::CONTROL_REPAIR), 0);
        EXPECT_TRUE(m_game->getTowersManager()->isAutoRepair());
        // The flag is assigned in both directions, so a row also clears the hold of the one
        // before.
        cApp::m_gameState->m_paused = c.hold == PAUSED;
        const int playState = m_game->getState();
        if (c.hold == MENU)
            m_game->setState(cGame::STATE_IN_GAME_MENU);
        m_game->m_missionLostShown = c.hold == LOST;
        // A nasty still in the list could hold the level in a row meant to test something else.
        deleteNasties(m_game->getNasties());
        if (c.hold == HAZARD) {
            cNastyBase* nasty = createNasty(m_game->getNasties(), nasties, "n02");
            ASSERT_NE(nasty, nullptr);
            nasty->start();
            // Even a paused nasty holds the level once it has been started.
            nasty->pause();
        }
        for (int i = 0; i < 90; ++i)
            m_game->updateAbilityCountdowns(1.0f / 30);
        m_game->setState(playState);
        m_game->m_missionLostShown = false;
        // A time left below zero marks the end of the repair; the button then comes back and the
        // towers stop repairing.
        EXPECT_EQ(m_game->m_autoRepairLeft < 0, c.runs) << c.hold;
        EXPECT_EQ(m_game->supplyButton(cGame::CONTROL_REPAIR).enabled, c.runs);
        EXPECT_EQ(m_game->getTowersManager()->isAutoRepair(), !c.runs);
        // Held rows leave the repair running; it is ended by hand so the next press starts a new
        // one.
        m_game->m_autoRepairLeft = -1.0f;
        m_game->getTowersManager()->setAutoRepair(false, true);
    }
    // The hazard row comes last, so its nasty is still in the list here.
    deleteNasties(m_game->getNasties());
}

TEST_F(Abilities, AStrikeWhilePausedDoesNothingAndUsesNoCharge)
{
    cGameState::setInt("securitystrikes", 2);
    m_game->setPaused(true);
    // A press that works answers 0 as well, so the flag and the untouched count are what show the
    // refusal.
    EXPECT_EQ(m_game->pressSupply(cGame::CONTROL_STRIKE), 0);
    EXPECT_FALSE(m_game->m_strikeRunning);
    EXPECT_EQ(cGameState::getInt("securitystrikes", 0), 2);
}

TEST_F(Abilities, AStrikeGivesItsControlBackAtHalfRadiusAndResumesSpeedUp)
{
    cGameState::setInt("securitystrikes", 2);
    // The level must not be paused here, as a strike pressed during a pause does nothing.
    m_game->setPaused(false);
    m_game->setSpeedUp(true);
    // With radius and speed both 100 the ring grows by 100 times the seconds passed: 40 after 0.4
    // s, short of the half at 50; 60 after another 0.2 s, which gives the button back; 110 after
    // 0.5 s more, past the full radius, which ends the strike.
    m_game->m_strikeRadius = 100.0f;
    m_game->m_strikeSpeed = 100.0f;
    ASSERT_EQ(m_game->pressSupply(cGame::CONTROL_STRIKE), 0);
    EXPECT_TRUE(m_game->m_strikeRunning);
    EXPECT_EQ(cGameState::getInt("securitystrikes", 0), 1);
    EXPECT_FALSE(cApp::m_gameState->isSpeedUp()) << "speed-up is off while the ring grows";
    const cGame::sSupplyButton& b = m_game->supplyButton(cGame::CONTROL_STRIKE);
    m_game->updateSecurityStrike(0.4f);
    EXPECT_FALSE(b.enabled);
    m_game->updateSecurityStrike(0.2f);
    EXPECT_TRUE(b.enabled);
    m_game->updateSecurityStrike(0.5f);
    EXPECT_FALSE(m_game->m_strikeRunning);
    EXPECT_TRUE(cApp::m_gameState->isSpeedUp());
}

TEST_F(Abilities, AStrikeWithoutRadiusOrSpeedEndsAtOnce)
{
    // At speed 0 a ring would not reach its radius however long it ran, so this row can't end by
    // growth.
    const struct {
        float radius, speed;
    } cases[] = {{0, 100}, {100, 0}, {-5, 100}};
    for (const auto& c : cases) {
        m_game->m_strikeRadius = c.radius;
        m_game->m_strikeSpeed = c.speed;
        // Started directly instead of by a press, so the rows don't depend on a stored charge.
        m_game->runSecurityStrike();
        m_game->updateSecurityStrike(1.0f / 30);
        EXPECT_FALSE(m_game->m_strikeRunning) << c.radius << " " << c.speed;
    }
}

TEST_F(Abilities, StrikeVictimsAreEveryUnitInReachOfTheBases)
{
    cEnemyManager* enemies = m_game->getEnemyManager();
    enemies->clear();
    const cPath* path = m_game->getWorld()->getPath(0);
    ASSERT_NE(path, nullptr);
    // The units go 20, 30 and 40 points before the end of the path.
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(enemies->spawn(0, 0xffffffffu, 0, static_cast<float>(path->getPointCount() - 20 - i * 10)), nullptr);
    enemies->update(1.0f / 60);
    ASSERT_EQ(enemies->getUnits().size(), 3u);
    // Without a base to measure from, or with a hit coefficient of 0, the strike could do no
    // damage and the health check below would fail for a reason of its own.
    ASSERT_FALSE(m_game->getWorld()->getBasePositions().empty());
    ASSERT_GT(m_tree->getNode(0)->getHitCoefficient(0), 0.0f);
    m_game->m_strikeRadius = 100000.0f;
    // One frame takes the ring to 2000000 / 30, about 66667, which is far enough to reach the
    // whole map and still short of the 100000 at which the strike ends.
    m_game->m_strikeSpeed = 2000000.0f;
    m_game->runSecurityStrike();
    m_game->updateSecurityStrike(1.0f / 30);
    for (const auto& unit : enemies->getUnits())
        EXPECT_LE(unit->getHealth(), 0.0f);
    // With no unit left the passes end at once.
    enemies->clear();
    m_game->m_strikeSpeed = 100.0f;
    m_game->runSecurityStrike();
    m_game->updateSecurityStrike(1.0f / 30);
    // An empty unit list ends the search for victims but not the strike: the ring stands at about
    // 3.3 of 100000.
    EXPECT_TRUE(m_game->m_strikeRunning);
}

TEST_F(Abilities, ResurrectionWithoutAChargeOpensTheSuppliesPage)
{
    // Missing, zero and locked counts all lead to the shop; any of them answers 1.
    const struct {
        int32_t stored;
        int result;
    } cases[] = {{-1, 1}, {0, 1}, {static_cast<int32_t>(0x80000002u), 1}};
    for (const auto& c : cases) {
        cGameState::setInt("ressurections", c.stored);
        // Put back to 0 so that the 4 read below must come from this press.
        cGameState::setInt("shop_last_opened_page", 0);
        m_game->supplyButton(cGame::CONTROL_RESURRECTION).checked = false;
        EXPECT_EQ(m_game->pressSupply(cGame::CONTROL_RESURRECTION), c.result) << c.stored;
        EXPECT_FALSE(m_game->supplyButton(cGame::CONTROL_RESURRECTION).checked);
        EXPECT_EQ(cGameState::getInt("shop_opened_bonus", -1), 1);
        EXPECT_EQ(cGameState::getInt("shop_last_opened_page", 0), 4);
        EXPECT_FALSE(m_game->getTowersManager()->isHighlightDead());
    }
    // With a charge in store the press answers 0 and highlights the dead towers to choose from,
    // which none of the rows above may do.
    cGameState::setInt("ressurections", 1);
    EXPECT_EQ(m_game->pressSupply(cGame::CONTROL_RESURRECTION), 0);
    EXPECT_TRUE(m_game->getTowersManager()->isHighlightDead());
}

TEST_F(Abilities, TheSeasonalPickSkipsKindsThatDoNotApply)
{
    // No towers, wrecks or money: only n02 and a00 apply.
    cApp::m_gameState->setMoney(0, false);
    // Several seeds make the random pick start from different kinds; the result has to be the same
    // for all of them.
    for (unsigned seed : {1u, 2u, 3u, 7u}) {
        std::srand(seed);
        // Hazards of the seed before would keep the level modal and hide a pick that failed.
        deleteNasties(m_game->getNasties());
        deleteAmenities(m_game->getAmenities());
        EXPECT_TRUE(m_game->applyHalloweenNasties()) << seed;
        // The stored key tells which kind was picked: 2 stands for n02 here and 0 for a00 after
        // the amenities.
        EXPECT_EQ(cGameState::getInt(cGame::kHalloweenBuffKey, -1), 2);
        EXPECT_TRUE(m_game->isModalActive());
        EXPECT_TRUE(m_game->applyHalloweenAmenities()) << seed;
        EXPECT_EQ(cGameState::getInt(cGame::kHalloweenBuffKey, -1), 0);
    }
}

TEST_F(Abilities, AMoneyNastyFloorsTheMoneyAndCountsOnlyWhatWasHeld)
{
    cXmlHolder halloween{Engine::cString(cGame::kHalloweenFile)};
    Engine::iXML* model = nullptr;
    Engine::iXML* nasties = nullptr;
    ASSERT_TRUE(halloween.get() && halloween->getChild(Engine::cString("model"), model));
    ASSERT_TRUE(model->getChild(Engine::cString("nasties"), nasties));
    // 25 may be less than the amount drawn, 1000 leaves room for all of it.
    const int32_t held[] = {25, 1000};
    for (int32_t money : held) {
        cApp::m_gameState->setMoney(money, false);
        cApp::m_gameState->m_moneySpent = 0;
        // The cast is unchecked: it relies on "n00" being built as a cNasty1, so a change to that
        // pairing must be made here too.
        auto* nasty = static_cast<cNasty1*>(createNasty(m_game->getNasties(), nasties, "n00"));
        ASSERT_NE(nasty, nullptr);
        ASSERT_TRUE(nasty->isApplicable());
        nasty->start();
        // The limit of 600 frames, 20 seconds, turns a nasty that doesn't end into a failed check
        // instead of a hang.
        for (int i = 0; i < 600 && nasty->isActive(); ++i)
            nasty->update(1.0f / 30);
        EXPECT_FALSE(nasty->isActive());
        const int taken = nasty->getTaken();
        EXPECT_GE(taken, 0);
        EXPECT_LE(taken, money);
        // Multiples of 10 can be expected only when the money was enough. If 30 is drawn with 25
        // held, all 25 are taken, the money stops at 0 and the spent count rises by 25, not 30.
        if (taken < money) {
            EXPECT_EQ(taken % 10, 0);
        }
        EXPECT_EQ(cApp::m_gameState->getMoney(false), money - taken);
        EXPECT_EQ(cApp::m_gameState->m_moneySpent, taken);
        deleteNasties(m_game->getNasties());
    }
}

TEST_F(Abilities, AMoneyAmenityGivesMultiplesOfItsRatioAndLowersTheSpentCount)
{
    cXmlHolder halloween{Engine::cString(cGame::kHalloweenFile)};
    Engine::iXML* model = nullptr;
    Engine::iXML* amenities = nullptr;
    ASSERT_TRUE(halloween.get() && halloween->getChild(Engine::cString("model"), model));
    ASSERT_TRUE(model->getChild(Engine::cString("amenities"), amenities));
    cApp::m_gameState->setMoney(100, false);
    cApp::m_gameState->m_moneySpent = 0;
    // As with the nasties, the cast relies on "a00" being built as a cAmenity1.
    auto* amenity = static_cast<cAmenity1*>(createAmenity(m_game->getAmenities(), amenities, "a00"));
    ASSERT_NE(amenity, nullptr);
    amenity->start();
    for (int i = 0; i < 600 && amenity->isActive(); ++i)
        amenity->update(1.0f / 30);
    EXPECT_FALSE(amenity->isActive());
    const int given = amenity->getGiven();
    EXPECT_EQ(given % 10, 0);
    EXPECT_GE(given, 30);
    EXPECT_EQ(cApp::m_gameState->getMoney(false), 100 + given);
    // A gift counts as negative spending: 40 given from a count of 0 leaves -40.
    EXPECT_EQ(cApp::m_gameState->m_moneySpent, -given);
}

TEST_F(Abilities, MoneyBoundsOutsideTheModelAreMended)
{
    // Made before the calls so that it catches the warnings read at the end.
    LogCapture log;
    const struct {
        // Good bounds pass unchanged, a ratio of 0 becomes 1 and bounds in the wrong order are
        // swapped.
        unsigned low, high, ratio;
        unsigned lowAfter, highAfter, ratioAfter;
    } cases[] = {{20, 60, 10, 20, 60, 10}, {20, 60, 0, 20, 60, 1}, {60, 20, 10, 20, 60, 10}};
    for (const auto& c : cases) {
        unsigned low = c.low, high = c.high, ratio = c.ratio;
        hazards::checkMoneyBounds("n00", low, high, ratio);
        EXPECT_EQ(low, c.lowAfter);
        EXPECT_EQ(high, c.highAfter);
        EXPECT_EQ(ratio, c.ratioAfter);
        for (int i = 0; i < 20; ++i) {
            // Drawn from the mended values, whose ratio is at least 1; the remainder below would
            // otherwise divide by zero.
            const int amount = hazards::drawMoneyAmount(low, high, ratio);
            // One ratio of room is left below the low bound for an amount rounded down to a
            // multiple. Both numbers become signed before the subtraction, since an unsigned
            // result below zero would wrap to a huge one.
            EXPECT_GE(amount, static_cast<int>(low) - static_cast<int>(ratio));
            EXPECT_LE(amount, static_cast<int>(high));
            EXPECT_EQ(amount % static_cast<int>(ratio), 0);
        }
    }
    EXPECT_TRUE(log.contains("(WW) n00: ratio 0 raised to 1"));
    EXPECT_TRUE(log.contains("(WW) n00: high_bound 20 below low_bound 60, swapped"));
}

TEST_F(Abilities, ShakingEndsWithTheNextWaveOrWithItsLastTower)
{
    // Shaking needs towers to apply to, and two of them are needed to tell the loss of one from
    // the loss of the last.
    cTowerBase* first = addTower(0);
    cTowerBase* second = addTower(1);
    ASSERT_TRUE(first && second);
    for (const bool byWave : {true, false}) {
        // Declared outside the block because the nasty is used after the holder of its XML is
        // gone.
        cNasty2* nasty = nullptr;
        {
            // The level's own readers of the file drop it: no holder outlives this.
            cXmlHolder halloween{Engine::cString(cGame::kHalloweenFile)};
            Engine::iXML* model = nullptr;
            Engine::iXML* nasties = nullptr;
            ASSERT_TRUE(halloween.get() && halloween->getChild(Engine::cString("model"), model));
            ASSERT_TRUE(model->getChild(Engine::cString("nasties"), nasties));
            nasty = static_cast<cNasty2*>(createNasty(m_game->getNasties(), nasties, "n01"));
        }
        ASSERT_NE(nasty, nullptr);
        ASSERT_TRUE(nasty->isApplicable());
        nasty->start();
        // 40 frames are about 1.3 seconds, enough for the shaking to have begun.
        for (int i = 0; i < 40; ++i)
            nasty->update(1.0f / 30);
        EXPECT_TRUE(first->isShaking());
        EXPECT_TRUE(nasty->isActive());
        EXPECT_TRUE(m_game->isModalActive());
        if (byWave) {
            m_game->startWave(1);
            EXPECT_FALSE(first->isShaking());
            EXPECT_FALSE(second->isShaking());
        } else {
            // The higher index goes first, so 0 still names the other tower if the list closes up.
            // One tower left keeps the nasty active; losing that one ends it.
            nasty->removeTowerEffect(1);
            EXPECT_TRUE(nasty->isActive());
            nasty->removeTowerEffect(0);
        }
        EXPECT_FALSE(nasty->isActive()) << byWave;
        EXPECT_FALSE(m_game->isModalActive());
        deleteNasties(m_game->getNasties());
    }
}

TEST_F(Abilities, ToughUnitsLeaveThoseOnTheMapAsTheyWere)
{
    cEnemyManager* enemies = m_game->getEnemyManager();
    cEnemyBase* unit = enemies->spawn(0, 0xffffffffu, 0, 5.0f);
    ASSERT_NE(unit, nullptr);
    // Taken before the nasty starts, to be compared with the values after it has ended.
    const float health = unit->getHealth();
    const float speed = unit->getSpeed();
    std::srand(1);
    // Without money, towers or wrecks the pick can only fall on n02, as in the seasonal pick test.
    cApp::m_gameState->setMoney(0, false);
    ASSERT_TRUE(m_game->applyHalloweenNasties());
    for (int i = 0; i < 120 && m_game->isModalActive(); ++i)
        updateNasties(m_game->getNasties(), 1.0f / 30);
    EXPECT_FALSE(m_game->isModalActive());
    EXPECT_FLOAT_EQ(unit->getHealth(), health);
    EXPECT_FLOAT_EQ(unit->getSpeed(), speed);
}

TEST_F(Abilities, TheDrawnAutoRepairButtonFiresByATapAndAnEmptyOneOpensTheShop)
{
    TouchScript touch(m_width, m_height);
    cGameState::setInt("autorepairs", 3);
    cGameState::setInt("godhands", 0);
    m_game->updateSupplyButtons();
    m_game->draw();
    // The first and the last button of the row at the bottom.
    const struct {
        // The tap at 756 spends one of three repairs and answers 0. The tap at 984 hits the god
        // hand, which has no charge, so it opens the shop and answers 1.
        float x;
        int result;
    } taps[] = {{756, 0}, {984, 1}};
    for (const auto& t : taps)
        EXPECT_EQ(tap(touch, {t.x, 730}), t.result) << t.x;
    EXPECT_EQ(cGameState::getInt("autorepairs", 0), 2);
    EXPECT_TRUE(m_game->getTowersManager()->isAutoRepair());
    // 3 is the god hand's place among the supply buttons; a resurrection without a charge stores 1
    // under the same key.
    EXPECT_EQ(cGameState::getInt("shop_opened_bonus", -1), 3);
}

TEST_F(Abilities, TheSupplyButtonsTakeNoTapWhileTheHeroCollectionHidesThem)
{
    TouchScript touch(m_width, m_height);
    cGameState::setInt("autorepairs", 3);
    m_game->updateSupplyButtons();
    // The middle of the auto repair button where it is drawn.
    auto* repair = dynamic_cast<cSuppliesButton*>(m_game->m_supplyWidgets->getObject(cGame::CONTROL_REPAIR));
    ASSERT_NE(repair, nullptr);
    const gfxSprite* sprite = repair->getOutSprite();
    ASSERT_NE(sprite, nullptr);
    cVector2 middle = sprite->getPosition();
    // Changes the point in place from the sprite's anchor position to its corner, from which half
    // the drawn size leads to the middle.
    sprite->applyAnchor(middle);
    middle.x += static_cast<float>(sprite->getDrawWidth()) * 0.5f;
    middle.y += static_cast<float>(sprite->getDrawHeight()) * 0.5f;
    // The hidden state comes first and must leave all 3 charges. The same point then spends one,
    // which proves that the first tap was aimed at the button and not beside it.
    for (const bool collecting : {true, false}) {
        cApp::m_gameState->m_collectingHeroes = collecting;
        tap(touch, middle);
        EXPECT_EQ(cGameState::getInt("autorepairs", 0), collecting ? 3 : 2) << collecting;
        EXPECT_EQ(m_game->getTowersManager()->isAutoRepair(), !collecting) << collecting;
    }
}

} // namespace

#include "game/cooperation/cTowerCommands.h"
#include "game/cooperation/iCloudMessaging.h"
#include "src/game/cooperation/RecordingLink.h"
#include "support/SilentReportSystem.h"

#include "ValueObject.h"

namespace {

// Counts a single event by its name and ignores the parameters after it. The counter belongs to
// the caller, so it can still be read when the report system is no longer set, and it has to
// outlive this object.
class cSupplyReports : public SilentReportSystem {
public:
    explicit cSupplyReports(int& applied) : m_applied(applied) {}
    void logEventWithParameters(const char* name, ...) override
    {
        if (std::string(name) == "cooperation_supply_applied")
            ++m_applied;
    }

private:
    int& m_applied;
};

TEST(SupplyCommand, TypeAndTwoNumbers)
{
    using Relay::Common::ValueObject;
    const Cooperation::cSupplyApplied command(3, 1.5f, -2.0f);
    // Key 1 holds the supply's index as an int, keys 2 and 3 the two floats in the order of the
    // constructor.
    const Relay::Common::Hashtable& table = command.getData();
    EXPECT_EQ(Cooperation::commandName(table), "supply");
    EXPECT_EQ(ValueObject<int>(table.getValue(1)).getDataCopy(), 3);
    EXPECT_FLOAT_EQ(ValueObject<float>(table.getValue(2)).getDataCopy(), 1.5f);
    EXPECT_FLOAT_EQ(ValueObject<float>(table.getValue(3)).getDataCopy(), -2.0f);
}

// A used charge tells the partner through the link, when there is one and
// only for a charge that was there; the report follows a command that went.
TEST_F(Abilities, AUsedChargeSendsTheSupplyCommandWhenTheLinkExists)
{
    // A command goes out in one row alone: link present, in a room, charge in store. Taking away
    // the link, the room or the charge leaves both the command and the report at 0.
    const struct {
        bool link, inRoom;
        int32_t charges;
        size_t sent;
        int reported;
    } cases[] = {{false, false, 2, 0, 0}, {true, false, 2, 0, 0}, {true, true, 2, 1, 1}, {true, true, 0, 0, 0}};
    using Relay::Common::ValueObject;
    // The application's own link is set aside so that the first row really has none; it is put
    // back after the loop.
    std::unique_ptr<CloudMessagingHolder> saved = std::move(cApp::m_cloudMessaging);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.link << c.inRoom << c.charges);
        std::vector<Relay::Common::Hashtable> sent;
        int applied = 0;
        g_report_system = new cSupplyReports(applied);
        if (c.link)
            cApp::m_cloudMessaging = std::make_unique<CloudMessagingHolder>(std::make_unique<RecordingLink>(sent, c.inRoom));
        cGameState::setInt("securitystrikes", c.charges);
        m_game->useSupply(2, cGame::CONTROL_STRIKE, "security_strike");
        // The link writes to `sent` and the reports to `applied`, both locals of this row, so the
        // two globals are cleared before the row ends.
        cApp::m_cloudMessaging.reset();
        g_report_system = nullptr;
        // Must stop the test on a mismatch, because sent[0] is read next.
        ASSERT_EQ(sent.size(), c.sent);
        if (c.sent) {
            EXPECT_EQ(Cooperation::commandName(sent[0]), "supply");
            // The index passed to useSupply travels as the command's first number.
            EXPECT_EQ(ValueObject<int>(sent[0].getValue(1)).getDataCopy(), 2);
        }
        EXPECT_EQ(applied, c.reported);
    }
    cApp::m_cloudMessaging = std::move(saved);
}

} // namespace

#include "game/seasonal/cPrizeBoxButton.h"
#include "system/widgets/guiManager.h"

namespace {

// A dropped prize box tapped on the map flies off at once; its arrival
// queues the prize-box banner (kept while boxes remain to be found or one
// still lies on the map) and, with all eight found, asks for the Santa
// effect.
TEST_F(Abilities, ATappedPrizeBoxIsCollectedAndTellsTheLevel)
{
    // `found` has one bit for a box: 0x0f is four of the eight, 0xff all of them. Four leave boxes
    // to find, so the banner is kept and no effect is asked for; eight give the opposite once the
    // map is empty.
    const struct {
        int32_t found;
        bool bannerFlag;
        int santa;
    } cases[] = {{0x0f, true, 0}, {0xff, false, 1}};
    TouchScript touch(m_width, m_height);
    // Taps at one point, not a double-tap zoom.
    m_game->m_camera->m_doubleTapZoom = false;
    const auto tapBox = [&](const cVector2& screen) {
        tap(touch, screen);
        // Its flight to the top of the screen.
        for (int i = 0; i < 36; ++i)
            m_game->update(1.0f / 30);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found);
        cApp::m_gameState->m_prizeBoxState[0] = c.found;
        m_game->m_santaRequests = 0;
        m_game->m_lastNotification = -1;
        const cVector2 at(600, 560);
        m_game->addPrizeBox(at);
        // A second box away from the tapped point, so that one still lies on the map after the
        // first tap.
        m_game->addPrizeBox(cVector2(200, 600));
        ASSERT_EQ(m_game->visiblePrizeBoxes(), 2);
        m_game->draw();
        cVector2 screen = at;
        // Converts the point in place; taps are given in screen coordinates, boxes in those of the
        // map.
        m_game->m_camera->mapToScreen(screen);
        tapBox(screen);
        EXPECT_EQ(m_game->visiblePrizeBoxes(), 1) << "the tapped box stays";
        EXPECT_EQ(m_game->m_lastNotification, 27);
        // True in both rows: even with all eight found, the box left on the map keeps the banner.
        EXPECT_TRUE(m_game->m_lastNotificationFlag) << "one box still lies on the map";
        EXPECT_EQ(m_game->m_santaRequests, 0) << "not while a box lies on the map";
        // The mission's reset tells the level of the box left uncollected.
        m_game->m_lastNotification = -1;
        m_game->resetPrizeBoxes();
        EXPECT_EQ(m_game->visiblePrizeBoxes(), 0);
        EXPECT_EQ(m_game->m_prizeBoxCount, 0);
        EXPECT_EQ(m_game->m_lastNotification, 27);
        // With the map empty the flag depends on the found boxes alone, so the rows differ from
        // here on.
        EXPECT_EQ(m_game->m_lastNotificationFlag, c.bannerFlag);
        m_game->addPrizeBox(at);
        m_game->draw();
        // Uses the screen point worked out earlier, so the camera must not have moved since.
        tapBox(screen);
        EXPECT_EQ(m_game->visiblePrizeBoxes(), 0);
        EXPECT_EQ(m_game->m_lastNotificationFlag, c.bannerFlag);
        EXPECT_EQ(m_game->m_santaRequests, c.santa);
        // Empties the map again, as the next row expects exactly two boxes after adding its own.
        m_game->resetPrizeBoxes();
    }
}

} // namespace
