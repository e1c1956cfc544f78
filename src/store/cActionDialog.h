#pragma once
// The offer messages overlay ("actions/action_dialog.xml"): queued records
// of a title, a text, an icon and a picture address are shown one after
// the other, each for at least 2 seconds of wall time; the last one stays
// until its ok button.

#include "cRealTimeCountDown.h"
#include "system/dialogs/cDialog.h"

#include <deque>
#include <memory>
#include <string>

class gfxWebSprite;
class guiButtonEx;
class guiText;

class cActionDialog : public cDialog {
public:
    static constexpr const char* kFileName = "actions/action_dialog.xml";
    static constexpr float kDisplaySeconds = 2.0f;

    struct sActionDialog {
        std::string title;
        std::string message;
        std::string iconUrl;
        std::string pictureUrl;
    };

    cActionDialog();
    ~cActionDialog() override;

    void push(const sActionDialog& record) { m_queue.push_back(record); }
    // true: shows the current record while its time runs, else the next
    // queued one (nothing when none waits); false hides.
    void show(bool visible) override;
    // True when its ok button (or id 2) hid it.
    bool processInput(float frameTime) override;
    void draw() override;

    size_t queued() const { return m_queue.size(); }
    guiText* title() const { return m_title; }
    guiText* message() const { return m_message; }
    const gfxWebSprite* icon() const { return m_icon.get(); }
    const gfxWebSprite* picture() const { return m_picture.get(); }

private:
    guiButtonEx* m_ok = nullptr;
    guiText* m_title = nullptr;
    guiText* m_message = nullptr;
    std::unique_ptr<gfxWebSprite> m_icon;
    std::unique_ptr<gfxWebSprite> m_picture;
    std::deque<sActionDialog> m_queue;
    cRealTimeCountDown m_countDown{0.0f};
};
