#pragma once
// A level of world 100 mission 0 (see UnitsFixture.h) with towers of a
// small look file, hand-made tree nodes, bullet types and soldiers of the
// test's own, standing still wherever the test puts them.

#include "src/game/units/UnitsFixture.h"

#include "game/towers/cBulletsManager.h"
#include "game/towers/cNode.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersManager.h"
#include "system/cXmlHolder.h"

#include <functional>
#include <memory>
#include <string>

namespace towers_test {

using Engine::cVector2;

// "one": a gun with a fire effect and two barrels (y = +-3); "two": two
// guns; "plain": one gun without a fire effect. All turn at once.
inline std::string lookFile(bool withBurn = true)
{
    const std::string gun = "rotation_speed=\"100000\" bullet_name=\"b\"";
    return std::string("<look>") +
           (withBurn ? "<burn><level threshold=\"0.5\" effect=\"fire\"/></burn>" : "") +
           "<towers><tower_a>"
           "<one self_radius=\"15\"><guns><gun position=\"10,3\" fire_name=\"muzzle\" " + gun + "/></guns></one>"
           "<two><guns><gun " + gun + "/><gun " + gun + "/></guns></two>"
           "<plain><guns><gun position=\"10,3\" " + gun + "/></guns></plain>"
           "</tower_a></towers></look>";
}

// b: power 4 per level, arrives at once (no speed).
inline const char* const kBullets = "<bullets><b power=\"4,5,6\"/></bullets>";

class TowersLevel : public units_test::UnitsLevel {
protected:
    void TearDown() override
    {
        // The look document goes back to its resource manager first.
        m_look.reset();
        units_test::UnitsLevel::TearDown();
    }

    // Soldiers of 1000 health and radius 10, the given bullets and look,
    // the tower effects in the particle table (or the table given) and the
    // tower sounds; the game state may be prepared before the level loads.
    void startTowers(const std::string& bullets = kBullets, const std::string& look = lookFile(),
                     const std::function<void(cGameState&)>& beforeLevel = nullptr,
                     const std::string& particles = "")
    {
        folders.writeDocumentsFile("game/bullets.xml", bullets);
        folders.writeDocumentsFile("game/towers_test.xml", look);
        folders.writeDocumentsFile("particles/particles.xml",
                                   !particles.empty()
                                       ? particles
                                       : units_test::particleTable({"muzzle", "autorepair_tower", "hit_tower",
                                                                    "explode_tower", "fire", "ball"}));
        folders.writeDocumentsFile(
            "game/soundmanager.xml",
            "<soundmanager><sounds>"
            "<sound name=\"ready_to_upgrade\" filename=\"sounds/click.wav\" max_count=\"10\"/>"
            "<sound name=\"autorepair_tower\" filename=\"sounds/click.wav\" max_count=\"10\"/>"
            "<sound name=\"ras_autorepear\" filename=\"sounds/click.wav\" max_count=\"10\"/>"
            "<sound name=\"explode_tower\" filename=\"sounds/click.wav\" max_count=\"10\"/>"
            "<sound name=\"boom\" filename=\"sounds/click.wav\" max_count=\"10\"/>"
            "</sounds></soundmanager>");
        cGameState& state = makeState(units_test::unitsFile(units_test::unit(
            "soldier", 0, "kind=\"0\" speed=\"0\" health=\"1000\" self_radius=\"10\"")));
        if (beforeLevel)
            beforeLevel(state);
        startLevel();
        m_look = std::make_unique<cXmlHolder>(Engine::cString("game/towers_test.xml"));
        node.m_towerName = "one";
        node.m_health = {100, 150, 200};
        node.m_experience = {10, 20, 30};
        node.m_attackSpeed = {10, 10, 10};
        node.m_attackRadius = {200, 200, 200};
        node.setShopLevel(3);
    }

    std::unique_ptr<cTowerBase> tower(const char* name, const cVector2& at, const cNode* of = nullptr)
    {
        if (!of) {
            node.m_towerName = name;
            of = &node;
        }
        auto t = std::make_unique<cTowerBase>(m_look->get(), 0, of);
        t->setPosition(at);
        return t;
    }

    cEnemyBase* soldier(const cVector2& at)
    {
        cEnemyBase* unit = enemies().spawn(0, 0xFFFFFFFFu, 0, 0);
        EXPECT_NE(unit, nullptr);
        if (unit)
            unit->setPosition(at);
        return unit;
    }

    // Frames of the tower and the bullets (not the units: they stay put).
    void run(cTowerBase& t, int frames, float dt = 1.0f / 30, bool mayFire = true)
    {
        for (int i = 0; i < frames; ++i) {
            t.update(dt, mayFire);
            game->getBulletsManager()->update(dt);
            cApp::m_particles->update(dt);
        }
    }

    size_t instances(const char* sound) const
    {
        const cGameSound* s = gameSounds->find(Engine::cString(sound));
        return s ? s->getInstanceCount() : 0;
    }

    cBulletsManager& bullets() { return *game->getBulletsManager(); }

    cNode node;
    std::unique_ptr<cXmlHolder> m_look;
};

} // namespace towers_test
