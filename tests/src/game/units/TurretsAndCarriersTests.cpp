// Turrets and troop carriers on units of a running level: the troop
// timetable, the level's destroy-all, the fire period, disabled and waiting
// turrets, and a carrier naming a unit that does not exist.

#include "UnitsFixture.h"

#include "game/towers/cBulletsManager.h"
#include "game/towers/cNode.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cCannon.h"
#include "game/units/cTroopCarrier.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"

#include <cmath>
#include <vector>

namespace {

using namespace units_test;

// With speed 0 the released soldiers stay alive where they appear, so their number and path
// position can be checked later.
const std::string kSoldier = unit("soldier", 0, "kind=\"0\" speed=\"0\" health=\"10\"");

// Three troops, 2 s apart. contain_id is the tag of the unit to release, not its number, and may
// name one that is not in the file.
std::string carrier(const char* containId)
{
    return unit("troop_carrier", 5, "kind=\"1\" speed=\"0\" health=\"10\"",
                std::string("<troop_carrier count=\"3\" contain_id=\"") + containId +
                    "\" delta_time=\"2\"><base_destroyed texture=\"game/units/units.png\" rect=\"64,96,32,32\"/>"
                    "</troop_carrier>");
}

// The very high rotation speed lets a turret face its target almost at once, so turning hardly
// affects the timing of shots. The caller's attributes set speed, shoot_period and the wait before
// a shot.
std::string tank(const std::string& attributes, const char* attackSpeed = "1")
{
    return unit("tank_light", 3, "kind=\"1\" " + attributes,
                std::string("<cannons><turret texture=\"game/units/units.png\" rect=\"0,64,32,32\" "
                            "bullet_name=\"shell\" attack_radius=\"400\" rotation_speed=\"100000\" attack_speed=\"") +
                    attackSpeed + "\"/></cannons>");
}

// The turrets' bullet type of these tests.
const char* const kShellFile = "<bullets><shell power=\"10\" range=\"0\" speed=\"100\"/></bullets>";

class TurretsAndCarriers : public UnitsLevel {
protected:
    // A tower of full health 100 standing at that point.
    std::unique_ptr<cTowerBase> tower(const Engine::cVector2& at)
    {
        m_node.m_health = {100, 100, 100};
        auto t = std::make_unique<cTowerBase>(nullptr, 0, &m_node);
        t->setPosition(at);
        return t;
    }

