/*
 * Runs an engine and application inside a test and records what each frame does as a list of step
 * names. SetUp puts the process-wide state into a known condition and fills m_options; a test may
 * change those options, then calls launch(), which builds an engine if there is none yet, and
 * steps the loop with tick(). The engine's callbacks and the context's present hook append to
 * m_order, which tick() clears first and returns afterwards. The fixture keeps a share of the GL
 * context the application draws with, so a test can make it fail during a run. TearDown releases
 * the engine before the application and then clears the global pointers.
 */
#pragma once
// The whole shell in a test: an engine, the application (headless over a
// pbuffer whose makeCurrent can be made to fail, or windowed), temporary
// folders, a captured log and an injected clock. The engine's callbacks
// record what each frame did.

#include "EngineLinux/cEngine.h"
#include "Platform.h"
#include "cAchievementsSystem.h"
#include "cInAppPurchase.h"
#include "cLeaderboardsSystem.h"
#include "helpers/cLogManager.h"
#include "iLogic.h"
#include "iReportSystem.h"
#include "cOSAppController.h"
#include "cOSViewController.h"
#include "support/LogCapture.h"
#include "support/ManualClock.h"
#include "support/TempFolders.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// A pbuffer context that a test can stop from being made current.
class cSwitchableContext : public iGLContext {
public:
    bool create(int width, int height, std::string& error) { return m_inner.create(width, height, error); }
    // While failing, the inner context is not touched at all, so switching back needs no repair.
    bool makeCurrent() override { return !m_failing && m_inner.makeCurrent(); }
    void clearCurrent() override { m_inner.clearCurrent(); }
    // The hook runs before the inner present, so the step is recorded whatever present() answers.
    bool present() override
    {
        if (m_onPresent)
            m_onPresent();
        return m_inner.present();
    }
    void getDrawableSize(int& width, int& height) const override { m_inner.getDrawableSize(width, height); }

    void setFailing(bool failing) { m_failing = failing; }
    std::function<void()> m_onPresent;

private:
    cHeadlessGLContext m_inner;
    bool m_failing = false;
};

// Fragments found in the log in this order (others may come between).
inline ::testing::AssertionResult inOrder(const LogCapture& log, std::initializer_list<const char*> fragments)
{
    // Position in the log shared by all fragments. It only moves forward, which is what enforces
    // the order.
    size_t at = 0;
    for (const char* fragment : fragments) {
        bool found = false;
        for (; at < log.lines().size(); ++at) {
            if (log.lines()[at].find(fragment) != std::string::npos) {
                found = true;
                // Steps past the matched line, so one line never serves two fragments. A fragment
                // listed twice therefore needs two separate log lines.
                ++at;
                break;
            }
        }
        if (!found)
            return ::testing::AssertionFailure() << "\"" << fragment << "\" missing or out of order in:\n"
                                                 << log.text();
    }
    return ::testing::AssertionSuccess();
}

class ShellTest : public ::testing::Test {
protected:
    // Three different values, so that swapped colour channels would show in the pixel checks.
    static constexpr float kRed = 0.8f, kGreen = 0.2f, kBlue = 0.4f;

    void SetUp() override
    {
        // Log files are closed before the folders are set up here and again before they are
        // removed in TearDown, so none stays open across the change.
        closeLogs();
        m_folders = std::make_unique<TempFolders>();
        m_log = std::make_unique<LogCapture>();
        m_clock = std::make_unique<ManualClock>(5000);
        // Tests may switch to another device preset; TearDown puts this one back.
        m_savedDevice = Platform::getDevice();
        Platform::setHeadless(true);
        Platform::clearShownAlerts();
        g_engine_paused = false;
        Platform::beginTapSlop(0);
        Platform::setTouchPosition(0, 0);
        m_options.headless = true;
        m_options.paced = false;   // the test steps the clock
        // Called by the application when it needs a context. It captures the fixture, so the
        // application must not outlive it. A failed create() answers null, with the reason left in
        // error.
        m_options.contextFactory = [this](cAppWindow& window, std::string& error) -> std::shared_ptr<iGLContext> {
            // Contexts share the EGL display, which the last one terminates: one at a time.
            m_context.reset();
            auto context = std::make_shared<cSwitchableContext>();
            if (!context->create(window.width(), window.height(), error))
                return nullptr;
            context->m_onPresent = [this] { m_order.push_back("present"); };
            // Both the fixture and the caller hold the context. Resetting m_context alone does not
            // destroy it while the other share lives, so a test that launches again has to reset
            // the application first.
            m_context = context;
            return context;
        };
    }

