// Bullets in a level: the damage at the aim point with its splash, the
// target hurt wherever it went, flames, the arrival sound, the fireball row,
// unknown types, turret shells against towers and a type without speed.

#include "TowersFixture.h"

#include "system/particles/cEmitter.h"

#include "SparkParticles/ISparkParticleEmitter.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace towers_test;

// s: splash 30, power 40, speed 100; f: the same as a flame; r: a row of
// three "ball" effects 10 apart with its sound on arrival; t: a turret shell.
const char* const kTypes =
    "<bullets>"
    "<s range=\"30,30,30\" power=\"40,40,40\" speed=\"100,100,100\"/>"
    "<f range=\"30\" power=\"40\" speed=\"100\"><flame/></f>"
    "<r range=\"0\" power=\"10\" speed=\"100\"><fireball count=\"3\" delta=\"10\" name=\"ball\"/>"
    "<sound name=\"boom\" sound_at_end=\"1\"/></r>"
    "<t range=\"20\" power=\"50\" speed=\"200\"/>"
    "<still power=\"7,7,7\"/>"
    "</bullets>";

// Starts each test in a level with the bullet types of kTypes. Tests fire through bullets() and
// then step time until the bullets arrive. The node's coefficient of 2 doubles damage to soldiers,
// so a power of 40 takes 80 health; the value fireAt returns does not include that factor.
class Bullets : public TowersLevel {
protected:
    void SetUp() override
    {
        TowersLevel::SetUp();
        startTowers(kTypes);
        // Soldiers take twice the power from this node.
        node.m_hitCoefficient[0] = 2.0f;
    }

    // Frames until no bullet is left; false when some remain after seconds.
    bool flyOut(float seconds = 5.0f, float dt = 1.0f / 30)
    {
        // Particles are stepped along with the bullets because a fireball bullet stays in the list
        // until its effects have burnt out. Stepping the bullets alone could leave it there until
        // the time is up.
        for (float t = 0; t < seconds; t += dt) {
            bullets().update(dt);
            cApp::m_particles->update(dt);
            if (bullets().getBullets().empty())
                return true;
        }
        return false;
    }

    // Relies on soldiers starting with 1000 health.
    float damage(const cEnemyBase* unit) const { return 1000.0f - unit->getHealth(); }
};

TEST_F(Bullets, TheSplashFallsToNothingAtRangePlusRadius)
{
    const cVector2 aim(400, 300);
    // The target stands 200 from the aim point, well outside the splash, so whatever it loses
    // comes from the direct hit alone.
    cEnemyBase* target = soldier(cVector2(600, 300));
    // R = 30 + 10: a unit at R, one at R / 2 and one at the aim point.
    cEnemyBase* atR = soldier(cVector2(aim.x + 40, aim.y));
    cEnemyBase* half = soldier(cVector2(aim.x, aim.y - 20));
    cEnemyBase* centre = soldier(aim);
    // The flight is 200 long at speed 100, so it lasts two seconds and the single one-second
    // update below stops halfway. The result is the plain power of 40, though the target later
    // loses 80.
    EXPECT_FLOAT_EQ(bullets().fireAt(Engine::cString("s"), cVector2(200, 300), aim, &node, 0, target, cVector2(200, 300)),
                    40.0f);
    ASSERT_EQ(bullets().getBullets().size(), 1u);
    bullets().update(1.0f);
    EXPECT_FLOAT_EQ(damage(centre), 0.0f) << "nothing before arrival";
    ASSERT_TRUE(flyOut());
    EXPECT_FLOAT_EQ(damage(target), 80.0f) << "the target in full, far from the aim point";
    EXPECT_FLOAT_EQ(damage(atR), 0.0f);
    // At distance 20 of a reach of 40, half remains: 2 x 40 x 0.5 = 40. At 40 nothing remains, and
    // at 0 the full 80 is dealt.
    EXPECT_FLOAT_EQ(damage(half), 40.0f) << "half of f x power";
    EXPECT_FLOAT_EQ(damage(centre), 80.0f);
    EXPECT_FALSE(target->isBurning());
}

