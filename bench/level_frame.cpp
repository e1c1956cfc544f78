// A busy level on a headless GL ES context: the first mission of the build's
// bundle with about 100 units on the road, 30 towers of every kind beside it,
// their bullets and effects. Measures one cGame::update and one whole frame
// (update, draw and the renderer's flush); the "budget" counter is the share
// of the 16.7 ms frame. The CPU column is the main thread's. With
// LP_NUM_THREADS=0 Mesa's rasteriser runs on the main thread; with its
// threads the main thread still does Mesa's vertex work and binning; with
// GALLIUM_NOOP=1 Mesa drops the draws below its GL front end, which leaves
// our own work (update, queueing, batching) and the GL calls themselves.
// "bullets", "emitters" (managed), "free" (free emitters) and "particles"
// show that the scene stays the same size over the run, "paused" (0) and
// "state" (0, play) that the fight runs; "calls" and
// "indices" are the draw calls and vertex indices of one frame.
// BM_LevelUpdateSweep runs the update over 100, 300, 1000 and 3000 units
// with towers scaled alike (30 per 100 units) on the same mission;
// "per_unit" is the update's main-thread time divided by the units. On the
// one road the units stand closer the more there are, so every area hit
// meets more of them: the hit and explosion effects ("emitters") grow
// faster than the units; "hit_effects" counts the live hit effects alone.
// "per_effect" divides the same time by the live emitters: it stays flat
// over the sweep when the update's cost follows the work the fight makes.
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cHeadlessContext.h"
#include "cProfile.h"
#include "file/cFileManager.h"
#include "game/cGame.h"
#include "game/cTutorialManager.h"
#include "game/towers/cBulletsManager.h"
#include "game/towers/cPerks.h"
#include "game/towers/cTowerBase.h"
#include "game/towers/cTowersHierarchy.h"
#include "game/towers/cTowersManager.h"
#include "game/units/cEnemyManager.h"
#include "game/world/cPath.h"
#include "game/world/cWorld.h"
#include "graphics/cGraphics.h"
#include "logic/cConstants.h"
#include "resource/cResourceManager.h"
#include "system/particles/cExplodingManager.h"
#include "system/cGameSoundManager.h"
#include "system/drawing/gfxRenderer.h"

#include "Platform.h"

#include <GLES/gl.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int kUnits = 100;
constexpr int kTowers = 30;
constexpr int kTowersPerHundredUnits = 30;
constexpr float kDt = 1.0f / 60;
constexpr double kFrameBudget = 1.0 / 60;

struct sLevel {
    cHeadlessContext context;
    std::string documents;
    std::unique_ptr<Engine::cFileManager> files;
    std::unique_ptr<Engine::cResourceManager> resources;
    std::unique_ptr<Engine::cConstants> constants;
    std::unique_ptr<Engine::cGraphics> graphics;
    std::unique_ptr<cTowersHierarchy> tree;
    std::unique_ptr<cPerks> perks;
    std::unique_ptr<cGameSoundManager> sounds;
    std::unique_ptr<cGame> game;
    int typeCursor = 0;
    int units = kUnits;
    int towerCount = kTowers;

