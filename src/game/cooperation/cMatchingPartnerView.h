#pragma once
// The partner-search notice of the map screen, built from
// "missionselector/cooperation_connecting.xml" with its running
// "in_progress_animation". Any of its buttons (or the back key) cancels the
// search; the right one (result 2) reports the cancel.

#include "system/dialogs/cDialog.h"

#include <memory>

class gfxAnimation2;

class cMatchingPartnerView : public cDialog {
public:
    explicit cMatchingPartnerView(const Engine::iXML* element);
    ~cMatchingPartnerView() override;

    void draw() override;
    bool processInput(float frameTime) override;
    // 1 when the player cancels.
    int input(float frameTime) { return processInput(frameTime) ? 1 : 0; }
    gfxAnimation2* getAnimation() const { return m_animation.get(); }

private:
    std::unique_ptr<gfxAnimation2> m_animation;
};
