#pragma once
// A number that counts towards its target in "speed" seconds, with a glow.

#include "guiText.h"

#include <memory>

class cGlow;

class cAnimatedText : public guiText {
public:
    cAnimatedText(int id, const Engine::iXML* parent, const char* tag);
    ~cAnimatedText() override;

    void draw() override;
    int update(float frameTime) override;
    // The target equals the current value truncated to an integer.
    bool isFinished() override;

    virtual void setValue(int value, bool immediately);
    virtual void getTextPosition(Engine::cVector2& out);
    virtual void setGlowEnabled(bool enabled);

    float getCurrentValue() const { return m_current; }
    int getTargetValue() const { return m_target; }
    float getRate() const { return m_rate; }
    cGlow* getGlow() const { return m_glow.get(); }

protected:
    void showCurrent();

    float m_speed = 1.0f;
    float m_rate = 0.0f;
    float m_current = 0.0f;
    int m_target = 0;
    std::unique_ptr<cGlow> m_glow;
};