    sLevel()
    {
        if (!context.create(1024, 768)) {
            std::fprintf(stderr, "no headless GL context: %s\n", context.error().c_str());
            std::exit(1);
        }
        char pattern[] = "/tmp/brickguard-bench-XXXXXX";
        if (!mkdtemp(pattern))
            std::exit(1);
        documents = pattern;
        Platform::setResourcePath(BRICKGUARD_BUNDLE_DIR);
        Platform::setDocumentsPath(documents);
        Platform::setApplicationDirectory("");
        Platform::reloadBundlePropertyLists();
        Platform::setRunSeed(true, 1);
        files = std::make_unique<Engine::cFileManager>("", "pack");
        resources = std::make_unique<Engine::cResourceManager>();
        constants = std::make_unique<Engine::cConstants>("sys/constants.xml");
        graphics = std::make_unique<Engine::cGraphics>(nullptr, 1024, 768);
        gfxRenderer::getInstance()->init(1024, 1024, 768);
        cGameState& state = *cApp::replaceGameState();
        cGameState::getProfile();
        state.m_lastWorld = 0;
        state.m_lastMission = 0;
        cApp::m_particles = new cExplodingManager();
        sounds = std::make_unique<cGameSoundManager>();
        tree = std::make_unique<cTowersHierarchy>(false);
        cApp::m_towersHierarchy = tree.get();
        perks = std::make_unique<cPerks>();
        cApp::m_perks = perks.get();
        // Every hint seen: the upgrade and repair hints would pause the fight.
        cGameState::setInt("tutorial_already_shown", 0x1ff);
        if (cTutorialManager* tutorials = state.tutorials())
            tutorials->loadState();
        game = std::make_unique<cGame>();
        if (!game->loadLevel()) {
            std::fprintf(stderr, "the first mission does not load\n");
            std::exit(1);
        }
        game->m_sounds = sounds.get();
        game->setPaused(false);
        placeTowers();
        topUp();
        // Let the guns find their units and the first bullets fly.
        for (int i = 0; i < 60; ++i)
            frame();
    }

    ~sLevel()
    {
        game.reset();
        cApp::m_perks = nullptr;
        perks.reset();
        cApp::m_towersHierarchy = nullptr;
        tree.reset();
        sounds.reset();
        delete cApp::m_particles;
        cApp::m_particles = nullptr;
        delete cApp::m_gameState;
        cApp::m_gameState = nullptr;
        if (Engine::cProfile* profile = Engine::cProfile::m_this) {
            profile->setSaveSuppressed(true);
            delete profile;
        }
        gfxRenderer::destroyInstance();
        resources.reset();
        graphics.reset();
        constants.reset();
        files.reset();
        std::error_code ec;
        std::filesystem::remove_all(documents, ec);
    }

    // Towers of every kind in two rows beside the road, every rank.
    void placeTowers()
    {
        cTowersManager* towers = game->getTowersManager();
        const cPath* path = game->getWorld()->getPath(0);
        if (!towers || !path || tree->getKindCount() == 0)
            std::exit(1);
        const auto& samples = path->getSamples();
        for (int i = 0; i < towerCount; ++i) {
            const Engine::cVector2& s =
                samples[samples.size() * static_cast<size_t>(i / 2 + 1) / static_cast<size_t>(towerCount / 2 + 2)];
            const Engine::cVector2 at(s.x, s.y + (i % 2 ? 70.0f : -70.0f));
            const unsigned kind = static_cast<unsigned>(i) % static_cast<unsigned>(tree->getKindCount());
            std::unique_ptr<cTowerBase> tower = towers->createTower(static_cast<int>(kind), tree->getNode(kind), &at);
            tower->setLevel(i % 3);
            towers->addTower(std::move(tower));
        }
    }

    // Units of the first nine kinds spread along the road, back to the
    // scene's count.
    void topUp()
    {
        cEnemyManager* enemies = game->getEnemyManager();
        const cPath* path = game->getWorld()->getPath(0);
        const float length = static_cast<float>(path->getSamples().size());
        for (size_t n = enemies->getUnits().size(); n < static_cast<size_t>(units); ++n) {
            const int type = typeCursor % 9;
            // Golden-ratio steps over the first 90 % of the road: every unit
            // at its own place, kinds mixed, as units that came in one after
            // another stand; no two start at one point and walk as one.
            const double step = static_cast<double>(typeCursor) * 0.6180339887498949;
            const float at = length * 0.9f * static_cast<float>(step - std::floor(step));
            enemies->spawn(static_cast<eEnemyType>(type), 0xFFFFFFFFu, 0, at);
            ++typeCursor;
        }
        // Lives never run out and fallen towers are built again: the level stays busy.
        if (game->getTowersManager()->getTowers().size() < static_cast<size_t>(towerCount)) {
            game->getTowersManager()->clear();
            placeTowers();
        }
        cApp::m_gameState->setLives(1000);
        cApp::m_gameState->setMoney(100000, false);
    }