    // The towers made by tower() keep a pointer to this one node. It outlives them in the level,
    // because TearDown() resets the game before the fixture's members are destroyed.
    cNode m_node;
};

TEST_F(TurretsAndCarriers, ADestroyedCarrierReleasesTroopsAtZeroTwoAndFourSecondsAndGoesAfterTheThird)
{
    cEnemyManager& manager = start(unitsFile(kSoldier + carrier("soldier")));
    cEnemyBase* base = manager.spawn(5, 0xFFFFFFFFu, 0, 40);
    ASSERT_NE(base, nullptr);
    // The name "soldier" has been resolved to that unit's internal id, 0.
    EXPECT_EQ(base->getTroopCarrier()->getContainType(), 0);
    base->explode(100, 0, 0);
    std::vector<float> releases;
    float removedAt = -1;
    const float dt = 0.05f;
    size_t troops = 0;
    for (float t = dt; t < 6 && removedAt < 0; t += dt) {
        manager.update(dt);
        // The particles are ticked by hand, since the carrier leaves the list only when its
        // explosion is over.
        cApp::m_particles->update(dt);
        // Released soldiers neither die nor walk off here, so a growing count means that a troop
        // came out in this very frame.
        if (countOf(0) > troops) {
            releases.push_back(t);
            troops = countOf(0);
        }
        if (!listed(base))
            removedAt = t;
    }
    ASSERT_EQ(releases.size(), 3u);
    EXPECT_NEAR(releases[0], dt, 1e-4f) << "the first on the first update after the death";
    // The timer restarts at delta_time on the frame it runs out: each
    // release may come up to a frame late.
    EXPECT_NEAR(releases[1], 2 + dt, dt + 1e-4f);
    // The lateness of two restarts adds up, hence twice the tolerance of the second release.
    EXPECT_NEAR(releases[2], 4 + dt, 2 * dt + 1e-4f);
    // Gone once its third troop is out and its explosion has played out.
    ASSERT_GE(removedAt, 0) << "a dead carrier must leave the list";
    EXPECT_GE(removedAt, releases[2]);
    // The troops enter where the carrier died.
    for (const auto& u : manager.getUnits())
        EXPECT_FLOAT_EQ(u->getPathPos(), 40);
}

TEST_F(TurretsAndCarriers, TheLevelsDestroyAllMakesTheReleasedTroopsExplodeAtOnce)
{
    cEnemyManager& manager = start(unitsFile(kSoldier + carrier("soldier")));
    cEnemyBase* base = manager.spawn(5, 0xFFFFFFFFu, 0, 0);
    // The flag has to be set before the carrier dies, because the first troop comes out on the
    // first update after that.
    base->setKillTroops(true);
    base->explode(100, 0, 0);
    // Read after the carrier's death, so that the rise of 3 expected at the end stands for its
    // three troops alone.
    const int destroyed = cApp::m_gameState->m_enemiesDestroyed;
    size_t alive = 0;
    // The condition answers false on purpose, so all 6 s are run and the releases at about 0, 2
    // and 4 s are all covered. It looks after each frame for a soldier that is still alive.
    runUntil(
        [&] {
            for (const auto& u : manager.getUnits())
                alive += u->getType() == 0 && u->isAlive() ? 1u : 0u;
            return false;
        },
        6, 0.05f);
    EXPECT_EQ(alive, 0u);
    EXPECT_EQ(cApp::m_gameState->m_enemiesDestroyed, destroyed + 3);
}

TEST_F(TurretsAndCarriers, AnUnknownContainIdIsLoggedAndTheCarrierCarriesNoTroops)
{
    cEnemyManager& manager = start(unitsFile(kSoldier + carrier("no_such_unit")));
    cEnemyBase* base = manager.spawn(5, 0xFFFFFFFFu, 0, 0);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(log.contains("(EE) Invalid 'm_contain_id' in 'enemies'.xml")) << log.text();
    EXPECT_EQ(base->getTroopCarrier()->getCount(), 0);
    base->explode(100, 0, 0);
    // Stops at whichever comes first, the carrier's removal or a released soldier; the count
    // checked next tells the two apart.
    const bool removed = runUntil([&] { return !listed(base) || countOf(0) > 0; }, 6);
    EXPECT_EQ(countOf(0), 0u);
    EXPECT_TRUE(removed) << "a carrier without troops goes once its explosion has played out";
}

TEST_F(TurretsAndCarriers, TroopCarrierFactorsAreNeutralUntilTheUnitGetsItsOwn)
{
    cEnemyManager& manager = start(unitsFile(kSoldier + carrier("soldier")));
    cEnemyBase* plain = manager.spawn(5, 0xFFFFFFFFu, 0, 0);
    plain->explode(100, 0, 0);
    manager.update(0.01f);
    ASSERT_EQ(countOf(0), 1u);
    // New units are added at the end of the list, so back() is the soldier just released.
    EXPECT_FLOAT_EQ(manager.getUnits().back()->getMaxHealth(), 10) << "zero factors would give no health";

    cEnemyBase* scaled = manager.spawn(5, 0xFFFFFFFFu, 0, 0);
    const float factors[6] = {1, 1, 1, 2, 1, 1};
    // The carrier hands its wave factors on to its troops: a soldier of 10 health comes out with
    // 10 x 2 = 20.
    scaled->applyWaveFactors(factors);
    scaled->explode(1000, 0, 0);
    manager.update(0.01f);
    // Only the second carrier adds a soldier here. The first one's next troop is due 2 s after its
    // last, and just 0.01 s has passed.
    ASSERT_EQ(countOf(0), 2u);
    EXPECT_FLOAT_EQ(manager.getUnits().back()->getMaxHealth(), 20);
}

TEST_F(TurretsAndCarriers, TheFirePeriodIsOneOverAttackSpeedTimesTheSpeedAttackFactor)
{
    struct sCase {
        const char* attackSpeed;
        float factor;
        float period;
    };
    // The period is the factor divided by the attack speed: 1.5 / 2 = 0.75 and 1 / 4 = 0.25. An
    // attack speed of 0 counts as 1, so a factor of 2 gives 2.
    const sCase cases[] = {{"2", 1.5f, 0.75f}, {"4", 1, 0.25f}, {"0", 1, 1.0f}, {"0", 2, 2.0f}};
    std::string units;
    const char* tags[] = {"t0", "t1", "t2", "t3"};
    // All four share the internal id 3, which does no harm because each unit is built below from
    // the element found by its tag.
    for (size_t i = 0; i < 4; ++i)
        units += std::string("<") + tags[i] + " internal_id=\"3\"><base rect=\"0,0,8,8\"/><cannons><c attack_speed=\"" +
                 cases[i].attackSpeed + "\"/></cannons></" + tags[i] + ">";
    makeState(unitsFile(units));
    const cXmlHolder file{Engine::cString("game/units_100.xml")};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(tags[i]);
        cEnemyBase tankUnit(childOf(childOf(file.get(), "units"), tags[i]), 3);
        ASSERT_TRUE(tankUnit.load(0xFFFFFFFFu));
        const float factors[6] = {1, cases[i].factor, 1, 1, 1, 1};
        tankUnit.applyWaveFactors(factors);
        EXPECT_FLOAT_EQ(tankUnit.getCannons().front()->getPeriod(), cases[i].period);
    }
}

