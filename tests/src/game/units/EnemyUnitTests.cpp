// Enemy units in a running level: holiday names of effects and sounds, the
// way through, money, working turrets, burning, slow and defence, and a
// dead unit's stay in the list.

#include "UnitsFixture.h"

#include "game/units/cCannon.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <string>

namespace {

using namespace units_test;

// Speed 0 keeps these units where they are spawned, so only what a test does changes them. With 10
// health, a hit of 1 leaves one alive and a hit of 100 kills it.
const std::string kTruck = unit("truck", 1, "kind=\"1\" speed=\"0\" health=\"10\" money=\"10\" self_radius=\"8\"");
const std::string kSoldier = unit("soldier", 0, "kind=\"0\" speed=\"0\" health=\"10\" money=\"5\"");
const std::string kFighter = unit("fighter", 6, "kind=\"2\" speed=\"0\" health=\"10\"");

class EnemyUnit : public UnitsLevel {};

TEST_F(EnemyUnit, OnAHolidayWorldEffectsAndSoundsTakeTheFeastVariantWhereOneExists)
{
    // The number 3 becomes the "feast3_" prefix of the names below. The worlds, particle and sound
    // files have to be written before start(), which builds the stores and loads the level.
    worlds(3);
    // Some names come in both forms and some only in the plain one, so both the replacement and
    // the fallback are met. "hit_air", "parts_soldier" and "parts_soldier_additional" have no
    // feast3_ twin.
    folders.writeDocumentsFile("particles/particles.xml",
                               particleTable({"hit_ground", "feast3_hit_ground", "hit_air", "parts_truck",
                                              "feast3_parts_truck", "parts_soldier", "parts_soldier_additional",
                                              "exploding_soldier", "feast3_exploding_soldier"}));
    folders.writeDocumentsFile("game/soundmanager.xml",
                               soundList({"lost_life", "feast3_lost_life", "explode_unit_ground",
                                          "feast3_explode_unit_ground", "explode_unit_soldier_add_bonus3",
                                          "explode_unit_soldier_bonus0"}));
    cEnemyManager& manager = start(unitsFile(kTruck + kSoldier + kFighter));
    cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
    cEnemyBase* fighter = manager.spawn(6, 0xFFFFFFFFu, 0, 0);
    cEnemyBase* soldier = manager.spawn(0, 0xFFFFFFFFu, 0, 0);
    ASSERT_TRUE(truck && fighter && soldier);

    // 1 of 10 health: the truck survives, so this shows the hit effect alone. The hit of 100
    // further down brings out the death effects.
    truck->explode(1, 0, 0);
    EXPECT_EQ(emitters("feast3_hit_ground"), 1);
    EXPECT_EQ(emitters("hit_ground"), 0);
    fighter->explode(1, 0, 0);
    EXPECT_EQ(emitters("hit_air"), 1) << "no holiday variant: the plain name";

    truck->explode(100, 0, 0);
    EXPECT_EQ(emitters("feast3_parts_truck"), 1);
    EXPECT_EQ(emitters("parts_truck"), 0);
    // The explosion sound itself has no holiday form.
    EXPECT_TRUE(played("explode_unit_ground"));
    EXPECT_FALSE(played("feast3_explode_unit_ground"));

    // One death covers three rules: the parts effect falls back to its plain name, the additional
    // one is left out, and the exploding effect takes its feast3_ form. The sound carries the
    // holiday number as a suffix, "bonus3".
    soldier->explode(100, 0, 0);
    EXPECT_EQ(emitters("parts_soldier"), 1);
    EXPECT_EQ(emitters("parts_soldier_additional"), 0) << "the additional effect has no plain fallback";
    EXPECT_EQ(emitters("feast3_exploding_soldier"), 1);
    EXPECT_TRUE(played("explode_unit_soldier_add_bonus3"));
    EXPECT_FALSE(played("explode_unit_soldier_bonus0"));

    // A start position equal to the point count is already at the end of the path, so even a unit
    // of speed 0 gets through on its first update.
    cEnemyBase* walker = manager.spawn(1, 0xFFFFFFFFu, 0, static_cast<float>(path->getPointCount()));
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->update(0.1f), cEnemyBase::kGotThrough);
    EXPECT_TRUE(played("feast3_lost_life"));
    EXPECT_FALSE(played("lost_life"));
}

