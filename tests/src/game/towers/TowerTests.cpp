// Towers in a level: experience, targets, hits and repairs, prices, the
// barrels, level changes, the resume block, copying into a branch tower,
// pausing and the look file's optional parts.

#include "TowersFixture.h"

#include "game/dialogs/cGetMoneyLives.h"
#include "game/towers/cTowersHierarchy.h"
#include "system/effects/cBurn.h"
#include "system/effects/cDampedSinEffect.h"

#include "state/cResumeGame.h"
#include "iFile.h"
#include "support/BufferFile.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

using namespace towers_test;

// Drives single towers by hand and compares what they report with numbers worked out from the
// fixture's tables. The level tests call startTowers first, because tower() needs the look
// document it loads; soldier() then supplies targets and run() steps the tower together with its
// bullets and particles. Towers keep reading the shared node after they are built, so changing its
// prices mid-test reaches a living tower. Pause, speed-up and the tower hierarchy are set through
// cApp and act beyond the one tower. Two static calculations, the old-file position scale and the
// experience bar's share, are tested without any level.
class Tower : public TowersLevel {};

TEST_F(Tower, ExperienceStopsAtTheLevelsNeedWhetherOrNotAnUpgradeIsOpen)
{
    startTowers();
    // Shop level 3 lets the full tower become ready to upgrade and -1 does not; the cap on
    // experience has to hold either way.
    for (int shopLevel : {3, -1}) {
        SCOPED_TRACE(shopLevel);
        node.setShopLevel(shopLevel);
        cEnemyBase* unit = soldier(cVector2(300, 300));
        auto t = tower("one", cVector2(350, 300));
        // 60 frames of 1/30 s are 2 seconds, which at attack speed 10 gives the 20 shots; at power
        // 4 the third one would already bring 12, so the cap of 10 is really reached.
        run(*t, 60);
        EXPECT_FLOAT_EQ(t->getExperience(), 10.0f) << "20 shots of 4 against a need of 10";
        EXPECT_FLOAT_EQ(t->getProperties().m_experience, 10.0f);
        // Less than 960 health left means more than 40 damage, so the gun fired on well after its
        // experience had stopped.
        EXPECT_LT(unit->getHealth(), 1000.0f - 4 * 10) << "the gun went on firing";
        EXPECT_EQ(t->isReadyToUpgrade(), shopLevel == 3);
        // The next pass must find only its own soldier, not the wounded one of this pass.
        enemies().clear();
    }
}

TEST_F(Tower, TwoGunsOfOneTowerNeverShareATarget)
{
    startTowers();
    auto t = tower("two", cVector2(350, 300));
    cEnemyBase* first = soldier(cVector2(300, 300));
    t->update(0.01f, true);
    ASSERT_EQ(t->getGuns().size(), 2u);
    // The soldier stands 50 units away, well inside the attack radius of 200, so the first gun
    // takes it and the second must stay idle instead of doubling up.
    EXPECT_EQ(t->getGuns()[0]->getTarget(), first);
    EXPECT_EQ(t->getGuns()[1]->getTarget(), nullptr) << "one unit in range";
    cEnemyBase* second = soldier(cVector2(330, 300));
    t->update(0.01f, true);
    EXPECT_EQ(t->getTargets().size(), 2u);
    EXPECT_NE(t->getGuns()[0]->getTarget(), t->getGuns()[1]->getTarget());
    // Which gun holds which soldier is left open; the rule is only that the two differ and that
    // the second gun did find one.
    EXPECT_TRUE(t->getGuns()[1]->getTarget() == first || t->getGuns()[1]->getTarget() == second);
    // The second argument is the permission to fire: with false, a target already held is dropped
    // in the same update.
    t->update(0.01f, false);
    EXPECT_EQ(t->getGuns()[0]->getTarget(), nullptr) << "a paused level holds fire";
}

