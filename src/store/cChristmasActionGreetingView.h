#pragma once
// The Christmas greeting overlay ("game/christmas_action_greeting_view.xml"):
// up to eight prize-box sprites, one lit per box the player has found, over
// a particle background. Either side button hides it.

#include "system/dialogs/cDialog.h"
#include "system/particles/cBackground.h"

#include <memory>
#include <vector>

class gfxSprite;

class cChristmasActionGreetingView : public cDialog {
public:
    static constexpr const char* kFileName = "game/christmas_action_greeting_view.xml";
    static constexpr size_t kMaxBoxes = 8;

    cChristmasActionGreetingView();
    ~cChristmasActionGreetingView() override;

    // Reads the layout once (the shell's loading step calls it every frame).
    void load();
    void draw() override;
    bool processInput(float frameTime) override;
    // Lights one sprite per found box.
    void show(bool visible) override;

    size_t getSpriteCount() const { return m_boxes.size(); }
    bool isSpriteVisible(size_t i) const { return i < m_boxes.size() && m_boxes[i].visible; }

private:
    struct sBox {
        std::unique_ptr<gfxSprite> sprite;
        bool visible = false;
    };
    static void onButton(void* data);

    cBackground m_background;
    std::vector<sBox> m_boxes;
};
