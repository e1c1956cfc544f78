#pragma once
// The control shown beside prize-box notifications (notification kind 27).
// For now it keeps its place and its shown state; its pictures come with the
// notification banner.

#include "cNotificationControl.h"
#include "cVector2.h"

namespace Engine {
class iXML;
}

class cPrizeBoxAdditionalContol : public cNotificationControl {
public:
    static constexpr int kNotificationKind = 27;

    cPrizeBoxAdditionalContol() = default;
    ~cPrizeBoxAdditionalContol() override = default;

    void move(const Engine::cVector2& offset) override { m_offset = Engine::cVector2(m_offset.x + offset.x, m_offset.y + offset.y); }
    void onShown() override { m_shown = true; }
    void draw() override {}
    void onHidden() override { m_shown = false; }
    void release() override { m_shown = false; }
    // Takes the "game/game.xml" document; nothing of it is read yet.
    void readSettings(const Engine::iXML* document) { (void)document; }

    bool isShown() const { return m_shown; }
    const Engine::cVector2& offset() const { return m_offset; }

private:
    Engine::cVector2 m_offset;
    bool m_shown = false;
};