    // The scene of that many units, towers scaled alike.
    void resize(int unitCount, int towersWanted)
    {
        if (unitCount == units && towersWanted == towerCount)
            return;
        units = unitCount;
        towerCount = towersWanted;
        game->getEnemyManager()->clear();
        game->getBulletsManager()->clear();
        game->getTowersManager()->clear();
        placeTowers();
        topUp();
        game->setPaused(false);
        for (int i = 0; i < 30; ++i)
            frame();
    }

    void draw()
    {
        gfxRenderer* renderer = gfxRenderer::getInstance();
        renderer->beginScene();
        renderer->clear(0, 0, 0, 1);
        game->draw();
        renderer->endScene();
        // What the window's buffer swap does at the end of a frame: the
        // frame goes to the rasteriser, which keeps no backlog of frames.
        glFlush();
    }

    void frame()
    {
        game->update(kDt);
        draw();
    }
};

sLevel& level()
{
    static sLevel instance;
    return instance;
}

void report(benchmark::State& state)
{
    state.counters["units"] = static_cast<double>(level().game->getEnemyManager()->getUnits().size());
    state.counters["towers"] = static_cast<double>(level().game->getTowersManager()->getTowers().size());
    state.counters["bullets"] = static_cast<double>(level().game->getBulletsManager()->getBullets().size());
    state.counters["emitters"] = static_cast<double>(cApp::m_particles->getEmitterCount());
    state.counters["free"] = static_cast<double>(cApp::m_particles->getFreeEmitterCount());
    state.counters["particles"] = static_cast<double>(cApp::m_particles->getLiveParticles());
    state.counters["state"] = static_cast<double>(level().game->getState());
    double hits = 0;
    for (const auto& entry : cApp::m_particles->getDefinitions())
        if (entry.first.rfind("hit_", 0) == 0)
            hits += entry.second.count;
    state.counters["hit_effects"] = hits;
    state.counters["paused"] = level().game->isPaused() ? 1.0 : 0.0;
    state.counters["budget"] = benchmark::Counter(static_cast<double>(state.iterations()) * kFrameBudget,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LevelUpdate(benchmark::State& state)
{
    sLevel& l = level();
    l.resize(kUnits, kTowers);
    for (auto _ : state) {
        state.PauseTiming();
        l.topUp();
        state.ResumeTiming();
        l.game->update(kDt);
    }
    report(state);
}

void BM_LevelDraw(benchmark::State& state)
{
    sLevel& l = level();
    l.resize(kUnits, kTowers);
    // Draw calls and vertex indices a frame issues.
    double calls = 0, indices = 0;
    gfxRenderer::getInstance()->setDrawListener([&](const gfxRenderer::sDrawCall& call) {
        ++calls;
        indices += call.count;
    });
    for (auto _ : state) {
        state.PauseTiming();
        l.topUp();
        l.game->update(kDt);
        state.ResumeTiming();
        l.draw();
    }
    gfxRenderer::getInstance()->setDrawListener(nullptr);
    report(state);
    state.counters["calls"] = benchmark::Counter(calls, benchmark::Counter::kAvgIterations);
    state.counters["indices"] = benchmark::Counter(indices, benchmark::Counter::kAvgIterations);
}

void BM_LevelFrame(benchmark::State& state)
{
    sLevel& l = level();
    l.resize(kUnits, kTowers);
    for (auto _ : state) {
        state.PauseTiming();
        l.topUp();
        state.ResumeTiming();
        l.frame();
    }
    report(state);
}

void BM_LevelUpdateSweep(benchmark::State& state)
{
    sLevel& l = level();
    const int units = static_cast<int>(state.range(0));
    l.resize(units, units * kTowersPerHundredUnits / 100);
    for (auto _ : state) {
        state.PauseTiming();
        l.topUp();
        state.ResumeTiming();
        l.game->update(kDt);
    }
    report(state);
    state.counters["per_unit"] = benchmark::Counter(static_cast<double>(units),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
    state.counters["per_effect"] = benchmark::Counter(static_cast<double>(cApp::m_particles->getEmitterCount()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_LevelUpdate)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_LevelDraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_LevelFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->DisplayAggregatesOnly(true);
BENCHMARK(BM_LevelUpdateSweep)
    ->Arg(100)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->DisplayAggregatesOnly(true);
