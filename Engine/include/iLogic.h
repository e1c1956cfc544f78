#pragma once
// The engine's frame loop: the frame driver calls update and then render once
// per display refresh. Main thread only.

#include "cSingleton.h"
#include "cVector2.h"

#include <functional>

namespace Engine {

class iLogic : public cSingleton<iLogic> {
public:
    using RenderCallback = std::function<void()>;
    using UpdateCallback = std::function<void(float frameTime)>;
    using PauseCallback = std::function<void(bool paused)>;
    using ReloadProfileCallback = std::function<void()>;
    using Hook = std::function<void()>;

    ~iLogic() override = default;

    // Calls the pause callback with the flag (also when it does not change),
    // then stores it.
    virtual void setPause(bool paused) = 0;
    virtual bool isPaused() const = 0;
    virtual void update() = 0;
    virtual void render() = 0;
    // The last touch position relative to the viewport, in virtual units.
    virtual const cVector2* getTouchOffset() const = 0;
    // Called after the view passes of every unpaused update.
    virtual void setPostUpdateHook(Hook hook) = 0;
    // A stopped loop only sweeps the discarded views.
    virtual void setStopped(bool stopped) = 0;
    virtual bool isStopped() const = 0;
    virtual void setRenderCallback(RenderCallback callback) = 0;
    virtual void setUpdateCallback(UpdateCallback callback) = 0;
    virtual void setPauseCallback(PauseCallback callback) = 0;
    virtual void setReloadProfileCallback(ReloadProfileCallback callback) = 0;
    virtual void reloadProfile() = 0;
};

} // namespace Engine