TEST_F(Bullets, TheTargetIsHurtInFullAfterMovingAwayAndUnitsTheNodeSparesAreNot)
{
    cEnemyBase* target = soldier(cVector2(400, 300));
    cEnemyBase* spared = soldier(cVector2(400, 300));
    bullets().fireAt(Engine::cString("s"), cVector2(200, 300), target->getPosition(), &node, 0, target,
                     cVector2(200, 300));
    // The move comes after the shot, so the bullet still flies to the old position while its
    // target is far outside the splash.
    target->setPosition(cVector2(900, 100));
    cNode only;
    only.m_hitCoefficient.fill(1.0f);
    // Index 0 is the coefficient applied to soldiers. At zero, even the unit this second bullet is
    // fired at takes nothing from it.
    only.m_hitCoefficient[0] = 0.0f;
    bullets().fireAt(Engine::cString("s"), cVector2(200, 300), cVector2(400, 300), &only, 0, spared,
                     cVector2(200, 300));
    ASSERT_TRUE(flyOut());
    EXPECT_FLOAT_EQ(damage(target), 80.0f);
    EXPECT_FLOAT_EQ(damage(spared), 80.0f) << "only the first bullet's splash: the second node spares soldiers";
}

// Many bullets arriving in one update over a crowd, stacked and spread
// across grid cells: every unit takes what the walk over the whole list gives.
TEST_F(Bullets, ManySplashesInOneUpdateHurtAsTheWalkOverEveryUnit)
{
    // A fixed seed keeps the crowd the same from run to run.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> spot(0.0f, 700.0f);
    // The first unit stands at the origin, so the grid's cells start there:
    // the aims stand 33 short of a cell's edge, with rings of units out to
    // the splash's reach (30 + a soldier's 10) across it.
    std::vector<cEnemyBase*> crowd{soldier(cVector2(0, 0))};
    std::vector<cVector2> aims;
    // The aims come out at (95, 159), (159, 223), (223, 287) and (287, 351). From x = 95 the cell
    // edge at 128 is 33 away, so the units at 35 and 39 to the right lie in the next cell yet
    // within the reach of 40.
    for (int j = 0; j < 4; ++j)
        aims.push_back(cVector2(64.0f * static_cast<float>(j + 2) - 33.0f, 64.0f * static_cast<float>(j + 3) - 33.0f));
    for (const cVector2& aim : aims)
        for (const float d : {0.0f, 20.0f, 35.0f, 39.0f})
            for (int k = 0; k < 8; ++k) {
                // The step is an eighth of a turn, giving eight units per ring; at distance 0 all
                // eight stack on the aim point.
                const float a = static_cast<float>(k) * 0.7853982f;
                crowd.push_back(soldier(cVector2(aim.x + d * std::cos(a), aim.y + d * std::sin(a))));
            }
    for (int i = 0; i < 60; ++i)
        crowd.push_back(soldier(i % 4 == 0 ? cVector2(320, 256) : cVector2(spot(random), spot(random))));
    struct sShot {
        cVector2 aim;
        cEnemyBase* target;
    };
    std::vector<sShot> shots;
    for (const cVector2& aim : aims)
        shots.push_back({aim, crowd.back()});
    for (int i = 0; i < 8; ++i)
        shots.push_back({i % 3 == 0 ? cVector2(320 + static_cast<float>(i), 256) : cVector2(spot(random), spot(random)),
                         crowd[static_cast<size_t>(i) * 7 % crowd.size()]});
    const auto fireAll = [&] {
        for (const sShot& shot : shots)
            bullets().fireAt(Engine::cString(shot.aim.y < 350 ? "s" : "f"), shot.aim, shot.aim, &node, 0,
                             shot.target, shot.aim);
    };
    fireAll();
    bullets().update(1.0f);
    ASSERT_TRUE(bullets().getBullets().empty());
    std::vector<float> indexed;
    for (cEnemyBase* unit : crowd)
        indexed.push_back(unit->getHealth());
    ASSERT_GT(std::count_if(indexed.begin(), indexed.end(), [](float h) { return h < 1000.0f; }), 30);
    // Twelve shots of at most 80 each take no more than 960 of 1000 health, so nobody dies and no
    // difference can hide behind a dead unit.
    ASSERT_TRUE(std::all_of(indexed.begin(), indexed.end(), [](float h) { return h > 0.0f; }));

    // The second pass needs the same starting health, as only the final values are compared.
    for (cEnemyBase* unit : crowd)
        unit->setHealth(1000.0f);
    fireAll();
    // Calling applyHit on each bullet directly bypasses the update and gives the reference result
    // for the same shots.
    for (const auto& bullet : bullets().getBullets())
        bullet->applyHit();
    // The hits have already been applied by hand, so the bullets are dropped without an update
    // that would deliver them again.
    bullets().clear();
    for (size_t i = 0; i < crowd.size(); ++i)
        EXPECT_FLOAT_EQ(crowd[i]->getHealth(), indexed[i]) << i;
}