TEST_F(Tower, AutoRepairTurnsEveryHitIntoTheRepairEffect)
{
    startTowers();
    auto t = tower("one", cVector2(350, 300));
    t->hit(30, t->getPosition());
    EXPECT_FLOAT_EQ(t->getHealth(), 70.0f);
    EXPECT_EQ(emitters("hit_tower"), 1);
    t->setAutoRepair(true);
    EXPECT_FLOAT_EQ(t->getHealth(), 100.0f) << "switching it on heals a damaged tower";
    // Counted after the switch-on, which has its own repair effect, so the difference below
    // belongs to the three hits alone.
    const int before = emitters("autorepair_tower");
    // Three hits of 50 come to more than the full health of 100; without auto repair the tower
    // would not survive them.
    for (int i = 0; i < 3; ++i)
        t->hit(50, t->getPosition());
    EXPECT_FLOAT_EQ(t->getHealth(), 100.0f);
    EXPECT_EQ(emitters("autorepair_tower"), before + 3);
    // Still the one emitter from the hit taken before auto repair was on: the repair effect
    // replaces the hit effect, it is not added to it.
    EXPECT_EQ(emitters("hit_tower"), 1);
    EXPECT_EQ(instances("ras_autorepear"), 4u) << "switching on and three hits";
    EXPECT_EQ(instances("autorepair_tower"), 4u);

    t->setAutoRepair(false);
    t->m_active = false;
    t->hit(50, t->getPosition());
    EXPECT_FLOAT_EQ(t->getHealth(), 100.0f) << "an unpaid tower takes no hits";
    t->m_active = true;
    t->hit(150, t->getPosition());
    // The hit of 150 exceeds the full health of 100, and update reports the destruction by
    // returning true, so a caller has to look at its result.
    EXPECT_TRUE(t->update(0.01f, true)) << "destroyed";
    EXPECT_EQ(emitters("explode_tower"), 1);
}

TEST_F(Tower, SellRepairAndHealthShareOneMoneyTable)
{
    startTowers();
    node.m_sellValue = {40, 80, 120};
    node.m_repairPrice = {30, 60, 90};
    auto t = tower("one", cVector2(350, 300));
    EXPECT_EQ(t->getRepairCost(), 0);
    EXPECT_EQ(t->getSellPrice(), 40);
    // At half health both level 0 prices are halved: the sale brings 40 * 50% = 20, and the repair
    // costs 30 * 50% = 15.
    t->hit(50, t->getPosition());
    EXPECT_EQ(t->getHealthPercent(), 50);
    EXPECT_EQ(t->getSellPrice(), 20);
    EXPECT_EQ(t->getRepairCost(), 15);
    // The money buys its share of the missing health: 50 * 6 / 15 = 20 points, from 50 up to 70.
    t->repair(6, true);
    EXPECT_FLOAT_EQ(t->getHealth(), 70.0f) << "6 of 15 restores that share of the damage";
    t->repair(1000, true);
    EXPECT_FLOAT_EQ(t->getHealth(), 100.0f) << "at most the full repair price, never above full";

    // Sound forms: a node without health and a node without repair price.
    cNode empty;
    // Health is left unset here, so the percentage has no full value to divide by; it has to come
    // out as 0, and the sell price follows it to 0 although the table says 40.
    empty.m_towerName = "one";
    empty.m_sellValue = {40, 40, 40};
    auto hollow = tower("one", cVector2(350, 300), &empty);
    EXPECT_EQ(hollow->getHealthPercent(), 0);
    EXPECT_EQ(hollow->getSellPrice(), 0);
    EXPECT_EQ(hollow->getRepairCost(), 0);
    // The tower built earlier sees this change, since it reads prices from the node when asked.
    // With a repair cost of 0, the share 5 / 0 must not reach the health.
    node.m_repairPrice = {0, 0, 0};
    t->hit(40, t->getPosition());
    t->repair(5, true);
    EXPECT_FLOAT_EQ(t->getHealth(), 100.0f) << "a free repair restores full health";
    EXPECT_TRUE(std::isfinite(t->getHealth()));
}

