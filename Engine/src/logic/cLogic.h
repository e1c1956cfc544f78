#pragma once
// The engine's frame loop (see iLogic.h).

#include "iLogic.h"

#include <cstdint>

namespace Engine {

class cLogic : public iLogic {
public:
    // While the frame rate is measured over less than this, it is kept.
    static constexpr float kFpsPeriod = 0.2f;

    cLogic() = default;
    ~cLogic() override = default;

    void setPause(bool paused) override;
    bool isPaused() const override { return m_paused; }
    void update() override;
    void render() override;
    const cVector2* getTouchOffset() const override { return &m_touchOffset; }
    void setPostUpdateHook(Hook hook) override { m_postUpdateHook = std::move(hook); }
    void setStopped(bool stopped) override { m_stopped = stopped; }
    bool isStopped() const override { return m_stopped; }
    void setRenderCallback(RenderCallback callback) override { m_renderCallback = std::move(callback); }
    void setUpdateCallback(UpdateCallback callback) override { m_updateCallback = std::move(callback); }
    void setPauseCallback(PauseCallback callback) override { m_pauseCallback = std::move(callback); }
    void setReloadProfileCallback(ReloadProfileCallback callback) override
    {
        m_reloadProfileCallback = std::move(callback);
    }
    void reloadProfile() override;

    float getFps() const { return m_fps; }
    // Milliseconds of the last update: its first phase and the gap between
    // two consecutive clock readings.
    float getUpdateTime() const { return m_updateTime; }
    float getSecondTime() const { return m_secondTime; }

private:
    float m_fps = 0;
    RenderCallback m_renderCallback;
    UpdateCallback m_updateCallback;
    PauseCallback m_pauseCallback;
    ReloadProfileCallback m_reloadProfileCallback;
    float m_updateTime = 0;
    float m_secondTime = 0;
    Hook m_postUpdateHook;
    bool m_paused = false;
    bool m_stopped = false;
    cVector2 m_touchOffset;
    float m_lastFpsTime = 0;
    unsigned m_frameCount = 0;
};

} // namespace Engine
