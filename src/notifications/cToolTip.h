#pragma once
// The tool-tip overlay: numbered hint balloons of "common/tooltip.xml" with
// an arrow pointing at a spot, queued by screens, each shown at most once
// per profile ("is_tip_%d_shown"). A modal balloon stops the overlay chain.

#include "cString.h"
#include "cVector2.h"
#include "system/widgets/guiObject.h"

#include <array>
#include <deque>
#include <memory>
#include <vector>

class cCountDown;
class gfxFont;
class gfxSprite;
class guiManager;
namespace Engine {
class iXML;
}

// The balloon: four variants (arrow up, down, balloon right of or left of
// the point), each with its arrow offset, end pieces, middle piece, arrow and text.
class cToolTipBack : public guiObject {
public:
    enum eFlags { ArrowUp = 1, ArrowDown = 2, Right = 4, Left = 8 };
    static constexpr const char* kVariants[4] = {"background_up", "background_dn", "background_el",
                                                 "background_ri"};

    cToolTipBack(int id, const Engine::iXML* element);
    ~cToolTipBack() override;

    void draw() override;
    bool hitTest(const Engine::cVector2& point) override;
    int onClick(bool down) override { return down ? 0 : 1; }
    Engine::cVector2 getPosition() override { return {m_x, m_y}; }
    void setPosition(const Engine::cVector2& position) override
    {
        m_x = position.x;
        m_y = position.y;
    }
    void reloadTextures() override;

    // Balloon above or below the point, the arrow at it.
    virtual void setPointUpDown(const Engine::cVector2& point, float width);
    // Balloon beside the point.
    virtual void setPointSide(const Engine::cVector2& point, float width);
    virtual void setText(const Engine::cWString& text);
    virtual void setTip(int tip) { m_tip = tip; }
    virtual int getTip() const { return m_tip; }
    virtual void setWidth(float width);

    int flags() const { return m_flags; }
    float width() const { return m_width; }
    float arrowOffset() const { return m_arrowOffset; }
    int pieces() const { return m_pieces; }
    // The variant in use: 0 up, 1 down, 2 right of the point, 3 left of it.
    int variant() const;
    gfxFont* text() const;

private:
    struct sParts {
        float arrowDelta = 0;
        std::unique_ptr<gfxSprite> left, middle, right, arrow;
        std::unique_ptr<gfxFont> text;
    };

    float m_width = 0;
    float m_arrowOffset = 0;
    int m_pieces = 0;
    float m_x = 0;
    float m_y = 0;
    int m_flags = 0;
    int m_tip = -1;
    std::array<sParts, 4> m_parts;
};

class cToolTip {
public:
    static constexpr const char* kFileName = "common/tooltip.xml";

    struct sTip {
        bool shown = false;
        Engine::cWString text;
        float width = 0;
        Engine::cVector2 position;
        Engine::cVector2 delta;
    };
    struct sQueue {
        int tip = 0;
        float point[2] = {0, 0};
        bool side = false;
        bool modal = false;
    };

    cToolTip();
    virtual ~cToolTip();
    cToolTip(const cToolTip&) = delete;
    cToolTip& operator=(const cToolTip&) = delete;

    void addTip(unsigned tip, const float* point, bool modal);
    void addSideTip(unsigned tip, const float* point, bool modal);
    void removeTip(int tip);
    void clear() { m_queue.clear(); }
    void refreshShownFlags();
    // True while a modal balloon is shown.
    virtual bool update(float dt);
    virtual void draw();

    bool isShown() const { return m_shown; }
    bool isModal() const { return m_modal; }
    const std::vector<sTip>& tips() const { return m_tips; }
    const std::deque<sQueue>& queue() const { return m_queue; }
    cToolTipBack* balloon() const;
    float requiredTimeout() const { return m_requiredTimeout; }

private:
    void add(unsigned tip, const float* point, bool modal, bool side);

    bool m_shown = false;
    bool m_modal = true;
    bool m_touchSeen = false;
    bool m_closeRequested = false;
    std::unique_ptr<guiManager> m_widgets;
    std::vector<sTip> m_tips;
    std::deque<sQueue> m_queue;
    std::unique_ptr<cCountDown> m_minimumTime;
    float m_requiredTimeout = 0;
};
