#pragma once
// The promo comics overlay: full-screen frames shown one after another for
// a fixed time each (or until "next" is tapped), each with an optional music
// track; the last frame offers a button that opens a web page named in the
// bundle configuration. Made at start-up, it holds the screens below it
// while shown; the map screen opens it.

#include "system/dialogs/cDialog.h"

#include "cString.h"

#include <memory>
#include <string>
#include <vector>

class guiImage;
class guiManager;
namespace Engine { class iXML; }

class cPromoComics : public cDialog {
public:
    static constexpr const char* kFileName = "promocomics/promocomics.xml";
    enum eButton { BTN_OPEN_PAGE = 1, BTN_NEXT = 2, BTN_CLOSE = 3 };

    cPromoComics();
    ~cPromoComics() override;

    void draw() override;
    // Always false: the overlay chain holds the screens through isShown.
    bool processInput(float dt) override;
    void show(bool visible) override;

    int currentFrame() const { return m_index; }
    int frameCount() const { return m_frameCount; }
    bool isLastFrame() const { return m_lastFrame; }
    float elapsed() const { return m_elapsed; }
    const std::string& link() const { return m_link; }
    guiManager* buttons() const { return m_buttons.get(); }

private:
    void build();
    void nextFrame();
    void showPicture();

    std::unique_ptr<Engine::iXML> m_document;
    int m_index = 0;
    int m_frameCount = 0;
    float m_frameDuration = 0.0f;
    float m_elapsed = 0.0f;
    float m_openPageTime = 0.0f;
    bool m_musicStarted = false;
    bool m_lastFrame = false;
    std::string m_link;
    std::vector<const Engine::iXML*> m_frames;
    std::unique_ptr<guiImage> m_picture;
    std::vector<std::string> m_music;
    std::unique_ptr<guiManager> m_buttons;
};