TEST_F(EnemyUnit, OnAnOrdinaryWorldASoldierPlaysTheBonusZeroSound)
{
    worlds(0);
    // "feast0_lost_life" is listed as a trap: it would be played if holiday number 0 were turned
    // into a prefix like any other number.
    folders.writeDocumentsFile("game/soundmanager.xml",
                               soundList({"lost_life", "feast0_lost_life", "explode_unit_soldier_bonus0"}));
    cEnemyManager& manager = start(unitsFile(kSoldier));
    cEnemyBase* soldier = manager.spawn(0, 0xFFFFFFFFu, 0, 0);
    ASSERT_NE(soldier, nullptr);
    soldier->explode(100, 0, 0);
    EXPECT_TRUE(played("explode_unit_soldier_bonus0"));
    cEnemyBase* walker = manager.spawn(0, 0xFFFFFFFFu, 0, static_cast<float>(path->getPointCount()));
    walker->update(0.1f);
    EXPECT_TRUE(played("lost_life"));
    EXPECT_FALSE(played("feast0_lost_life"));
}

// A unit with without_damage ends its walk with kGone and takes no life; any other answers
// kGotThrough and takes one, with the count held at 0.
TEST_F(EnemyUnit, GettingThroughCostsALifeUnlessWithoutDamageAndNeverBelowZero)
{
    struct sCase {
        bool withoutDamage;
        int lives;
        int result;
        int livesAfter;
    };
    const std::string units = unitsFile(unit("truck", 1, "kind=\"1\" speed=\"10\"") +
                                        unit("car", 2, "kind=\"1\" speed=\"10\" without_damage=\"1\""));
    // makeState() and startLevel() are called apart, instead of start(), because the test needs
    // the state itself to set the lives.
    cGameState& state = makeState(units);
    cEnemyManager& manager = startLevel();
    for (const sCase& c : {sCase{false, 3, cEnemyBase::kGotThrough, 2}, sCase{true, 3, cEnemyBase::kGone, 3},
                           sCase{false, 0, cEnemyBase::kGotThrough, 0}, sCase{true, 0, cEnemyBase::kGone, 0}}) {
        SCOPED_TRACE(std::to_string(c.withoutDamage) + " " + std::to_string(c.lives));
        state.setLives(c.lives);
        // The unit starts 1.5 points before the end and walks 10 in the one second of update(), so
        // it passes the end in a single call.
        cEnemyBase* unit = manager.spawn(c.withoutDamage ? 2 : 1, 0xFFFFFFFFu, 0,
                                         static_cast<float>(path->getPointCount()) - 1.5f);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->isWithoutDamage(), c.withoutDamage);
        EXPECT_EQ(unit->update(1.0f), c.result);
        EXPECT_EQ(state.getLives(), c.livesAfter);
    }
}

