/*
 * Shows queued hints one at a time in a balloon that points at a screen position. cToolTip reads
 * the hints, queues requests and opens and closes the balloon; cToolTipBack picks one of four
 * sprite sets from its flags and lays out the pieces and text. A hint goes from add() to the
 * queue, then into the balloon in update(), and is marked shown in the profile when it closes
 * there. The flags select the font as well, so a setPoint call must come before setText().
 */
#include "cToolTip.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cCountDown.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

// The index is the tip's place in m_tips. The constructor, refreshShownFlags() and update() have
// to agree on it, or a closed hint would come back.
const char* tipShownKey(int tip)
{
    return formatProfileProperty(PP_IS_TIP_SHOWN, tip);
}

} // namespace

// ---- cToolTipBack -------------------------------------------------------------

cToolTipBack::cToolTipBack(int id, const Engine::iXML* element) : guiObject(id)
{
    for (size_t i = 0; i < m_parts.size(); ++i) {
        const Engine::iXML* variant = childOf(element, kVariants[i]);
        // A missing variant leaves its pointers null, while a present one gets all four sprites.
        // That is why draw() can test the middle piece alone. The order of kVariants must match
        // the numbers from variant().
        if (!variant)
            continue;
        sParts& parts = m_parts[i];
        parts.arrowDelta << variant->getAttribute("arrow_delta");
        parts.left = std::make_unique<gfxSprite>(variant, "left");
        parts.middle = std::make_unique<gfxSprite>(variant, "middle");
        parts.right = std::make_unique<gfxSprite>(variant, "right");
        parts.arrow = std::make_unique<gfxSprite>(variant, "arrow");
        if (childOf(variant, "text"))
            parts.text = std::make_unique<gfxFont>(variant, "text");
    }
}

cToolTipBack::~cToolTipBack() = default;

int cToolTipBack::variant() const
{
    // The arrow flags are tested first because such balloons also carry Left or Right: ArrowUp
    // with Right is still 0. Side balloons have Left or Right alone.
    if (m_flags & ArrowUp)
        return 0;
    if (m_flags & ArrowDown)
        return 1;
    if (m_flags & Right)
        return 2;
    return 3;
}

gfxFont* cToolTipBack::text() const
{
    return m_parts[static_cast<size_t>(variant())].text.get();
}

void cToolTipBack::setPointUpDown(const Engine::cVector2& point, float width)
{
    m_x = std::trunc(point.x);
    m_y = std::trunc(point.y);
    // Set before setWidth(), which measures the pieces of the variant this flag selects.
    m_flags = point.y < static_cast<float>(screenHeight) / 2 ? ArrowUp : ArrowDown;
    setWidth(width);
    // The balloon is shifted so that its arrow meets the point. With an offset of 30, a point at x
    // = 100 puts the left edge at 70. In the right half, a point at 900 and a width of 300 put it
    // at 900 - 270 = 630.
    if (m_x < static_cast<float>(screenWidth) / 2) {
        m_flags |= Right;
        m_x -= m_arrowOffset;
    } else {
        m_flags |= Left;
        m_x -= m_width - m_arrowOffset;
    }
}

// m_x stays at the point itself here. The body extends to the right of it with Right and to the
// left with Left, which draw() and hitTest() work out.
void cToolTipBack::setPointSide(const Engine::cVector2& point, float width)
{
    m_x = std::trunc(point.x);
    m_y = std::trunc(point.y);
    m_flags = point.x < static_cast<float>(screenWidth) / 2 ? Right : Left;
    setWidth(width);
}

void cToolTipBack::setWidth(float width)
{
    sParts& parts = m_parts[static_cast<size_t>(variant())];
    const float piece = parts.middle ? static_cast<float>(parts.middle->getDrawWidth()) : 0.0f;
    if (piece <= 0.0f) {
        m_pieces = 0;
        m_width = 0;
    } else {
        // Whole pieces are used, so the width is rounded up: 250 with pieces of 40 gives 7 pieces
        // and a width of 280.
        m_pieces = static_cast<int>(std::ceil(width / piece));
        m_width = piece * static_cast<float>(m_pieces);
    }
    m_arrowOffset = parts.arrowDelta;
    if (parts.text) {
        // The text box takes the rounded width and keeps its height from the layout.
        const Engine::cVector2 size = parts.text->getSize();
        parts.text->setSize(Engine::cVector2(m_width, size.y));
    }
}

