#pragma once
// The one engine object of the process: the game's callbacks, the hooks the
// frame driver calls, the text-entry block and the links to the platform
// shell's window, view and root view controller. Main thread only.

#include "cMultiListenerSignal.h"
#include "cSingleton.h"
#include "cString.h"
#include "sStartParams.h"

#include <functional>
#include <vector>

namespace Engine {

class cEngine;

// A part of the program that is told when the engine goes away.
class iComponent {
public:
    virtual ~iComponent() = default;
    virtual void shutdown() = 0;
};

// A loader the logic loop steps once per frame.
class iResourceLoader {
public:
    virtual ~iResourceLoader() = default;
    virtual void update() = 0;
};

// What the engine asks of the OpenGL view (implemented by the platform shell).
class iGLView {
public:
    virtual ~iGLView() = default;
    virtual int getFramebufferWidth() const = 0;
    virtual int getFramebufferHeight() const = 0;
};

// What the engine asks of the root view controller (implemented by the platform shell).
class iRootViewController {
public:
    virtual ~iRootViewController() = default;
    virtual void startBanner() = 0;
    virtual void stopBanner() = 0;
};

class iEngine : public cSingleton<iEngine> {
public:
    using FrameHook = void (*)(void* userData);
    using EventHook = std::function<void()>;
    using TextCallback = std::function<void(const cWString& text, void* userData)>;

    iEngine() = default;
    // Shuts the registered components down (in list order) and forgets them.
    ~iEngine() override;

    // Hands control to the application loop; answers the loop's exit code.
    // This default body runs one frame's purchase update and the frame hook.
    virtual int run();
    virtual void callEventHook();
    // The game's initialise callback with the user word; true without one.
    virtual bool onInit();
    // The game's shut-down callback with the user word; true without one.
    virtual bool onShutdown();
    virtual void* getWindow() const = 0;
    // No effect on this platform.
    virtual void runBackup(const cString& path);
    // Whether the internet is reachable; asked at most once per 20 seconds.
    virtual bool isNetworkAvailable() = 0;
    // Start or stop the root view controller's banner while banners are enabled.
    virtual void showBanner();
    virtual void hideBanner();

    // Raised by game code that finds the network unavailable.
    cMultiListenerSignal0 m_offlineSignal;
    FrameHook m_frameHook = nullptr;
    void* m_frameHookData = nullptr;
    StartCallback m_initCallback;
    StartCallback m_shutdownCallback;
    void* m_userData = nullptr;
    iResourceLoader* m_resourceLoader = nullptr;
    std::vector<iComponent*> m_components;   // not owned
    EventHook m_eventHook;

    // Set by the platform shell; not owned.
    iGLView* m_glView = nullptr;
    void* m_window = nullptr;
    iRootViewController* m_viewController = nullptr;

    bool m_subsystemsStarted = false;
    bool m_bannersEnabled = false;

    // Text entry through the platform's hidden text field.
    float m_textColor[4] = {0, 0, 0, 0};
    cWString m_text;
    TextCallback m_textReturnCallback;
    TextCallback m_textChangeCallback;
    TextCallback m_textCancelCallback;
    void* m_textUserData = nullptr;
    int m_textLimit = 60;   // the most characters the text field accepts
};

// Creates the engine from the start record; the caller owns it.
cEngine* createEngine(const sStartParams& params);

// Shows the fatal-error alert (no hook).
void fatalError(const cString& message, const cString& caption);

// The platform application loop that cEngine::run enters. The platform shell
// installs it before run; it answers the process exit code.
using ApplicationLoop = std::function<int(cEngine& engine)>;
void setApplicationLoop(ApplicationLoop loop);
const ApplicationLoop& getApplicationLoop();

} // namespace Engine

// Set by startEngineSubsystems when the screen's mode is not an exact
// multiple of its bounds on a retina device.
extern bool g_odd_retina_scale;