TEST_F(EnemyUnit, WaveFactorsNeverLowerTheMoneyAndTheKillPaysTheSideThatHitLast)
{
    // Expected pay is 10 x health x money, rounded to a whole number and never under the unit's
    // own 10. So 2 and 1.5 give 30, 1.25 and 1 give 12.5 and then 13, while 0.5 and 1 would give 5
    // and stay at 10.
    struct sCase {
        float health;
        float money;
        uint32_t expected;
    };
    cGameState& state = makeState(unitsFile(kTruck));
    cEnemyManager& manager = startLevel();
    uint8_t side = 0;
    for (const sCase& c : {sCase{0.5f, 1, 10}, sCase{2, 1.5f, 30}, sCase{1, 0.5f, 10}, sCase{1.25f, 1, 13},
                           sCase{1, 1, 10}}) {
        SCOPED_TRACE(std::to_string(c.health) + " x " + std::to_string(c.money));
        cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
        // Index 3 scales the health and index 5 the money, as the expectations below show. The 2
        // at index 0 must leave a speed of 0 at 0.
        const float factors[6] = {2, 1, 1, c.health, 1, c.money};
        truck->applyWaveFactors(factors);
        EXPECT_EQ(truck->getMoney(), c.expected);
        EXPECT_FLOAT_EQ(truck->getMaxHealth(), 10 * c.health);
        EXPECT_FLOAT_EQ(truck->getSpeed(), 0.0f);
        const bool partner = side != 0;
        // Both purses are read anew for each case, since the payments of earlier cases stay in the
        // same game state.
        const int32_t before = state.getMoney(partner);
        const int32_t other = state.getMoney(!partner);
        // This hit must not kill, or the wrong side would be paid. The smallest truck here has 10
        // x 0.5 = 5 health, so 1 point leaves it alive.
        truck->explode(1, 0, static_cast<uint8_t>(1 - side));   // the other side hits first
        truck->explode(1000, 0, side);
        EXPECT_EQ(state.getMoney(partner), before + static_cast<int32_t>(c.expected));
        EXPECT_EQ(state.getMoney(!partner), other);
        // Sides alternate between cases, so the player's purse (side 0) and the partner's (side 1)
        // are each seen both paid and left alone.
        side = static_cast<uint8_t>(1 - side);
    }
}

// Factors far past any wave's scale still give defined money: the unit's
// pay stops at its type's end and the purse at the int32 end.
TEST_F(EnemyUnit, HugeFactorsAndAFullPurseStayInRange)
{
    cGameState& state = makeState(unitsFile(kTruck));
    cEnemyManager& manager = startLevel();
    cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
    // 10 x 1e30 x 1e30 is beyond what a float can hold, so the pay has to be limited before it is
    // turned into a 32-bit unsigned number.
    const float factors[6] = {1, 1, 1, 1e30f, 1, 1e30f};
    truck->applyWaveFactors(factors);
    EXPECT_EQ(truck->getMoney(), 4294967295u);
    // That leaves room for only 647 more before the int32 end, far less than the unit pays.
    state.setMoney(2147483000, false);
    // The health factor has made the truck's health enormous, so it is brought down to 1 for the
    // next hit to kill it.
    truck->setHealth(1);
    truck->explode(1000, 0, 0);
    EXPECT_EQ(state.getMoney(false), 2147483647);
}

TEST_F(EnemyUnit, ShootPeriodThreeGivesWorkingTurretsToEveryThirdUnitSinceTheCountersWereCleared)
{
    const std::string turret =
        "<cannons><turret texture=\"game/units/units.png\" rect=\"0,64,32,32\" bullet_name=\"shell\"/></cannons>";
    cEnemyManager& manager =
        start(unitsFile(unit("tank_light", 3, "kind=\"1\" speed=\"0\" shoot_period=\"3\"", turret) +
                        unit("tank_heavy", 4, "kind=\"1\" speed=\"0\" shoot_period=\"0\"", turret)));
    // Spawns n units of a type and writes one letter for each, in spawn order: W if its first
    // turret works, a dash if not.
    auto working = [&](eEnemyType type, int n) {
        std::string pattern;
        for (int i = 0; i < n; ++i)
            pattern += manager.spawn(type, 0xFFFFFFFFu, 0, 0)->getCannons().front()->isEnabled() ? 'W' : '-';
        return pattern;
    };
    EXPECT_EQ(working(3, 7), "W--W--W");
    EXPECT_EQ(working(4, 3), "WWW") << "0 counts as 1";
    // Seven units of type 3 have been spawned, so without a reset the next two would be the eighth
    // and ninth and give "--". "W-" shows that clear() starts the count again.
    manager.clear();
    EXPECT_EQ(working(3, 2), "W-");
}

