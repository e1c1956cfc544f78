#pragma once
// A level of world 100 mission 0 from the bundle's own pack, with a small
// units file of the test's own (and, when given, its own worlds table,
// particle table and sound list) in the documents folder, which the pack
// does not override. A scripted audio device plays the sounds, so looped
// instances live; a sound with a "timeout" shows it was played by its
// cooldown.

#include "src/game/LevelServices.h"
#include "src/StateFixture.h"

#include "Engine/sound/ScriptedAudio.h"
#include "game/cGame.h"
#include "game/units/cEnemyBase.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxRenderer.h"

#include "graphics/cGraphics.h"
#include "sound/cAudioSession.h"
#include "sound/cSoundManager.h"
#include "support/GLTestFixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace units_test {

// One unit element: no sideways offset, a 32 x 32 base and a blaze.
inline std::string unit(const std::string& tag, int id, const std::string& attributes,
                        const std::string& children = "")
{
    return "<" + tag + " internal_id=\"" + std::to_string(id) + "\" path_deviation=\"0\" " + attributes +
           "><base texture=\"game/units/units.png\" rect=\"0,0,32,32\" hotspot=\"16,16\"/>"
           "<blaze texture=\"game/units/units.png\" rect=\"0,96,32,32\" hotspot=\"16,16\"/>" +
           children + "</" + tag + ">";
}

inline std::string unitsFile(const std::string& units)
{
    return "<units_file><units>" + units + "</units></units_file>";
}

// A sound list: every name plays sounds/click.wav, with a cooldown (so a
// play shows) and one instance at a time (so a loop keeps a handle).
inline std::string soundList(std::initializer_list<const char*> names)
{
    std::string xml = "<soundmanager><sounds>";
    for (const char* name : names)
        xml += std::string("<sound name=\"") + name + "\" filename=\"sounds/click.wav\" timeout=\"100\" max_count=\"1\"/>";
    return xml + "</sounds></soundmanager>";
}

// A particle table of these names, each with a short effect of the pack.
inline std::string particleTable(std::initializer_list<const char*> names)
{
    std::string xml = "<particles max_particles=\"2048\">";
    for (const char* name : names)
        xml += std::string("<particle name=\"") + name + "\" filename=\"particles/hit.spark\"/>";
    return xml + "</particles>";
}

// The level with the hooks counted and the bonus action switchable.
class cTestGame : public cGame {
public:
    void showBonusButton(const Engine::cVector2&) override { ++bonusButtons; }
    void addPrizeBox(const Engine::cVector2&) override { ++prizeBoxes; }
    void showNewYearRescueView() override { ++rescueViews; }
    bool isBonusActionActive(const char* name) const override { return bonusActive && std::string(name) == "bonus"; }

    int bonusButtons = 0;
    int prizeBoxes = 0;
    int rescueViews = 0;
    bool bonusActive = false;
};

class UnitsLevel : public GLTestFixture {
protected:
    void SetUp() override
    {
        m_savePng = false;
        GLTestFixture::SetUp();
        state_test::clearProfileMaps();
        std::filesystem::copy_file(std::string(BRICKGUARD_BUNDLE_DIR) + "/data.pack", folders.bundle() + "/data.pack");
        folders.writeBundlePlist("config", "<key>Type</key><integer>-1</integer><key>IsLite</key><false/>");
        Platform::reloadBundlePropertyLists();
    }

    void TearDown() override
    {
        game.reset();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        gameSounds.reset();
        engineSounds.reset();
        GLTestFixture::TearDown();
        level_test::releaseLevelServices(files, resources, constants, graphics);
        cEnemyManager::s_prizeFlag = false;
    }

