#pragma once
// A button carrying an animated bar that runs from its first value to its
// target, and an effect that flares at the bar's end when the run starts.

#include "guiButton.h"

#include "cVector2.h"

#include <memory>

class cAnimatedProgress;
class cEmitter;

class guiProgressButton : public guiButton {
public:
    // The button from the parent's child of that tag; the bar starts at
    // target and runs from value to target on the first visible update.
    guiProgressButton(int id, const Engine::iXML* parent, const char* tag, float value, float target);
    // Takes the flare off the particle manager's free emitters, deletes it,
    // then the bar.
    ~guiProgressButton() override;

    void draw() override;
    int update(float frameTime) override;
    // The run has been started.
    bool isFinished() override;
    // "progress_control" (the bar) and "update_particle" (the flare).
    void load(const Engine::iXML* element) override;

    cAnimatedProgress* getBar() const { return m_bar.get(); }
    cEmitter* getFlare() const { return m_flare; }
    const Engine::cVector2& getFlarePosition() const { return m_flarePosition; }
    bool isFlarePending() const { return m_flarePending; }

private:
    void deleteFlare();

    std::unique_ptr<cAnimatedProgress> m_bar;
    float m_previous;
    float m_target;
    bool m_flarePending = false;
    cEmitter* m_flare = nullptr;
    Engine::cVector2 m_flarePosition{0, 0};
};