TEST_F(EnemyUnit, FireKeepsAUnitBurningAtHalfAPointASecondDividedByItsDefenceUntilItDies)
{
    cEnemyManager& manager = start(unitsFile(kTruck));
    cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
    const int32_t partnerMoney = cApp::m_gameState->getMoney(true);
    truck->explode(1, 0, 0);
    EXPECT_FALSE(truck->isBurning()) << "ordinary damage";
    // The second argument tells fire (1) from ordinary damage (0), and the third is the side. Two
    // hits of 1 take the health from 10 to 8.
    truck->explode(1, 1, 1);
    EXPECT_TRUE(truck->isBurning());
    EXPECT_FLOAT_EQ(truck->getHealth(), 8);
    // 2 s at 0.5 a second cost 1 point: 8 becomes 7.
    EXPECT_EQ(truck->update(2.0f), cEnemyBase::kGoesOn);
    EXPECT_FLOAT_EQ(truck->getHealth(), 7);
    // A defence of 0.5 doubles the burning: 2 s x 0.5 / 0.5 = 2 points, so 7 becomes 5. The 100 s
    // outlast the rest of the test.
    truck->weaken(0.5f, 100);
    truck->update(2.0f);
    EXPECT_FLOAT_EQ(truck->getHealth(), 5);
    EXPECT_EQ(truck->getSide(), 1) << "burning damage counts for the side that lit it";
    // At 1 point a second the remaining 5 health last five updates; the limit of 10 only keeps a
    // failing test from looping for ever.
    for (int i = 0; i < 10 && truck->isAlive(); ++i)
        truck->update(1.0f);
    EXPECT_FALSE(truck->isAlive());
    EXPECT_FALSE(truck->isBurning());
    EXPECT_EQ(cApp::m_gameState->getMoney(true), partnerMoney + 10) << "the kill pays the partner";
}

TEST_F(EnemyUnit, TheStrongerSlowWinsAnEqualOneRestartsAndOnlyAStrictlySmallerDefenceReplaces)
{
    // For both effects a smaller factor is the stronger one. They differ on an equal factor: a
    // slow starts its 4 s again and so runs until second 5, while a defence keeps its first end at
    // second 4.
    struct sCase {
        bool defence;
        float first;
        float second;
        float factor;      // after the second, 1 s into the first
        bool runsAt45;     // 4.5 s after the first (4 s long)
    };
    cEnemyManager& manager = start(unitsFile(kTruck));
    for (const sCase& c : {sCase{false, 0.5f, 0.7f, 0.5f, false}, sCase{false, 0.5f, 0.5f, 0.5f, true},
                           sCase{false, 0.5f, 0.3f, 0.3f, true}, sCase{true, 0.5f, 0.7f, 0.5f, false},
                           sCase{true, 0.5f, 0.5f, 0.5f, false}, sCase{true, 0.5f, 0.3f, 0.3f, true}}) {
        SCOPED_TRACE(std::string(c.defence ? "defence " : "slow ") + std::to_string(c.first) + " then " +
                     std::to_string(c.second));
        cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
        // One call for both kinds of case; each effect is given 4 s.
        auto apply = [&](float f) { c.defence ? truck->weaken(f, 4) : truck->slowDown(f, 4); };
        apply(c.first);
        truck->update(1.0f);
        apply(c.second);
        EXPECT_FLOAT_EQ(c.defence ? truck->getDefenceFactor() : truck->getSlowFactor(), c.factor);
        // 1 + 3.5 = 4.5 s after the first effect: past its own end at 4 s, but before the end at 5
        // s of one applied or restarted at 1 s.
        truck->update(3.5f);
        if (c.defence) {
            // Whether the defence still holds is read from the damage taken: a hit of 1 costs 1 /
            // 0.3, about 3.33, while it runs, and exactly 1 once it is over.
            const float before = truck->getHealth();
            truck->explode(1, 0, 0);
            EXPECT_FLOAT_EQ(before - truck->getHealth(), c.runsAt45 ? 1 / c.factor : 1.0f);
        } else {
            EXPECT_EQ(truck->isSlowed(), c.runsAt45);
        }
    }
}

