#pragma once
// The Linux engine object: built by the program entry, its services built at
// the first activation (startEngineSubsystems) and deleted with it.

#include "iEngine.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Engine {

class iFileManager;
class iResourceManager;
class iConstants;
class iSettings;
class iStringManager;
class iTime;
class iInput;
class iGraphics;
class iLogic;
class cSoundManager;

class cEngine : public iEngine {
public:
    // Answers whether the internet connection is reachable now.
    using ReachabilitySource = std::function<bool()>;
    // Called before each service is created with its position (1 to 14) and
    // name; tests use it to watch the order or to make a step fail.
    using ServiceHook = std::function<void(int index, const char* name)>;

    // Throws "Object already exist." when an engine exists.
    explicit cEngine(const sStartParams& params);
    // Deletes the services in the fixed order; the purchase, achievements,
    // report and leaderboards globals are left alone.
    ~cEngine() override;

    // Enters the installed application loop and answers its exit code;
    // without one it logs an "(EE)" line and answers 1.
    int run() override;
    void* getWindow() const override { return m_window; }
    bool isNetworkAvailable() override;

    // size[1] = framebuffer width, size[0] = framebuffer height, when a GL
    // view is known; unchanged otherwise.
    void getFramebufferSize(int size[2]) const;

    // The reachability answer (default: some network interface other than
    // the loopback one is up and has an address).
    void setReachabilitySource(ReachabilitySource source);
    void setServiceHook(ServiceHook hook) { m_serviceHook = std::move(hook); }

private:
    friend bool startEngineSubsystems(cEngine& engine);

    bool buildServices();
    void deleteServices();

    std::unique_ptr<iFileManager> m_fileManager;
    std::unique_ptr<iResourceManager> m_resourceManager;
    std::unique_ptr<iConstants> m_constants;
    std::unique_ptr<iSettings> m_settings;
    std::unique_ptr<iStringManager> m_stringManager;
    std::unique_ptr<iTime> m_timer;
    std::unique_ptr<iInput> m_input;
    std::unique_ptr<iGraphics> m_graphics;
    std::unique_ptr<cSoundManager> m_soundManager;
    std::unique_ptr<iLogic> m_logic;

    ReachabilitySource m_reachability;
    ServiceHook m_serviceHook;
    uint32_t m_lastNetworkCheck = 0;
    bool m_networkAvailable = true;
};

// Builds the fourteen services in their fixed order the first time (later
// calls do nothing and answer true). A service that throws is freed, the
// services built before it are deleted again, the thrown text is shown with
// the caption "Fatal error!" and the answer is false: start-up must not go on
// (no initialise callback, no frames).
bool startEngineSubsystems(cEngine& engine);

// The root view controller's first start: builds the services unless they
// exist, then runs the initialise callback; its false answer shows "The user
// specific function is fail" with the caption "Fatal error!" and start-up
// goes on. Answers false only when the services could not be built: then
// neither the initialise callback nor any frame may run (no display link).
bool firstStart(cEngine& engine);

} // namespace Engine