TEST_F(Bullets, AFlameSetsEveryUnitItDamagesOnFire)
{
    const cVector2 aim(400, 300);
    cEnemyBase* target = soldier(cVector2(700, 300));
    cEnemyBase* near = soldier(cVector2(aim.x + 10, aim.y));
    // At 100 from the aim point this unit is beyond the reach of 40, so it takes no damage and
    // must not catch fire.
    cEnemyBase* far = soldier(cVector2(aim.x + 100, aim.y));
    bullets().fireAt(Engine::cString("f"), cVector2(200, 300), aim, &node, 0, target, cVector2(200, 300));
    ASSERT_EQ(bullets().getBullets().front()->isFlame(), 1);
    ASSERT_TRUE(flyOut());
    EXPECT_TRUE(target->isBurning());
    EXPECT_TRUE(near->isBurning());
    EXPECT_FALSE(far->isBurning());
    EXPECT_FLOAT_EQ(damage(far), 0.0f);
}

TEST_F(Bullets, AFireballRowFliesAcrossItsLineAndSoundsOnceOnArrival)
{
    cEnemyBase* target = soldier(cVector2(400, 300));
    bullets().fireAt(Engine::cString("r"), cVector2(200, 300), cVector2(400, 300), &node, 0, target,
                     cVector2(200, 300));
    // The bullet list owns the object, so this pointer may be used only while the bullet is still
    // in the list.
    auto* ball = dynamic_cast<cBulletFireball*>(bullets().getBullets().front().get());
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->getCount(), 3u);
    EXPECT_EQ(ball->getEmitters().size(), 3u);
    EXPECT_EQ(instances("boom"), 0u) << "not at the shot";
    // Three effects 10 apart are centred on the bullet's path. The flight runs along x, so the row
    // spreads along y, at 290, 300 and 310.
    const float offsets[] = {-10, 0, 10};
    for (unsigned i = 0; i < 3; ++i) {
        const cVector2 p = ball->getEffectPoint(i);
        EXPECT_FLOAT_EQ(p.x, 200.0f) << i;
        EXPECT_FLOAT_EQ(p.y, 300.0f + offsets[i]) << i;
    }
    bullets().update(0.5f);
    // Half a second at speed 100 moves the row from 200 to 250.
    EXPECT_FLOAT_EQ(ball->getEffectPoint(0).x, 250.0f) << "the row moves with the bullet";
    EXPECT_FLOAT_EQ(ball->getEffectPoint(2).y, 310.0f);
    int frames = 0;
    bool arrived = false;
    // The limit of 600 frames, 20 seconds, keeps a bullet that never leaves from hanging the test.
    while (!arrived && frames < 600) {
        bullets().update(1.0f / 30);
        cApp::m_particles->update(1.0f / 30);
        ++frames;
        arrived = bullets().getBullets().empty();
        // Checking arrival first keeps the pointer from being used after the bullet is gone.
        // Between reaching the aim point and leaving the list, the damage of 2 x 10 must already
        // be dealt and must not repeat each frame.
        if (!arrived && ball->getRemaining() <= 0.0f) {
            EXPECT_FLOAT_EQ(damage(target), 20.0f) << "hit on arrival, kept while its effects burn out";
        }
    }
    EXPECT_TRUE(arrived);
    EXPECT_FLOAT_EQ(damage(target), 20.0f) << "once";
    EXPECT_EQ(instances("boom"), 1u);
}

// The bullets above with "ball" as the pack's rocket trail, which emits
// for as long as it runs.
class EndlessFireball : public Bullets {
protected:
    // Calls the level's SetUp and not that of Bullets, which would start the towers without this
    // particle set. The soldier coefficient therefore has to be set again here.
    void SetUp() override
    {
        TowersLevel::SetUp();
        startTowers(kTypes, lookFile(), nullptr,
                    "<particles max_particles=\"2048\">"
                    "<particle name=\"ball\" filename=\"particles/fireball.spark\"/></particles>");
        node.m_hitCoefficient[0] = 2.0f;
    }
};