TEST_F(EnemyUnit, ASlowedUnitWalksAtItsFactorAndAWeakerSlowTakesOverOnceTheFirstRanOut)
{
    cEnemyManager& manager = start(unitsFile(unit("truck", 1, "kind=\"1\" speed=\"10\"")));
    cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
    truck->slowDown(0.5f, 2);
    truck->update(1.0f);
    EXPECT_FLOAT_EQ(truck->getPathPos(), 5);
    // The count-down is ticked before the step: 2 s run out during the second.
    truck->update(1.0f);
    EXPECT_FLOAT_EQ(truck->getPathPos(), 15);
    EXPECT_FALSE(truck->isSlowed());
    // 0.8 is weaker than the 0.5 before it and would be ignored while that one ran. Now it takes
    // hold, and the next second adds 10 x 0.8 = 8, from 15 to 23.
    truck->slowDown(0.8f, 2);
    EXPECT_FLOAT_EQ(truck->getSlowFactor(), 0.8f);
    truck->update(1.0f);
    EXPECT_FLOAT_EQ(truck->getPathPos(), 23);
}

TEST_F(EnemyUnit, HealthPercentRoundsUpAndIsZeroWithoutFullHealth)
{
    struct sCase {
        const char* tag;
        float factor;
        float damage;
        int percent;
    };
    makeState(unitsFile("<h10 health=\"10\"><base rect=\"0,0,8,8\"/></h10>"
                        "<h3 health=\"3\"><base rect=\"0,0,8,8\"/></h3>"
                        "<h0 health=\"0\"><base rect=\"0,0,8,8\"/></h0>"));
    // Opens the units file that makeState() wrote, so that units can be built straight from their
    // elements. No level or enemy manager is needed here.
    const cXmlHolder units{Engine::cString("game/units_100.xml")};
    // 7.5 of 10 is 75, and 1 of 3 is 33.3, rounded up to 34. In two cases the full health itself
    // is 0, once from the file and once through a factor of 0, and the answer must be 0 rather
    // than a division by zero.
    for (const sCase& c : {sCase{"h10", 1, 2.5f, 75}, sCase{"h3", 1, 2, 34}, sCase{"h0", 1, 0, 0},
                           sCase{"h10", 0, 0, 0}, sCase{"h10", 1, 0, 100}}) {
        SCOPED_TRACE(std::string(c.tag) + " x " + std::to_string(c.factor));
        cEnemyBase truck(childOf(childOf(units.get(), "units"), c.tag), 1);
        ASSERT_TRUE(truck.load(0xFFFFFFFFu));
        const float factors[6] = {1, 1, 1, c.factor, 1, 1};
        truck.applyWaveFactors(factors);
        truck.setHealth(truck.getHealth() - c.damage);
        EXPECT_EQ(truck.getHealthPercent(), c.percent);
    }
}

TEST_F(EnemyUnit, ADeadUnitStaysInTheListUntilItsExplosionHasPlayedOut)
{
    cEnemyManager& manager = start(unitsFile(kTruck));
    cEnemyBase* truck = manager.spawn(1, 0xFFFFFFFFu, 0, 0);
    truck->explode(100, 0, 0);
    ASSERT_TRUE(truck->hasLiveEmitters()) << "the pack has exploding_technics_1 and _2";
    // Either of the two explosions may be the one started, so their emitters are added up.
    EXPECT_EQ(emitters("exploding_technics_1") + emitters("exploding_technics_2"), 1);
    // runUntil() ticks the particles as well as the manager; without that the explosion would
    // never end and the unit would stay listed.
    EXPECT_TRUE(runUntil([&] { return !listed(truck); }, 30));
    EXPECT_FALSE(listed(truck));
    EXPECT_EQ(emitters("exploding_technics_1") + emitters("exploding_technics_2"), 0)
        << "removed only once its own explosion is over";
}

} // namespace