void cToolTipBack::setText(const Engine::cWString& text)
{
    if (gfxFont* font = this->text())
        font->setText(text);
}

bool cToolTipBack::hitTest(const Engine::cVector2& point)
{
    const sParts& parts = m_parts[static_cast<size_t>(variant())];
    const float height = parts.middle ? static_cast<float>(parts.middle->getDrawHeight()) : 0.0f;
    // The test is for Left alone, which means a side balloon whose m_x is its right edge. An up or
    // down balloon with Left already has its left edge in m_x.
    const float left = (m_flags == Left) ? m_x - m_width : m_x;
    return point.x >= left && point.x < left + m_width && point.y >= m_y && point.y < m_y + height;
}

void cToolTipBack::draw()
{
    sParts& parts = m_parts[static_cast<size_t>(variant())];
    if (!parts.middle)
        return;
    const float piece = static_cast<float>(parts.middle->getDrawWidth());
    const float x = m_x;
    const float y = m_y;
    // Distance of the arrow from the left edge, the reverse of the shift in setPointUpDown(): 630
    // + 270 is 900 again.
    const float a = (m_flags & Left) ? m_width - m_arrowOffset : m_arrowOffset;
    const Engine::cVector2 textAt = parts.text ? parts.text->getPosition() : Engine::cVector2(0, 0);
    auto drawMiddles = [&](float from) {
        for (int i = 0; i < m_pieces; ++i)
            parts.middle->draw(from + static_cast<float>(i) * piece, y);
    };
    if (m_flags & (ArrowUp | ArrowDown)) {
        parts.left->draw(x, y);
        drawMiddles(x);
        parts.right->draw(x + m_width, y);
        parts.arrow->draw(x + a, y);
        if (parts.text)
            parts.text->drawAt(Engine::cVector2(textAt.x + x, textAt.y + y));
    } else if (m_flags & Right) {
        parts.left->draw(x, y);
        drawMiddles(x);
        parts.right->draw(x + m_width, y);
        // Side balloons reuse the arrow sprite turned by a quarter, the other way in the last
        // branch, and place it at the height of the text's offset.
        parts.arrow->draw(x + a, y + textAt.y, kHalfPi, 1.0f, 0.0f);
        if (parts.text)
            parts.text->drawAt(Engine::cVector2(textAt.x + x, textAt.y + y));
    } else {
        parts.left->draw(x - m_width, y);
        drawMiddles(x - m_width);
        parts.right->draw(x, y);
        parts.arrow->draw(x + a - m_width, y + textAt.y, -kHalfPi, 1.0f, 0.0f);
        if (parts.text)
            parts.text->drawAt(Engine::cVector2(textAt.x + x - m_width, textAt.y + y));
    }
}

void cToolTipBack::reloadTextures()
{
    for (sParts& parts : m_parts) {
        for (gfxSprite* sprite : {parts.left.get(), parts.middle.get(), parts.right.get(), parts.arrow.get()})
            if (sprite)
                sprite->reloadTexture();
        if (parts.text)
            parts.text->reloadTexture();
    }
}

// ---- cToolTip ---------------------------------------------------------------------

cToolTip::cToolTip() : m_widgets(std::make_unique<guiManager>()), m_minimumTime(std::make_unique<cCountDown>())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    // Without the document there are no tips and no balloon, so add() turns every request down.
    if (!document)
        return;
    m_requiredTimeout << document->getAttribute("required_timeout");
    m_minimumTime->setDuration(m_requiredTimeout);
    if (const Engine::iXML* background = childOf(document.get(), "background"))
        m_widgets->addObject(new cToolTipBack(1, background));
    if (const Engine::iXML* tips = childOf(document.get(), "tips")) {
        const size_t count = tips->getChildCount();
        for (size_t i = 0; i < count; ++i) {
            Engine::iXML* child = nullptr;
            if (!tips->getChild(i, child) || !child)
                continue;
            sTip tip;
            tip.text = child->getAttribute("text");
            tip.width << child->getAttribute("width");
            tip.position << child->getAttribute("position");
            tip.delta << child->getAttribute("delta");
            // The size before push_back is the index this tip will get. A skipped child uses up no
            // number, so indices can differ from places in the layout.
            tip.shown = cGameState::getInt(tipShownKey(static_cast<int>(m_tips.size())), 0) != 0;
            m_tips.push_back(tip);
        }
    }
}