TEST_F(Tower, AnUnreadyUpgradeCostsAtLeastOneStar)
{
    startTowers();
    // Money per star of the exchange; the level's own sets it to its "btn_money_0" rate.
    cGetMoneyLives::setMoneyPerStar(10.0f);
    node.m_repairPrice = {20, 20, 20};
    struct sCase {
        std::array<int32_t, 3> prices;
        bool ready;
        bool askStars;
        int expected;
        bool inStars;
    };
    // The tower is at level 0, so the second price applies. Not ready, it is charged in stars at
    // 10 money each, without the repair: 25 gives 2.5 and so 3, 20 gives exactly 2, and 0 is
    // raised to 1. Ready, the repair of 20 * 50% = 10 is added: 25 + 10 = 35 money, or 3.5 and so
    // 4 stars.
    const sCase cases[] = {
        {{0, 0, 0}, false, false, 1, true},
        {{10, 25, 30}, false, false, 3, true},
        {{10, 20, 30}, false, false, 2, true},
        {{10, 25, 30}, true, false, 25 + 10, false},
        {{10, 25, 30}, true, true, 4, true},
    };
    for (const sCase& c : cases) {
        node.m_price = c.prices;
        auto t = tower("one", cVector2(350, 300));
        t->hit(50, t->getPosition());
        if (c.ready)
            t->makeReady();
        // Passed in as the wish and read back as the answer: a tower that is not ready turns it to
        // true even when money was asked for.
        bool inStars = c.askStars;
        EXPECT_EQ(t->getUpgradePrice(-1, inStars), c.expected) << c.prices[1] << " " << c.ready;
        EXPECT_EQ(inStars, c.inStars);
    }
}

TEST_F(Tower, AGunWithAFireEffectAlternatesItsBarrels)
{
    startTowers();
    for (const char* name : {"one", "plain"}) {
        SCOPED_TRACE(name);
        auto t = tower(name, cVector2(350, 300));
        soldier(cVector2(300, 300));
        const cGun& gun = *t->getGuns().front();
        std::vector<float> ys;
        size_t shots = 0;
        // Three shots need only about 0.3 s at 10 a second; the limit of 40 frames ends the loop
        // if the gun never fires.
        for (int frame = 0; frame < 40 && ys.size() < 3; ++frame) {
            const float cooldown = gun.getCooldown();
            t->update(1.0f / 30, true);
            // The cooldown falls between shots, so a rise across one update marks a shot.
            if (gun.getCooldown() > cooldown) {
                ++shots;
                // Read after the shot, when the barrels have already changed over: a gun placed at
                // y = 3 therefore starts the list with -3. Without a fire effect the offset stays
                // at 3.
                ys.push_back(gun.getMuzzleOffset().y);
            }
        }
        ASSERT_EQ(ys.size(), 3u);
        if (std::string(name) == "one")
            EXPECT_EQ(ys, (std::vector<float>{-3, 3, -3}));
        else
            EXPECT_EQ(ys, (std::vector<float>{3, 3, 3}));
        enemies().clear();
    }
}

TEST_F(Tower, ALevelChangeHealsAndAnnouncesOnce)
{
    startTowers();
    auto t = tower("one", cVector2(350, 300));
    EXPECT_EQ(instances("ready_to_upgrade"), 0u);
    // Three updates but one sound: the announcement belongs to the level change and is not
    // repeated every frame.
    run(*t, 3);
    EXPECT_EQ(instances("ready_to_upgrade"), 1u) << "the first update after the level was set";
    t->hit(60, t->getPosition());
    // From 40 health the tower goes to 150, the full health of the new level, not to 40 plus the
    // difference between the levels.
    t->setLevel(1);
    EXPECT_FLOAT_EQ(t->getHealth(), 150.0f);
    EXPECT_EQ(t->getProperties().m_level, 1);
    run(*t, 3);
    EXPECT_EQ(instances("ready_to_upgrade"), 2u);
    // The node's tables have three entries, so 9 is held at the last index, 2.
    t->setLevel(9);
    EXPECT_EQ(t->getLevel(), 2);
}

