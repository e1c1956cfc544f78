#pragma once
// The control shown beside prize-box notifications (notification kind 27).
// For now it keeps its place and its shown state; its pictures come with the
// notification banner.

#include "cVector2.h"

namespace Engine {
class iXML;
}

class cPrizeBoxAdditionalContol {
public:
    static constexpr int kNotificationKind = 27;

    cPrizeBoxAdditionalContol() = default;
    virtual ~cPrizeBoxAdditionalContol() = default;

    virtual void move(const Engine::cVector2& offset) { m_offset = offset; }
    virtual void onShown() { m_shown = true; }
    virtual void draw() {}
    virtual void onHidden() { m_shown = false; }
    virtual void release() { m_shown = false; }
    // Takes the "game/game.xml" document; nothing of it is read yet.
    void readSettings(const Engine::iXML* document) { (void)document; }

    bool isShown() const { return m_shown; }
    const Engine::cVector2& offset() const { return m_offset; }

private:
    Engine::cVector2 m_offset;
    bool m_shown = false;
};
