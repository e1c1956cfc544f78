#pragma once
// A button whose knob moves along a track between a minimum and a maximum;
// its flick scroller turns drags and flicks over the owner's area into value
// changes with momentum.

#include "system/buttons/guiButton.h"

#include "cRect.h"
#include "cVector2.h"

#include <memory>

class cFlickScroll;

class guiSlider : public guiButton {
public:
    // The parent's child of that tag is the knob's button element; its own
    // "button" child gives the track ("vertical", "position", "length",
    // "min", "max"). Without that child the slider has no track and no
    // flick scroller.
    guiSlider(int id, const Engine::iXML* parent, const char* tag);
    ~guiSlider() override;

    void draw() override;
    int update(float frameTime) override;
    bool hitTest(const Engine::cVector2& point) override;
    void onMove(const Engine::cVector2& point) override;
    // Also the flick scroller's origin.
    void setOffset(const Engine::cVector2& offset) override;

    // Re-applies the value within the new range.
    virtual void setRange(float minimum, float maximum);
    virtual float getValue() { return m_value; }
    // Clamped to [minimum, maximum].
    virtual void setValue(float value);

    // The flick scroller starts drags only inside this rectangle (relative
    // to the offset).
    void setTouchRect(const Engine::cRect& rect);

    float getMinimum() const { return m_min; }
    float getMaximum() const { return m_max; }
    bool isVertical() const { return m_vertical; }
    bool isSettled() const { return m_settled; }
    int getTrackLength() const { return m_length; }
    const Engine::cVector2& getTrackPosition() const { return m_trackPosition; }
    const Engine::cRect* getTrackRect() const { return m_trackRect.get(); }
    cFlickScroll* getFlickScroll() const { return m_flick.get(); }

    // The content length in units that the whole range stands for (set by
    // the list that owns the slider).
    float m_scrollLength = 0.0f;

protected:
    float m_value = 0.0f;
    float m_min = 0.0f;
    float m_max = 0.0f;
    bool m_vertical = false;
    bool m_settled = true;
    bool m_ignoreWheel = false;
    int m_length = 0;
    Engine::cVector2 m_trackPosition;
    std::unique_ptr<Engine::cRect> m_trackRect;
    std::unique_ptr<cFlickScroll> m_flick;
};