TEST_F(Tower, APausedGunKeepsItsCooldown)
{
    startTowers();
    auto t = tower("one", cVector2(350, 300));
    soldier(cVector2(300, 300));
    t->update(0.01f, true);
    const cGun& gun = *t->getGuns().front();
    ASSERT_FLOAT_EQ(gun.getCooldown(), 0.1f) << "fired at once";
    // The pause comes from the game state while update is still allowed to fire, so it is the flag
    // alone that stops the clock.
    cApp::m_gameState->m_paused = true;
    // Half a second in all, five times the cooldown; if paused time counted, the gun would have
    // fired again.
    for (int i = 0; i < 10; ++i)
        t->update(0.05f, true);
    EXPECT_FLOAT_EQ(gun.getCooldown(), 0.1f);
    cApp::m_gameState->m_paused = false;
    t->update(0.05f, true);
    EXPECT_NEAR(gun.getCooldown(), 0.05f, 1e-6f);
}

TEST_F(Tower, TheBlockRoundTripsAndClampsItsLevel)
{
    startTowers();
    struct sCase {
        int32_t level;
        int expected;
    };
    // The level inside the range comes back unchanged, 7 is cut to the last level 2 and -5 is
    // raised to 0.
    for (const sCase& c : {sCase{1, 1}, sCase{7, 2}, sCase{-5, 0}}) {
        SCOPED_TRACE(c.level);
        auto t = tower("one", cVector2(123.5f, 45.25f));
        t->setLevel(1);
        t->hit(20, t->getPosition());
        {
            std::unique_ptr<Engine::iFile> file(files->create("tower.bin", true));
            t->save(file.get());
            const int32_t level = c.level;
            // The level is the first field of the block, so writing four bytes at the start
            // replaces it and leaves the rest as saved.
            file->seek(0, 0);
            file->write(&level, sizeof level);
        }
        std::unique_ptr<Engine::iFile> file(files->open("tower.bin"));
        ASSERT_EQ(file->getSize(), cTowerBase::kBlockSize);
        auto back = tower("one", cVector2(0, 0));
        back->load(file.get());
        EXPECT_EQ(back->getLevel(), c.expected);
        // The saved 150 - 20 = 130 is expected back whatever the level became, even at level 0
        // with its full health of 100.
        EXPECT_FLOAT_EQ(back->getHealth(), 130.0f);
        EXPECT_FLOAT_EQ(back->getPosition().x, 123.5f);
        EXPECT_FLOAT_EQ(back->getPosition().y, 45.25f);
        EXPECT_FLOAT_EQ(back->getRadius(), 15.0f);
        EXPECT_FLOAT_EQ(back->getFullHealth(), node.getHealth(c.expected)) << "level reads stay in the table";
    }
    {
        // Three bytes are fewer than a block holds: load has to warn and leave the tower where it
        // was built.
        std::unique_ptr<Engine::iFile> file(files->create("short.bin", true));
        file->write("abc", 3);
    }
    std::unique_ptr<Engine::iFile> file(files->open("short.bin"));
    auto kept = tower("one", cVector2(5, 6));
    LogCapture capture;
    kept->load(file.get());
    EXPECT_FLOAT_EQ(kept->getPosition().x, 5.0f);
    EXPECT_TRUE(capture.contains("(WW) Tower block"));
}

