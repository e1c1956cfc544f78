#pragma once
// A pulsing highlight added to the RGB of the sprites drawn between begin
// and end, through texture unit 1.

class cGlow {
public:
    cGlow(float red, float green, float blue);
    virtual ~cGlow();

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    void begin();
    void end();
    void update(float dt);

    float getPhase() const { return m_phase; }
    // The colour begin adds: factors * (0.5 + 0.5 sin phase), alpha 1.
    const float* getConstantColor() const { return m_constant; }

private:
    void switchOffState();

    bool m_enabled = false;
    float m_phase = 0;
    float m_speed = 3.0f;
    float m_red, m_green, m_blue;
    float m_constant[4] = {0, 0, 0, 1.0f};
};
