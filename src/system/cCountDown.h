#pragma once
// A count-down driven by frame times: restart() arms it, tick(dt) runs it
// down and answers true once it has run out (a new one is out already).

class cCountDown {
public:
    explicit cCountDown(float duration = 0.0f) : m_duration(duration) {}
    virtual ~cCountDown() = default;

    void setDuration(float duration) { m_duration = duration; }
    float getDuration() const { return m_duration; }
    float getRemaining() const { return m_remaining; }
    void restart() { m_remaining = m_duration; }
    bool tick(float dt);

private:
    float m_duration = 0.0f;
    float m_remaining = 0.0f;
};