// Numbers of a block from elsewhere: each is checked, one line says so, and
// every price and percent read from the tower afterwards is defined.
TEST_F(Tower, TheBlockChecksEveryNumberItReads)
{
    startTowers();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The offsets used below are byte positions in the saved block: x at 6, y at 10, health at 14,
    // experience at 18 and radius at 22. A change to the order or size of the saved fields moves
    // them.
    struct sCase {
        const char* name;
        size_t offset;   // of the float in the block
        float value;
        float health, experience, x, radius;
    };
    // The saved tower: level 1, health 130 of 150, experience 0, at (123.5, 45.25), radius 15.
    const sCase cases[] = {
        {"health NaN is full health", 14, nan, 150.0f, 0.0f, 123.5f, 15.0f},
        {"health -1e30 is 0", 14, -1e30f, 0.0f, 0.0f, 123.5f, 15.0f},
        {"health of infinity is full", 14, std::numeric_limits<float>::infinity(), 150.0f, 0.0f, 123.5f, 15.0f},
        {"experience NaN is 0", 18, nan, 130.0f, 0.0f, 123.5f, 15.0f},
        {"negative experience is 0", 18, -4.0f, 130.0f, 0.0f, 123.5f, 15.0f},
        {"a position of infinity keeps the tower where it is", 6, inf, 130.0f, 0.0f, 7.0f, 15.0f},
        {"a NaN position keeps the tower where it is", 10, nan, 130.0f, 0.0f, 7.0f, 15.0f},
        {"a NaN radius keeps the look's radius", 22, nan, 130.0f, 0.0f, 123.5f, 15.0f},
        {"a negative radius keeps the look's radius", 22, -3.0f, 130.0f, 0.0f, 123.5f, 15.0f},
    };
    for (const sCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = tower("one", cVector2(123.5f, 45.25f));
        t->setLevel(1);
        t->hit(20, t->getPosition());
        BufferFile file;
        t->save(&file);
        ASSERT_EQ(file.bytes.size(), cTowerBase::kBlockSize);
        // Copied bytewise because offsets such as 6 and 14 are not aligned for a float.
        std::memcpy(file.bytes.data() + c.offset, &c.value, sizeof c.value);
        file.seek(0, 0);
        // Built away from the saved place, so a refused position shows as x = 7. That holds for a
        // bad y too: the saved x is then dropped with it, never mixed with the old y.
        auto back = tower("one", cVector2(7, 8));
        // Opened just before the load, so the count of one covers that call and not the building
        // or saving above.
        LogCapture capture;
        back->load(&file);
        EXPECT_EQ(capture.count("(WW) Tower block"), 1) << capture.text();
        EXPECT_FLOAT_EQ(back->getHealth(), c.health);
        EXPECT_FLOAT_EQ(back->getExperience(), c.experience);
        EXPECT_FLOAT_EQ(back->getPosition().x, c.x);
        EXPECT_FLOAT_EQ(back->getRadius(), c.radius);
        // NaN or a huge float has no defined conversion to int, so these reads would go wrong if a
        // bad number had got through.
        const int percent = back->getHealthPercent();
        EXPECT_GE(percent, 0);
        EXPECT_LE(percent, 100);
        EXPECT_GE(back->getSellPrice(), 0);
        EXPECT_GE(back->getRepairCost(), 0);
    }
}

TEST(TowerBlock, OldFilesOnRetinaIPadsWithTheStandardScaleAreHalved)
{
    struct sCase {
        uint32_t version;
        bool iPad, retina, nonStandard;
        float scale;
    };
    // The first two rows meet every condition, at the last version concerned and at an earlier
    // one. Each later row changes one condition of the first, and that alone brings the scale back
    // to 1.
    const sCase cases[] = {
        {10700, true, true, false, 0.5f}, {10600, true, true, false, 0.5f}, {10701, true, true, false, 1.0f},
        {10700, false, true, false, 1.0f}, {10700, true, false, false, 1.0f}, {10700, true, true, true, 1.0f},
    };
    for (const sCase& c : cases)
        EXPECT_FLOAT_EQ(cTowerBase::legacyPositionScale(c.version, c.iPad, c.retina, c.nonStandard), c.scale)
            << c.version << c.iPad << c.retina << c.nonStandard;
}

