/*
 * Shows queued banners one at a time through a cycle of fading in, staying and fading out. m_timer
 * counts up while fading in and down in the other two states, and update() turns it into an alpha
 * that colours all banners. The end of a fade-out calls showNext(), which either starts the next
 * banner or leaves the panel idle.
 */
#include "cCollectHeroTowers.h"

#include "system/widgets/cBanner.h"
#include "system/cXmlHolder.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "iXML.h"

namespace {

// The order has to match eType, because showNext() compares the queued type with the index; the
// widget id is the index plus 1.
const char* const kBanners[3] = {"mission_over", "game_over", "management"};

void readSeconds(const Engine::iXML* layout, const char* name, float& out)
{
    if (layout && !layout->getAttribute(name).empty())
        out << layout->getAttribute(name);
}

} // namespace

cCollectHeroTowers::cCollectHeroTowers() : m_widgets(std::make_unique<guiManager>())
{
    const cXmlHolder layout{Engine::cString(kLayoutFile)};
    readLayout(layout.get());
}

cCollectHeroTowers::cCollectHeroTowers(const Engine::iXML* layout) : m_widgets(std::make_unique<guiManager>())
{
    readLayout(layout);
}

cCollectHeroTowers::~cCollectHeroTowers() = default;

void cCollectHeroTowers::readLayout(const Engine::iXML* layout)
{
    if (!layout)
        return;
    readSeconds(layout, "time_up", m_timeUp);
    readSeconds(layout, "time_down", m_timeDown);
    readSeconds(layout, "timeout", m_timeout);
    for (int i = 0; i < 3; ++i)
        m_widgets->addObject(new cBanner(i + 1, layout, kBanners[i]));
}

// Alpha goes into the top byte over white, cut down to a whole number: 0.5 gives 127, so
// 0x7FFFFFFF. It must stay within 0 to 1, as larger values overflow the byte.
uint32_t cCollectHeroTowers::colorWord(float alpha)
{
    return (static_cast<uint32_t>(static_cast<int>(alpha * 255.0f)) << 24) | 0xFFFFFFu;
}

// Removing one entry empties the queue, since start() adds two at the most and showNext() takes
// one straight away.
void cCollectHeroTowers::dropQueued()
{
    if (!m_queue.empty())
        m_queue.pop_back();
}

void cCollectHeroTowers::start(bool afterDefeat)
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    m_state = Idle;
    dropQueued();
    if (!afterDefeat) {
        // The queue is read from the back, so the banner pushed first is shown last.
        if (state->m_gameMode != 2)
            m_queue.push_back(Management);
        m_queue.push_back(MissionOver);
    }
    showNext();
}

void cCollectHeroTowers::showNext()
{
    // The state is left alone when nothing is queued, so callers set Idle beforehand.
    if (m_queue.empty())
        return;
    m_state = FadingIn;
    m_timer = 0.0f;
    const int32_t k = m_queue.back();
    m_queue.pop_back();
    for (int i = 0; i < 3; ++i)
        m_widgets->setVisible(i + 1, k == i);
    m_alpha = 0.0f;
    m_widgets->setColor(colorWord(0.0f));
    m_widgets->reset();
}

void cCollectHeroTowers::stop()
{
    m_state = Idle;
    dropQueued();
}

void cCollectHeroTowers::fadeOut(float dt)
{
    m_timer -= dt;
    // Also covers a fade time of 0, so the division below is never by zero.
    if (m_timer <= 0.0f) {
        m_state = Idle;
        m_timer = 0.0f;
        showNext();
        m_alpha = 0.0f;
    } else {
        m_alpha = m_timer / m_timeDown;
    }
}

void cCollectHeroTowers::update(float dt)
{
    m_widgets->processInput(dt);
    if (m_state == Idle)
        return;
    if (cApp::getTouchCount() == 0) {
        switch (m_state) {
        case FadingIn:
            m_timer += dt;
            if (m_timer >= m_timeUp) {
                m_state = Shown;
                m_timer = m_timeout;
                m_alpha = 1.0f;
            } else {
                m_alpha = m_timer / m_timeUp;
            }
            break;
        case Shown:
            m_timer -= dt;
            if (m_timer <= 0.0f) {
                m_timer = m_timeDown;
                m_state = FadingOut;
            }
            m_alpha = 1.0f;
            break;
        default:
            fadeOut(dt);
            break;
        }
    } else {
        // The timer is set only on entering the fade, so a finger held down does not keep
        // restarting it.
        if (m_state != FadingOut) {
            dropQueued();
            m_timer = m_timeDown;
            m_state = FadingOut;
        }
        fadeOut(dt);
    }
    m_widgets->setColor(colorWord(m_alpha));
}

void cCollectHeroTowers::draw()
{
    if (m_state != Idle)
        m_widgets->draw();
}