    void TearDown() override
    {
        // As the program entry does: the engine goes first, over the live context.
        m_engine.reset();
        m_application.reset();
        // These globals outlive the test, so they are emptied before the next one builds its own
        // application.
        g_in_app_purchase = nullptr;
        g_achievements_system = nullptr;
        g_report_system = nullptr;
        g_leaderboards_system = nullptr;
        Engine::setApplicationLoop(nullptr);
        closeLogs();
        Platform::clearShownAlerts();
        Platform::clearMainThreadTasks();
        Platform::setDevice(m_savedDevice);
        Platform::detectDevice();
        g_engine_paused = false;
        // Released in the reverse order of SetUp, the folders last.
        m_clock.reset();
        m_log.reset();
        m_folders.reset();
    }

    static void closeLogs()
    {
        // There is no manager before the first engine has made one; then there is nothing to
        // close.
        if (auto* manager = static_cast<Engine::cLogManager*>(Engine::iLogManager::m_this))
            manager->closeAll();
    }

    // The engine with callbacks that record each frame's steps.
    Engine::cEngine& makeEngine()
    {
        // The callbacks below capture the fixture and only run later, so fields such as
        // m_initAnswer can still be changed between this call and launch().
        Engine::sStartParams params;
        params.initCallback = [this](void*) {
            ++m_inits;
            Engine::iLogic* logic = Engine::iLogic::m_this;
            logic->setUpdateCallback([this](float) { m_order.push_back("update"); });
            logic->setRenderCallback([this] {
                m_order.push_back("render");
                glClearColor(kRed, kGreen, kBlue, 1);
                glClear(GL_COLOR_BUFFER_BIT);
            });
            logic->setPauseCallback([this](bool paused) { m_pauses.push_back(paused); });
            return m_initAnswer;
        };
        params.shutdownCallback = [this](void*) {
            ++m_shutdowns;
            return true;
        };
        // createEngine() runs before reset() deletes the old engine, so two would exist for a
        // moment. Tests that start over reset m_engine first.
        m_engine.reset(Engine::createEngine(params));
        // This lambda captures nothing; it finds the fixture through m_frameHookData, set on the
        // next line.
        m_engine->m_frameHook = [](void* self) { static_cast<ShellTest*>(self)->m_order.push_back("hook"); };
        m_engine->m_frameHookData = this;
        m_engine->m_textChangeCallback = [this](const Engine::cWString& text, void*) {
            m_order.push_back("text");
            m_changes.push_back(text);
        };
        return *m_engine;
    }

    // Engine, application, launch.
    cApplication& launch()
    {
        // An engine the test has already made is kept, so hooks and callbacks set on it beforehand
        // take part in the start.
        if (!m_engine)
            makeEngine();
        // Options changed after this point are too late to count on; tests set them before
        // launch().
        m_application = std::make_unique<cApplication>(*m_engine, m_options);
        EXPECT_TRUE(m_application->launch()) << m_log->text();
        return *m_application;
    }

    // Valid only once m_application exists; controller() and view() build on it.
    cOSAppController& app() { return m_application->app(); }
    cOSv3ViewController& controller() { return static_cast<cOSv3ViewController&>(*app().viewController()); }
    cGLView& view() { return *controller().getView(); }

    // One tick; answers what it did.
    std::vector<std::string> tick()
    {
        // Drops steps recorded since the last tick, including any from the launch, so the answer
        // covers one iteration only. m_pauses and m_changes are not cleared and keep the whole
        // history.
        m_order.clear();
        // The injected clock moves only here or by the test's own hand, 16 ms a tick, so timers
        // fall due at predictable ticks.
        m_clock->advance(16);
        m_application->runOnce();
        return m_order;
    }

    std::unique_ptr<TempFolders> m_folders;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<ManualClock> m_clock;
    Platform::sDeviceInfo m_savedDevice;
    sShellOptions m_options;
    std::unique_ptr<Engine::cEngine> m_engine;
    std::unique_ptr<cApplication> m_application;
    std::shared_ptr<cSwitchableContext> m_context;

    bool m_initAnswer = true;
    int m_inits = 0;
    int m_shutdowns = 0;
    std::vector<bool> m_pauses;
    std::vector<std::string> m_order;
    std::vector<Engine::cWString> m_changes;
};

using Steps = std::vector<std::string>;
