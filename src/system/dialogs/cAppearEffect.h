#pragma once
// A dialog flying in from a point of the screen (optionally growing from
// nothing) and back out, by moving and zooming the renderer's camera.

#include "cMultiListenerSignal.h"
#include "cVector2.h"

namespace Engine { class iXML; }

class iAppearEffect {
public:
    virtual ~iAppearEffect() = default;

    virtual void load(const Engine::iXML* element, const char* childName) = 0;
    // true just before the holder draws, false just after.
    virtual void applyTransform(bool before) = 0;
    virtual void start(bool show) = 0;
    virtual void update(float dt) = 0;
    virtual bool isFinished() const = 0;
    virtual bool isHiding() const = 0;

    cMultiListenerSignal0 m_appearStarted;
    cMultiListenerSignal0 m_appeared;
    cMultiListenerSignal0 m_hideStarted;
    cMultiListenerSignal0 m_hidden;
};

class cAppearEffect : public iAppearEffect {
public:
    void load(const Engine::iXML* element, const char* childName) override;
    void applyTransform(bool before) override;
    void start(bool show) override;
    void update(float dt) override;
    bool isFinished() const override { return m_elapsed >= m_appearTime; }
    bool isHiding() const override { return !m_showing; }

    const Engine::cVector2& getOffset() const { return m_offset; }
    float getStartZoom() const { return m_startZoom; }

private:
    Engine::cVector2 m_offset{0, 0};
    float m_startZoom = 1.0f;
    float m_appearTime = 0;
    float m_elapsed = 0;
    bool m_showing = false;
    float m_delay = 0;
    Engine::cVector2 m_appearPos{0, 0};
    int m_appearAnchor = 0;
    float m_savedX = 0, m_savedY = 0, m_savedZoom = 1.0f;
};