TEST_F(TurretsAndCarriers, ATurretFiresEveryPeriodAtTheTowerInReach)
{
    folders.writeDocumentsFile("game/bullets.xml", kShellFile);
    cEnemyManager& manager = start(unitsFile(tank("speed=\"0\"", "2")));
    cEnemyBase* t = manager.spawn(3, 0xFFFFFFFFu, 0, 20);
    // Index 1 stretches the fire period, to 1.5 / 2 = 0.75 s, and index 2 scales the power of the
    // shots, to 2 x 10 = 20.
    const float factors[6] = {1, 1.5f, 2, 1, 1, 1};
    t->applyWaveFactors(factors);
    // 100 to the side of the tank, well inside the turret's attack radius of 400.
    const Engine::cVector2 at(t->getPosition().x + 100, t->getPosition().y);
    const cTowerBase* target = game->getTowersManager()->addTower(tower(at));
    std::vector<float> shots;
    const float dt = 0.01f;
    for (float time = 0; time < 2; time += dt) {
        const size_t before = game->getBulletsManager()->getBullets().size();
        // Only the tank is ticked, not the bullets manager, so the list grows by the tank's own
        // shots and its size can be compared before and after.
        t->update(dt);
        if (game->getBulletsManager()->getBullets().size() > before)
            shots.push_back(time);
    }
    ASSERT_GE(shots.size(), 2u);
    // Each shot is noted only to the frame it falls in, so the gap may be off by up to two frames.
    EXPECT_NEAR(shots[1] - shots[0], 0.75f, 2 * dt);
    const cBulletBase& shot = *game->getBulletsManager()->getBullets().front();
    EXPECT_EQ(shot.getTypeName(), Engine::cString("shell"));
    EXPECT_TRUE(shot.hitsTowers());
    EXPECT_FLOAT_EQ(shot.getPower(), 2 * 10) << "hit_power";
    const float half = target->getRadius() * 0.5f;
    EXPECT_LE(std::fabs(shot.getAimPoint().x - at.x), half) << "aimed within half the tower's radius";
    EXPECT_LE(std::fabs(shot.getAimPoint().y - at.y), half);
}

TEST_F(TurretsAndCarriers, OnAHolidayWorldATurretTakesTheFeastBulletWhereTheListHasOne)
{
    worlds(3);
    // There is a feast3_ form of "shell" but none of "cannonball", so one turret changes its
    // bullet and the other keeps the plain name.
    folders.writeDocumentsFile("game/bullets.xml", "<bullets><shell power=\"10\" speed=\"100\"/>"
                                                   "<feast3_shell power=\"10\" speed=\"100\"/>"
                                                   "<cannonball power=\"10\" speed=\"100\"/></bullets>");
    const std::string other = unit("tank_heavy", 4, "kind=\"1\" speed=\"0\"",
                                   "<cannons><turret texture=\"game/units/units.png\" rect=\"0,64,32,32\" "
                                   "bullet_name=\"cannonball\"/></cannons>");
    cEnemyManager& manager = start(unitsFile(tank("speed=\"0\"") + other));
    cEnemyBase* light = manager.spawn(3, 0xFFFFFFFFu, 0, 0);
    cEnemyBase* heavy = manager.spawn(4, 0xFFFFFFFFu, 0, 0);
    ASSERT_TRUE(light && heavy);
    EXPECT_EQ(light->getCannons().front()->getBulletName(), Engine::cString("feast3_shell"));
    EXPECT_EQ(heavy->getCannons().front()->getBulletName(), Engine::cString("cannonball"))
        << "no holiday type in the list: the plain name";
}