TEST_F(EndlessFireball, StopsSheddingAtItsAimPointAndGoes)
{
    cEnemyBase* target = soldier(cVector2(400, 300));
    bullets().fireAt(Engine::cString("r"), cVector2(200, 300), cVector2(400, 300), &node, 0, target,
                     cVector2(200, 300));
    auto* ball = dynamic_cast<cBulletFireball*>(bullets().getBullets().front().get());
    ASSERT_NE(ball, nullptr);
    ASSERT_EQ(ball->getEmitters().size(), 3u);
    const cEmitter* first = ball->getEmitters().front().get();
    ASSERT_NE(first->getEffect(), nullptr);
    // Two seconds of flight: the row sheds all the way.
    for (int i = 0; i < 59; ++i) {
        // 59 frames come to about 1.97 of the 2 seconds of flight, so the row is still just short
        // of its aim point when it is checked.
        bullets().update(1.0f / 30);
        cApp::m_particles->update(1.0f / 30);
    }
    ASSERT_GT(ball->getRemaining(), 0.0f);
    EXPECT_TRUE(first->getEffect()->HasParticles());
    // The effect does not end by itself, so the list can only empty if arrival stops the emission
    // and lets the remaining particles die.
    EXPECT_TRUE(flyOut(3.0f)) << "the embers die out once the row has arrived";
    EXPECT_EQ(emitters("ball"), 0);
    EXPECT_FLOAT_EQ(damage(target), 20.0f);
}

TEST_F(Bullets, AnUnknownTypeFiresNothing)
{
    cEnemyBase* target = soldier(cVector2(400, 300));
    for (const char* name : {"nothing", ""}) {
        EXPECT_FLOAT_EQ(bullets().fireAt(Engine::cString(name), cVector2(0, 0), cVector2(1, 1), &node, 0, target,
                                         cVector2(0, 0)),
                        0.0f);
        // Both ways of firing must return 0 and leave the list empty for an unknown name.
        EXPECT_FLOAT_EQ(bullets().fire(Engine::cString(name), cVector2(0, 0), cVector2(1, 1), 1.0f), 0.0f);
        EXPECT_FALSE(bullets().hasBullet(Engine::cString(name)));
    }
    EXPECT_TRUE(bullets().getBullets().empty());
    EXPECT_TRUE(bullets().hasBullet(Engine::cString("s")));
}

TEST_F(Bullets, ATypeWithoutSpeedArrivesAtOnce)
{
    cEnemyBase* target = soldier(cVector2(400, 300));
    // The aim point is 500 away, yet a single frame must be enough, since with no speed there is
    // no flight time to count down. The damage is 2 x 7 = 14.
    bullets().fireAt(Engine::cString("still"), cVector2(0, 0), target->getPosition(), &node, 2, target,
                     cVector2(0, 0));
    bullets().update(1.0f / 30);
    EXPECT_TRUE(bullets().getBullets().empty()) << "not left in the list for ever";
    EXPECT_FLOAT_EQ(damage(target), 14.0f);
}

TEST_F(Bullets, ATanksShellHurtsTheTowersNearItsAimPoint)
{
    const cVector2 aim(400, 300);
    // Tower radius 15 ("one"): R = 20 + 15.
    cTowerBase* hit = game->getTowersManager()->addTower(tower("one", aim));
    // Half of the reach of 35 is 17.5, so this tower loses 37.5, half of the 75 taken at the aim
    // point.
    cTowerBase* half = game->getTowersManager()->addTower(tower("one", cVector2(aim.x, aim.y + 17.5f)));
    cTowerBase* clear = game->getTowersManager()->addTower(tower("one", cVector2(aim.x + 35, aim.y)));
    cTowerBase* far = game->getTowersManager()->addTower(tower("one", cVector2(aim.x + 300, aim.y)));
    // This shot takes a hit power in place of a node and target: 50 x 1.5 = 75, returned in full
    // and dealt to whatever towers the splash reaches.
    EXPECT_FLOAT_EQ(bullets().fire(Engine::cString("t"), cVector2(100, 300), aim, 1.5f), 75.0f) << "hit power 1.5";
    ASSERT_TRUE(flyOut());
    EXPECT_FLOAT_EQ(hit->getHealth(), 100.0f - 75.0f);
    EXPECT_FLOAT_EQ(half->getHealth(), 100.0f - 37.5f);
    EXPECT_FLOAT_EQ(clear->getHealth(), 100.0f);
    EXPECT_FLOAT_EQ(far->getHealth(), 100.0f);
    // The effect depends on being within reach, not on losing health: the towers at 0, 17.5 and 35
    // each show one, while the tower at 300 shows none.
    EXPECT_EQ(emitters("hit_tower"), 3) << "the tower at R takes a hit of 0";
}

} // namespace
