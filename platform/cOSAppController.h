#pragma once
// The application delegate: creates the window and the root view controller
// at launch, turns the lifecycle events into the frame driver's start and
// stop, settings saves and notifications to the game, and owns the program's
// one mutex and the hidden text field through which the engine takes a line
// of text. Also the Linux application loop that the engine's run enters: SDL
// events (or none headless), the input script and the quit sequence.

#include "Platform.h"
#include "RunLoop.h"
#include "cGLView.h"
#include "cString.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct SDL_Window;
struct sRunOptions;
struct sScriptEvent;
class cInputScript;
class cOSViewController;

namespace Engine {
class cEngine;
}

// The application window: an SDL window, or only its size when headless.
class cAppWindow {
public:
    // The window for the device preset, landscape (long side wide). Windowed,
    // a preset larger than the desktop is scaled down to fit it.
    static std::unique_ptr<cAppWindow> create(bool headless, std::string& error);
    ~cAppWindow();
    cAppWindow(const cAppWindow&) = delete;
    cAppWindow& operator=(const cAppWindow&) = delete;

    SDL_Window* sdl() const { return m_window; }
    bool isHeadless() const { return m_window == nullptr; }
    // The frame in window points.
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    cAppWindow() = default;
    SDL_Window* m_window = nullptr;
    int m_width = 0;
    int m_height = 0;
};

class cOSAppController;

// How the shell runs.
struct sShellOptions {
    using ContextFactory = std::function<std::shared_ptr<iGLContext>(cAppWindow& window, std::string& error)>;
    // Makes the application delegate (the game's subclass); empty: the plain one.
    using ControllerFactory =
        std::function<std::unique_ptr<cOSAppController>(Engine::cEngine& engine, const sShellOptions& options)>;

    bool headless = true;
    int frames = -1;            // quit after that many ticks
    double fixedDt = 0;         // seconds per tick; 0: the platform clock
    bool wallClockSet = false;  // a simulated wall clock from wallClockMicros
    int64_t wallClockMicros = 0;
    // 60 Hz ticks, windowed or headless, unless fixedDt is set (then back to
    // back). Off only for tests that step the clock themselves.
    bool paced = true;
    std::string screenshot;     // the last frame goes there
    std::string script;         // timed input
    double waitLimit = 60;      // wall-clock seconds a script's wait line may hold
    // Makes the rendering context; empty: the window's (or a pbuffer headless).
    ContextFactory contextFactory;
    ControllerFactory controllerFactory;
};

sShellOptions shellOptionsFrom(const sRunOptions& options);

// The engine key code of a back request (Escape, Backspace).
constexpr unsigned kBackKeyCode = 117;

class cOSAppController {
public:
    cOSAppController(Engine::cEngine& engine, sShellOptions options);
    virtual ~cOSAppController();
    cOSAppController(const cOSAppController&) = delete;
    cOSAppController& operator=(const cOSAppController&) = delete;

    // The delegate stored at launch; null before.
    static cOSAppController* shared();

    // ---- lock ------------------------------------------------------------------
    void initGlobaMutex();
    void destroyGlobalMutex();
    void globalLock();
    void globalUnlock();

    // ---- application events --------------------------------------------------
    // Launch: window, root view controller, configuration, notification
    // clients, the game's launch handler. False when there is no window or
    // no rendering context (the run cannot go on).
    bool didFinishLaunchingWithOptions(const Platform::sLocalNotification* launchNotification = nullptr);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationWillTerminate();
    void applicationDidReceiveMemoryWarning();
    void didReceiveLocalNotification(const Platform::sLocalNotification& notification);
    bool openURL(const Engine::cString& url, const Engine::cString& sourceApplication);
    void didRegisterForRemoteNotifications(const Engine::cString& deviceToken);
    void didFailToRegisterForRemoteNotifications(const Engine::cString& error);
    void didReceiveRemoteNotification();
    // The push client's delegate callbacks.
    void onPushAccepted();
    void onDidRegisterForRemoteNotificationsWithDeviceToken(const Engine::cString& deviceToken);
    void onDidFailToRegisterForRemoteNotificationsWithError(const Engine::cString& error);

    // ---- hooks of subclasses and the game (empty here unless noted) ------------
    virtual void initedWorkProcessNotify() {}
    // A script's "mission" line: the game plays that mission of that world.
    virtual void scriptMissionNotify(uint32_t worldNumber, uint32_t mission)
    {
        (void)worldNumber;
        (void)mission;
    }
    virtual void applicationDidFinishLaunchingNotify() {}
    virtual void applicationDidEnterBackgroundNotify() {}
    virtual void applicationWillEnterForegroundNotify() {}
    virtual void applicationWillTerminateNotify() {}
    virtual void applicationDidReceiveMemoryWarningNotify() {}
    // Logs "application didReceiveLocalNotificationNotify :iOSAppController".
    virtual void didReceiveLocalNotificationNotify(const Platform::sLocalNotification& notification);
    virtual bool openURLNotify(const Engine::cString& url, const Engine::cString& sourceApplication);