cToolTip::~cToolTip() = default;

cToolTipBack* cToolTip::balloon() const
{
    // Null when the layout has no background; update() then opens nothing.
    return dynamic_cast<cToolTipBack*>(m_widgets->getObject(1));
}

void cToolTip::add(unsigned tip, const float* point, bool modal, bool side)
{
    // A tip that is already queued is accepted again, and update() drops the spare. The two
    // coordinates are copied, so the caller's array is not needed afterwards.
    if (tip >= m_tips.size() || m_tips[tip].shown || !point)
        return;
    sQueue request;
    request.tip = static_cast<int>(tip);
    request.point[0] = point[0];
    request.point[1] = point[1];
    request.side = side;
    request.modal = modal;
    m_queue.push_back(request);
}

void cToolTip::addTip(unsigned tip, const float* point, bool modal)
{
    add(tip, point, modal, false);
}

void cToolTip::addSideTip(unsigned tip, const float* point, bool modal)
{
    add(tip, point, modal, true);
}

void cToolTip::removeTip(int tip)
{
    for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
        if (it->tip != tip)
            continue;
        m_queue.erase(it);
        if (m_shown && balloon() && balloon()->getTip() == tip)
            m_closeRequested = true;
        return;
    }
}

// Reads the flags again from the current profile, so hints it has not recorded can be queued once
// more.
void cToolTip::refreshShownFlags()
{
    for (size_t i = 0; i < m_tips.size(); ++i)
        m_tips[i].shown = cGameState::getInt(tipShownKey(static_cast<int>(i)), 0) != 0;
}

bool cToolTip::update(float dt)
{
    cToolTipBack* back = balloon();
    const bool wasShown = m_shown;
    if (m_shown) {
        bool closing = m_widgets->processInput(dt) == 1;
        const bool expired = m_minimumTime->tick(dt);
        // Tested before the poll below, so a touch must have been seen in an earlier frame of this
        // balloon before a change can close it. A touch that began before the balloon opened does
        // not count until it is polled.
        if (m_touchSeen && cApp::isTouchChanged(0)) {
            m_touchSeen = false;
            m_closeRequested = true;
            closing = true;
        }
        if (cApp::pollTouch(0))
            m_touchSeen = true;
        // A result of 1 from the widgets has to wait for the minimum time; a close request does
        // not. The hint is marked on closing, not on opening.
        if ((expired && closing) || m_closeRequested) {
            const int tip = back ? back->getTip() : -1;
            if (tip >= 0 && static_cast<size_t>(tip) < m_tips.size()) {
                m_tips[static_cast<size_t>(tip)].shown = true;
                cGameState::setInt(tipShownKey(tip), 1);
            }
            m_shown = false;
            m_closeRequested = false;
        }
    } else {
        // A hint queued again before its first balloon closed shows once.
        while (!m_queue.empty() && m_tips[static_cast<size_t>(m_queue.front().tip)].shown)
            m_queue.pop_front();
    }
    // wasShown leaves one frame without a balloon after a close. The next update() then skips
    // hints already shown before it opens another.
    if (!m_shown && !m_queue.empty() && back && !wasShown) {
        // A copy, because pop_front() destroys the entry.
        const sQueue request = m_queue.front();
        m_queue.pop_front();
        m_modal = request.modal;
        const sTip& tip = m_tips[static_cast<size_t>(request.tip)];
        const Engine::cVector2 point(request.point[0], request.point[1]);
        if (request.side)
            back->setPointSide(point, tip.width);
        else
            back->setPointUpDown(point, tip.width);
        back->setText(tip.text);
        back->setTip(request.tip);
        // A balloon the level hid with the queue shows with the next hint.
        back->m_visible = true;
        m_shown = true;
        m_touchSeen = false;
        m_minimumTime->restart();
    }
    return m_shown && m_modal;
}

void cToolTip::draw()
{
    // Queued points are screen coordinates, so all of them are dropped with the balloon. None is
    // marked as shown here, so the same hints can be added again.
    if (screenChanged) {
        m_queue.clear();
        m_shown = false;
        return;
    }
    if (m_shown)
        m_widgets->draw();
}