TEST_F(Tower, ABranchTowerTakesOverTheOldOne)
{
    startTowers();
    auto old = tower("one", cVector2(350, 300));
    // Straight above the tower, 100 units up with y growing downwards, which makes the gun's angle
    // -pi/2.
    soldier(cVector2(350, 200));
    run(*old, 10);
    old->setLevel(2);
    old->getProperties().setBranch(0, 1);
    cNode branch;
    branch.m_towerName = "two";
    branch.m_health = {300, 300, 300};
    auto fresh = tower("two", cVector2(0, 0), &branch);
    fresh->copyFrom(*old);
    EXPECT_FLOAT_EQ(fresh->getPosition().x, 350.0f);
    EXPECT_FLOAT_EQ(fresh->getExperience(), old->getExperience());
    EXPECT_EQ(fresh->getProperties().m_path, old->getProperties().m_path);
    // The new tower has two guns and the old one had one, so both take the angle of the old front
    // gun.
    for (const auto& gun : fresh->getGuns())
        EXPECT_FLOAT_EQ(gun->getAngle(), old->getGuns().front()->getAngle());
    EXPECT_NEAR(old->getGuns().front()->getAngle(), -1.5707964f, 0.09f) << "it had turned to the unit above";
}

TEST_F(Tower, ALookWithoutBurnLeavesTheEffectOut)
{
    // A look without a burn element yields a null burn. The calls below go through hits, repairs,
    // level change, auto repair, resurrection, update and drawing, and each has to cope with that.
    startTowers(kBullets, lookFile(false));
    auto t = tower("one", cVector2(350, 300));
    EXPECT_EQ(t->getBurn(), nullptr);
    t->hit(70, t->getPosition());
    t->repair(5, true);
    t->setLevel(1);
    t->setAutoRepair(true);
    t->resurrect();
    run(*t, 2);
    t->drawLayer(5, 1.0f);
    EXPECT_FLOAT_EQ(t->getHealth(), 150.0f);
}

TEST_F(Tower, ABadlyDamagedTowerBurns)
{
    startTowers();
    auto burning = tower("one", cVector2(350, 300));
    ASSERT_NE(burning->getBurn(), nullptr);
    // 30 of 100 health is a share of 0.3, below the look's threshold of 0.5; the fire starts with
    // the hit itself, before any update.
    burning->hit(70, burning->getPosition());
    EXPECT_TRUE(burning->getBurn()->isActive()) << "below half health";
}

TEST_F(Tower, RebuildingTheNodeWalksOnlyBranchesThatExistAndABranchTowerMovesDown)
{
    folders.writeDocumentsFile("game/towers_hierarchy.xml",
                               "<h><towers><n tower_name=\"r\"><n tower_name=\"a\"><n tower_name=\"aa\"/></n>"
                               "<n tower_name=\"b\"/></n></towers></h>");
    // The nesting matches the hierarchy above: one root with two branches, the first of which has
    // one more below it.
    folders.writeDocumentsFile("game/towers_improvement.xml", "<i><m><m><m/></m><m/></m></i>");
    startTowers();
    cTowersHierarchy tree(false);
    cApp::m_towersHierarchy = &tree;
    struct sCase {
        const char* path;
        int32_t treeLevel;
        const char* expected;
    };
    // Each path character picks a branch by its number, and a step to a branch that does not exist
    // stays put: "2" remains at r, "10" reaches b and stops there, "0000" stops at aa. The "/",
    // the character just before "0", leads to the first branch like "0", so "/0" goes by a to aa.
    const sCase cases[] = {
        {"", 0, "r"}, {"0", 1, "a"}, {"00", 2, "aa"}, {"1", 1, "b"}, {"/0", 2, "aa"},
        {"2", 1, "r"}, {"10", 2, "b"}, {"0000", 4, "aa"},
    };
    for (const sCase& c : cases) {
        auto t = tower("one", cVector2(0, 0));
        // Level 5 is past the last level, so the rebuilt tower must show 2.
        cHeroTowerProperties p(0, 0, c.treeLevel, 5);
        p.m_path = c.path;
        t->applyProperties(p);
        t->rebuildNode();
        ASSERT_NE(t->getNode(), nullptr) << c.path;
        EXPECT_EQ(t->getNode()->getTowerName(), Engine::cString(c.expected)) << c.path;
        EXPECT_EQ(t->getLevel(), 2) << "the properties' level, clamped";
    }
    // The global points at a local object and must not outlive it; the towers below get their
    // nodes directly.
    cApp::m_towersHierarchy = nullptr;

    // Copied into a tower of branch "a", a root tower's record moves one
    // tree level down and starts that level at 0.
    auto old = tower("one", cVector2(10, 20), tree.getNode(0));
    old->setLevel(2);
    old->makeReady();
    auto branchTower = tower("one", cVector2(0, 0), tree.getNode(0)->getChild(0));
    branchTower->copyFrom(*old);
    EXPECT_EQ(branchTower->getProperties().m_treeLevel, 1);
    EXPECT_EQ(branchTower->getProperties().m_level, 0);
    EXPECT_FLOAT_EQ(branchTower->getPosition().y, 20.0f);
}