    // The worlds table of the pack with world 100 made a holiday world and
    // without world 100's units file when asked.
    void worlds(int holiday, bool unitsPath = true)
    {
        folders.writeDocumentsFile(
            "game/worlds.xml",
            "<worlds_info><worlds><world world_number=\"100\" path=\"game/missions/world_100.xml\"" +
                std::string(unitsPath ? " units_path=\"game/units_100.xml\"" : "") + " holiday_world=\"" +
                std::to_string(holiday) + "\"><title string=\"A\"/></world>"
                "<world world_number=\"200\" path=\"game/missions/world_200.xml\" units_path=\"game/units_200.xml\">"
                "<title string=\"B\"/></world></worlds></worlds_info>");
    }

    // Files in place, the stores and the game state (profile values may be
    // set before the level starts).
    cGameState& makeState(const std::string& units)
    {
        folders.writeDocumentsFile("game/units_100.xml", units);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, m_width, m_height);
        EXPECT_TRUE(gfxRenderer::getInstance()->init(1024, m_width, m_height));
        cGameState& state = *cApp::replaceGameState();
        cGameState::getProfile();
        state.m_lastWorld = 0;
        state.m_lastMission = 0;
        return state;
    }

    // The level over the state made; answers its enemy manager.
    cEnemyManager& startLevel()
    {
        engineSounds = std::make_unique<Engine::cSoundManager>(std::make_unique<scripted::Device>(audio),
                                                               std::make_unique<Engine::cAudioSession>(false));
        cApp::m_particles = new cExplodingManager();
        gameSounds = std::make_unique<cGameSoundManager>();
        game = std::make_unique<cTestGame>();
        EXPECT_TRUE(game->loadLevel());
        // Every mission starts paused: the player's first tap on pause.
        game->setPaused(false);
        game->m_sounds = gameSounds.get();
        path = game->getWorld()->getPath(0);
        EXPECT_NE(path, nullptr);
        return *game->getEnemyManager();
    }

    cEnemyManager& start(const std::string& units)
    {
        makeState(units);
        return startLevel();
    }

    cEnemyManager& enemies() { return *game->getEnemyManager(); }

    // Whether that sound was played (its cooldown runs).
    bool played(const char* name) const
    {
        const cGameSound* sound = gameSounds->find(Engine::cString(name));
        return sound && sound->getCooldown() > 0.0f;
    }

    // Emitters alive for that particle definition.
    int emitters(const char* name) const
    {
        int n = 0;
        const auto range = cApp::m_particles->getDefinitions().equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            n += it->second.count;
        return n;
    }

    // Frames of the manager (and the particles) until pred holds; false
    // when it did not within the given seconds.
    template <typename Pred>
    bool runUntil(Pred pred, float seconds, float dt = 1.0f / 30)
    {
        for (float t = 0; t < seconds; t += dt) {
            enemies().update(dt);
            cApp::m_particles->update(dt);
            if (pred())
                return true;
        }
        return false;
    }

    size_t countOf(eEnemyType type)
    {
        size_t n = 0;
        for (const auto& u : enemies().getUnits())
            n += u->getType() == type ? 1u : 0u;
        return n;
    }

    bool listed(const cEnemyBase* unit)
    {
        for (const auto& u : enemies().getUnits())
            if (u.get() == unit)
                return true;
        return false;
    }

    // The writable folder of the pack's constants ("app_directory").
    struct sDocuments {
        TempFolders& folders;
        void writeDocumentsFile(const std::string& relative, const std::string& content) const
        {
            folders.writeDocumentsFile("brickguard/" + relative, content);
        }
        std::string bundle() const { return folders.bundle(); }
        void writeBundlePlist(const std::string& name, const std::string& body) const
        {
            folders.writeBundlePlist(name, body);
        }
    };
    TempFolders tempFolders;
    sDocuments folders{tempFolders};
    LogCapture log;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    std::shared_ptr<scripted::State> audio = std::make_shared<scripted::State>();
    std::unique_ptr<Engine::cSoundManager> engineSounds;
    std::unique_ptr<cGameSoundManager> gameSounds;
    std::unique_ptr<cTestGame> game;
    const cPath* path = nullptr;
};

} // namespace units_test
