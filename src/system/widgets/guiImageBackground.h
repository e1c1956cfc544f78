#pragma once
// An image that fades in when its dialog is shown and out when it is hidden.

#include "guiImage.h"

class guiImageBackground : public guiImage {
public:
    // Alpha units per second.
    static constexpr float kFadeSpeed = 5.0f;

    guiImageBackground(int id, const Engine::iXML* parent, const char* tag);
    guiImageBackground(int id, const Engine::iXML* element);

    int update(float frameTime) override;
    void onShow() override;
    void onHide() override;

    // 0 idle, 1 fading in, 2 fading out.
    int getFadeState() const { return m_fadeState; }
    float getFadeAlpha() const { return m_alpha; }

protected:
    int m_fadeState = 0;
    float m_alpha = 1.0f;
};