TEST(ExperienceBar, FullAtTheNeedAndNeverLonger)
{
    struct sCase {
        float experience, e0, e1, fraction;
    };
    // The share is (experience - e0) / (e1 - e0), held between 0 and 1: 15 between 10 and 20 gives
    // 0.5, 25 of 10 is cut to 1, and 3 below a start of 10 gives 0. An empty or reversed span
    // counts as full, which avoids dividing by zero for 20 to 20.
    const sCase cases[] = {
        {5, 0, 10, 0.5f}, {10, 0, 10, 1.0f}, {25, 0, 10, 1.0f}, {15, 10, 20, 0.5f},
        {3, 10, 20, 0.0f}, {50, 20, 20, 1.0f}, {50, 30, 20, 1.0f},
    };
    for (const sCase& c : cases) {
        const float f = cTowerBase::experienceFraction(c.experience, c.e0, c.e1);
        EXPECT_FLOAT_EQ(f, c.fraction) << c.experience << " " << c.e0 << " " << c.e1;
        EXPECT_TRUE(std::isfinite(f));
    }
}

} // namespace

namespace {

using namespace towers_test;

class TowerShake : public TowersLevel {};

TEST_F(TowerShake, TheShakeRunsInRealTimeWhileTheGameIsSpedUp)
{
    startTowers();
    cApp::m_gameState->m_speedUp = true;
    const float factor = static_cast<float>(cApp::m_gameState->getSpeedUpFactor());
    // With a factor of 1, real time and game time would be equal and the comparison below would
    // prove nothing.
    ASSERT_GT(factor, 1.0f);
    auto t = tower("two", cVector2(350, 300));
    sShakeParameters p;
    p.amplitude = 6;
    p.attenuation = 0.5f;
    p.frequency = 20;
    t->setShake(true, p);
    cDampedSinEffect reference;
    reference.set(p.windowStart, p.windowEnd, p.amplitude, p.attenuation, p.frequency);
    // The guns of "two" have no position of their own, so their x is the tower's 350 and the shake
    // swings around it.
    reference.setBase(350);
    soldier(cVector2(300, 300));
    for (int frame = 0; frame < 12; ++frame) {
        t->update(0.05f, true);
        // The tower gets the sped-up step and has to divide it back: at a factor of 2, for
        // example, 0.05 would be 0.025 of real time. The reference advances once per frame,
        // outside the loop over the guns, to stay in step.
        const float expected = reference.update(0.05f / factor);
        for (const auto& gun : t->getGuns()) {
            EXPECT_FLOAT_EQ(gun->getGunPoint().x, expected) << frame;
            EXPECT_EQ(gun->getTarget(), nullptr) << "a shaken tower holds fire";
        }
    }
    // Ending the shake puts the gun back at exactly 350 and lets it take the soldier in the next
    // update; the soldier was in range all along.
    t->setShake(false, p);
    t->update(0.05f, true);
    EXPECT_FLOAT_EQ(t->getGuns().front()->getGunPoint().x, 350.0f);
    EXPECT_NE(t->getGuns().front()->getTarget(), nullptr);
}

} // namespace