TEST_F(TurretsAndCarriers, ADisabledTurretTurnsWithTheUnitButNeverFires)
{
    folders.writeDocumentsFile("game/bullets.xml", kShellFile);
    // With shoot_period 2 the first unit spawned has a working turret and the second a disabled
    // one, so the order of the two spawns matters.
    cEnemyManager& manager = start(unitsFile(tank("speed=\"20\" shoot_period=\"2\"")));
    cEnemyBase* first = manager.spawn(3, 0xFFFFFFFFu, 0, 0);
    cEnemyBase* second = manager.spawn(3, 0xFFFFFFFFu, 0, 200);
    cCannon& working = *first->getCannons().front();
    cCannon& idle = *second->getCannons().front();
    ASSERT_TRUE(working.isEnabled());
    ASSERT_FALSE(idle.isEnabled());
    Engine::cVector2 towerAt = second->getPosition();
    // The tower stands nearest the second tank, within reach of its turret, so a missing target
    // there comes from the turret being disabled and not from the distance.
    towerAt.y += 150;
    game->getTowersManager()->addTower(tower(towerAt));
    for (int frame = 0; frame < 60; ++frame)
        manager.update(1.0f / 30);
    EXPECT_EQ(idle.getTarget(), nullptr);
    // A disabled turret does not aim; it keeps to the heading of its unit as that follows the
    // path.
    EXPECT_NEAR(idle.getAngle(), second->getHeading(), 0.02f);
    EXPECT_NE(working.getTarget(), nullptr);
    ASSERT_FALSE(game->getBulletsManager()->getBullets().empty());
    for (const auto& shot : game->getBulletsManager()->getBullets()) {
        const float dx = shot->getPosition().x - idle.getWorldPosition().x;
        const float dy = shot->getPosition().y - idle.getWorldPosition().y;
        // Squared distance, so 100 means that no shot may lie within 10 units of the disabled
        // turret.
        EXPECT_GT(dx * dx + dy * dy, 100.0f) << "a shot from the disabled turret";
    }
}

TEST_F(TurretsAndCarriers, AWaitingTurretHoldsItsUnitAndATargetWithoutHealthReleasesIt)
{
    folders.writeDocumentsFile("game/bullets.xml", kShellFile);
    cEnemyManager& manager = start(unitsFile(tank("speed=\"10\" time_stop_before_shoot=\"5\"")));
    cEnemyBase* t = manager.spawn(3, 0xFFFFFFFFu, 0, 20);
    Engine::cVector2 at = t->getPosition();
    at.y += 50;
    cTowerBase* tower = game->getTowersManager()->addTower(this->tower(at));
    t->update(0.1f);   // turning toward the new target
    // Taken after the first update, so a step made while the turret was still finding its target
    // is not counted.
    const float start = t->getPathPos();
    // One second in all, well short of the 5 s wait, so the turret is still holding the unit.
    for (int i = 0; i < 10; ++i)
        t->update(0.1f);
    const cCannon& turret = *t->getCannons().front();
    EXPECT_FALSE(turret.isReady());
    EXPECT_FLOAT_EQ(t->getPathPos(), start) << "the unit stands while its turret waits";
    // Takes all 100 health but does not remove the tower from its manager, so the turret has to
    // notice for itself that its target has no health left.
    tower->hit(100, at);
    ASSERT_LT(tower->getHealthPercent(), 1);
    // The turret lets go in this update, and the unit is only required to have moved after the
    // next one.
    t->update(0.1f);
    EXPECT_TRUE(turret.isReady());
    t->update(0.1f);
    EXPECT_GT(t->getPathPos(), start);
    // The wait was broken off after little more than a second of its 5, so no shell was ever
    // fired.
    EXPECT_TRUE(game->getBulletsManager()->getBullets().empty());
}

} // namespace
