#pragma once
// The seasonal figure of "game/halloween_2013_complexity_selector_view.xml"
// with its difficulty selector: the easy choice starts an amenity, the hard
// one a nasty, each crediting its stars of "complexities"; the level waits
// while it is shown.

#include "cVector2.h"

#include <memory>

class gfxSprite;
class guiManager;

class cEvilView {
public:
    static constexpr const char* kFileName = "game/halloween_2013_complexity_selector_view.xml";
    static constexpr int kEasyId = 1;
    static constexpr int kHardId = 2;

    cEvilView();
    ~cEvilView();
    cEvilView(const cEvilView&) = delete;
    cEvilView& operator=(const cEvilView&) = delete;

    // Whether it appears for that wave value: -1 always, 0 never, else by
    // its appearing chance; an appearing view pauses the level.
    bool tryShow(int wave);
    // The selector's input; a choice runs the level's seasonal step.
    void update(float dt);
    // The easy (amenity) or hard (nasty) choice, as the buttons make it.
    void choose(bool hard);
    void draw();
    bool isActive() const { return m_active; }
    float getProbability() const { return m_probability; }

private:
    bool m_active = false;
    float m_probability = 0.0f;
    int m_easyStars = 0;
    int m_hardStars = 0;
    Engine::cVector2 m_position;
    std::unique_ptr<gfxSprite> m_figure;
    std::unique_ptr<guiManager> m_widgets;
};