    // ---- text entry ----------------------------------------------------------
    // The hidden text field: off screen, secure, the engine's text colour and
    // text, font size 24.
    struct sTextField {
        Engine::cWString text;
        float color[4] = {0, 0, 0, 0};
        float fontSize = 24;
        bool secure = true;
        bool adjustToFit = true;
        bool centred = true;
        bool hidden = false;
        bool firstResponder = false;
    };

    void keyboardOn();
    void keyboardOff();
    void showTextField() {}
    void hideTextField();
    // Once per frame from the frame driver.
    void textFieldProcess();
    void textFieldDidBeginEditing();
    // The field's change of length characters at start into replacement.
    bool shouldChangeCharactersInRange(size_t start, size_t length, const Engine::cWString& replacement);
    bool textFieldShouldReturn();
    bool textFieldShouldEndEditing() { return true; }
    void textFieldDidEndEditing();
    const sTextField* textField() const { return m_textField.get(); }

    // Typing into the open field (the keyboard and the script): text goes in
    // at the end of the field, backspace takes the last character, return
    // ends the entry, escape cancels it.
    void typeText(const Engine::cString& utf8);
    void typeBackspace();
    void typeReturn();
    void typeEscape();

    // ---- the Linux shell -------------------------------------------------------
    // The platform events of one tick: SDL events (windowed), the script's
    // events of that frame and the local notifications that came due.
    void pumpEvents(int frame);
    void handleScriptEvent(const sScriptEvent& event);
    // A key by SDL key code (windowed) or a script key.
    void handleKey(int sdlKey, bool repeat);
    // Resign active, enter background, terminate (each only when it applies).
    void quitSequence();
    // A wait line held past the limit ends the run with exit 3.
    void waitLimitStep();
    void setScript(std::unique_ptr<cInputScript> script);

    bool isActive() const { return m_active; }
    bool isInBackground() const { return m_background; }
    bool isTerminated() const { return m_terminated; }
    // 0, or 1 when the run could not start (no context, services failed).
    int exitCode() const { return m_exitCode; }
    void setExitCode(int code) { m_exitCode = code; }

    Engine::cEngine& engine() const { return m_engine; }
    const sShellOptions& options() const { return m_options; }
    cAppWindow* window() const { return m_window.get(); }
    cOSViewController* viewController() const { return m_view_controller.get(); }
    bool returnFlag() const { return m_returnFlag; }

protected:
    // The root view controller made at launch (a cOSv3ViewController).
    virtual std::unique_ptr<cOSViewController> createViewController();

private:
    void lifecycleLog(const char* step);

    Engine::cEngine& m_engine;
    sShellOptions m_options;
    std::unique_ptr<std::recursive_mutex> m_mutex;
    std::unique_ptr<cAppWindow> m_window;
    std::unique_ptr<sTextField> m_textField;
    bool m_returnFlag = false;
    std::unique_ptr<cOSViewController> m_view_controller;
    std::unique_ptr<cInputScript> m_script;
    int m_scriptLogSink = -1;
    bool m_scriptWaiting = false;
    std::chrono::steady_clock::time_point m_waitStart;

    bool m_launched = false;
    bool m_active = false;
    bool m_background = false;
    bool m_terminated = false;
    int m_exitCode = 0;
};

// Logs an uncaught exception with "(EE)" and aborts.
void installUncaughtExceptionHandler();

// The Linux application: SDL (windowed), the run loop and the delegate.
// launch, then runOnce until it answers false (or run), then finish.
class cApplication {
public:
    cApplication(Engine::cEngine& engine, sShellOptions options);
    // Ends the delegate, the window and SDL.
    ~cApplication();
    cApplication(const cApplication&) = delete;
    cApplication& operator=(const cApplication&) = delete;

    // SDL (falling back to headless when it cannot start), the script, the
    // launch of the delegate, the SDL alert and clipboard handlers, then the
    // first activation. False when the run cannot go on.
    bool launch();
    bool runOnce() { return m_loop->runOnce(); }
    void run() { m_loop->run(); }
    // The last frame to the screenshot file, then the quit sequence; answers
    // the exit code.
    int finish();

    cOSAppController& app() const { return *m_app; }
    cRunLoop& loop() const { return *m_loop; }
    const sShellOptions& options() const { return m_options; }

private:
    Engine::cEngine& m_engine;
    sShellOptions m_options;
    std::unique_ptr<cRunLoop> m_loop;
    std::unique_ptr<cOSAppController> m_app;
    bool m_sdlStarted = false;
    bool m_handlersInstalled = false;
    bool m_quitHandlerInstalled = false;
};

// The application loop that Engine::cEngine::run enters: launch, the run loop
// until a quit (window closed, SIGINT/SIGTERM, --frames, the script), the
// last frame to --screenshot, then the quit sequence. The application stays
// alive (its rendering context current) until releaseApplication, so that
// the engine's services are deleted over the context. Answers the exit code.
int runApplication(Engine::cEngine& engine, const sShellOptions& options);
// Ends the application kept by runApplication (after the engine was deleted).
void releaseApplication();
