#pragma once
// The game's application delegate: the platform delegate with the game's
// launch, local-notification and termination handlers, and the screen
// idle timer switched through SDL's screen saver when there is a window.
// Header only: the program entry and the tests (which link the platform
// library) use it; the game library does not.

#include "AppGlue.h"
#include "cOSAppController.h"

#include <SDL.h>

class cGameAppController : public cOSAppController {
public:
    using cOSAppController::cOSAppController;
    ~cGameAppController() override { setIdleTimerHandler(nullptr); }

    void applicationDidFinishLaunchingNotify() override
    {
        if (window() && window()->sdl())
            setIdleTimerHandler([](bool enabled) {
                if (enabled)
                    SDL_EnableScreenSaver();
                else
                    SDL_DisableScreenSaver();
            });
        ::applicationDidFinishLaunchingNotify();
    }
    void didReceiveLocalNotificationNotify(const Platform::sLocalNotification& notification) override
    {
        ::didReceiveLocalNotificationNotify(&notification);
    }
    void applicationWillTerminateNotify() override { ::applicationWillTerminateNotify(); }
    void scriptMissionNotify(uint32_t worldNumber, uint32_t mission) override
    {
        ::requestScriptedMission(worldNumber, mission);
    }

    static std::unique_ptr<cOSAppController> make(Engine::cEngine& engine, const sShellOptions& options)
    {
        return std::make_unique<cGameAppController>(engine, options);
    }
};
