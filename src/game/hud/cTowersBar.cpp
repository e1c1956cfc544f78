/*
 * Runs the tower bar as a small state machine: Shown, Hiding, Hidden, Showing and back to Shown.
 * In Shown a press on a tower or hero slot opens the tip and starts tracking the finger; a drag
 * then returns the remembered kind and sends the bar away. The other states move one shared offset
 * that is pushed to the tower slots and the hero slots. Collection mode lives both in the game
 * state and in this object, and decides which slots are drawn and listened to.
 */
#include "cTowersBar.h"

#include "game/cGame.h"
#include "cHeroSlots.h"
#include "cTowerSlot.h"
#include "game/towers/cNode.h"
#include "game/towers/cTowersHierarchy.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"

#include "Conversions.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "state/cResumeGame.h"
#include "notifications/cToolTip.h"
#include "iXML.h"

#include <cmath>

namespace {

bool isCoop(const cGameState& state) { return state.m_gameMode == 2; }

} // namespace

cTowersBar::cTowersBar()
    : m_layout(std::make_unique<cXmlHolder>(Engine::cString(kLayoutFile))),
      m_barWidgets(std::make_unique<guiManager>()), m_slotWidgets(std::make_unique<guiManager>())
{
    readLayout();
}

cTowersBar::cTowersBar(std::unique_ptr<Engine::iXML> layout)
    : m_layout(std::make_unique<cXmlHolder>(layout.release())), m_barWidgets(std::make_unique<guiManager>()),
      m_slotWidgets(std::make_unique<guiManager>())
{
    readLayout();
}

void cTowersBar::readLayout()
{
    const Engine::iXML* root = m_layout->get();
    // An absent attribute keeps the default. With a hide delta of 0 the bar does not move, but it
    // still passes through the sliding states.
    if (root && !root->getAttribute("hide_delta").empty())
        m_hideDelta << root->getAttribute("hide_delta");
    if (const Engine::iXML* done = childOf(root, "btndone")) {
        auto* button = new guiButtonEx(kDoneId, done);
        // Stays hidden until setHeroPlacement(true) shows it.
        button->m_visible = false;
        m_barWidgets->addObject(button);
    }
    if (const Engine::iXML* tips = childOf(root, "tips")) {
        for (size_t i = 0; i < kMaxSlots; ++i) {
            Engine::iXML* child = nullptr;
            // Stopping at the first gap keeps an index into m_tipTexts equal to the kind.
            if (!tips->getChild(i, child) || !child)
                break;
            m_tipTexts.push_back(child->getAttribute("text"));
        }
    }
    if (const Engine::iXML* tip = childOf(root, "tip")) {
        if (!tip->getAttribute("delta").empty())
            m_tipDelta << tip->getAttribute("delta");
        if (!tip->getAttribute("width").empty())
            m_tipWidth << tip->getAttribute("width");
        if (!tip->getAttribute("hide_length").empty())
            m_dragLength << tip->getAttribute("hide_length");
        m_tip = new cToolTipBack(kTipId, tip);
        m_tip->m_visible = false;
        m_barWidgets->addObject(m_tip);
    }
    if (const Engine::iXML* slots = childOf(root, "slots")) {
        const cTowersHierarchy* tree = cApp::m_towersHierarchy;
        for (size_t i = 0; i < kMaxSlots; ++i) {
            Engine::iXML* child = nullptr;
            // A missing child is skipped here, not an end: ids come from the index, so later slots
            // keep their kind.
            if (!slots->getChild(i, child) || !child)
                continue;
            // Ids start at 1 because update() reads 0 from the manager as no slot pressed; kind 0
            // has id 1.
            auto* slot = new cTowerSlot(static_cast<int>(i) + 1, child);
            const cNode* node = tree ? tree->getNode(static_cast<unsigned>(i)) : nullptr;
            slot->setPrice(node ? node->getPrice(0) : 0);
            m_slotWidgets->addObject(slot);
        }
    }
    m_heroSlots = std::make_unique<cHeroSlots>(root);
}

cTowersBar::~cTowersBar() = default;

cTowerSlot* cTowersBar::getSlot(int kind) const
{
    if (kind < 0 || kind >= kMaxSlots)
        return nullptr;
    // An id that belongs to no tower slot ends as null through the cast.
    return dynamic_cast<cTowerSlot*>(m_slotWidgets->getObject(kind + 1));
}

Engine::cWString cTowersBar::tipText(int kind) const
{
    if (kind < 0 || static_cast<size_t>(kind) >= m_tipTexts.size())
        return Engine::cWString();
    return m_tipTexts[static_cast<size_t>(kind)];
}

// Ends the finger tracking and hides the tip. The slide state and m_idle are left to the caller.
void cTowersBar::stopTracking()
{
    m_tracking = false;
    if (m_tip)
        m_tip->m_visible = false;
}

// Sets both copies of the collection flag: update() reads the one in the game state, draw() the
// one here, so they must change together.
void cTowersBar::setHeroPlacement(bool on)
{
    if (cGameState* state = cApp::m_gameState)
        state->m_collectingHeroes = on;
    m_collecting = on;
    m_heroSlots->rebuild();
    stopTracking();
    m_barWidgets->setVisible(kDoneId, on);
}

// m_idle drops when a slot is pressed and returns when the tracked finger drags away or lifts, so
// a bar in Shown can still be busy.
bool cTowersBar::isIdle() const
{
    return m_slide == Shown && m_idle && m_heroSlots->isDialogClosed();
}

int cTowersBar::readHeroSlots() { return m_heroSlots->readFromState(); }

void cTowersBar::writeHeroSlots(bool rebuild) { m_heroSlots->writeToState(rebuild); }

bool cTowersBar::getSlotPoint(int kind, Engine::cVector2& out) const
{
    cTowerSlot* slot = getSlot(kind);
    if (!slot)
        return false;
    slot->getTipPoint(out);
    return true;
}

// Just the hero slots are stored; slide, tracking and collection flags are not part of the save.
void cTowersBar::save(Engine::iFile* file)
{
    if (file)
        m_heroSlots->save(file);
}

void cTowersBar::load(Engine::iFile* file)
{
    if (file)
        m_heroSlots->load(file);
}

// Input is taken in a fixed order: an open hero dialog, the done button, then the slots. A return
// value other than -1 comes from a drag alone, on a later frame than the press that chose the
// kind.
int cTowersBar::update(float dt, bool* fromHero)
{
    cGameState* state = cApp::m_gameState;
    if (!state)
        return -1;
    // An open dialog takes the whole frame, so neither the buttons nor the slide advance.
    if (!m_heroSlots->isDialogClosed()) {
        m_heroSlots->onTap(dt);
        return -1;
    }
    // Leaves the collection with the same steps as setHeroPlacement(false), and also sets the
    // resume flag and deletes the stored resume game.
    if (m_barWidgets->processInput(dt) == kDoneId) {
        state->m_resumeFlag = true;
        deleteResumeGame();
        state->m_collectingHeroes = false;
        m_collecting = false;
        m_heroSlots->rebuild();
        stopTracking();
        m_barWidgets->setVisible(kDoneId, false);
        return -1;
    }
    if (isCoop(*state) && state->m_collectingHeroes)
        return -1;
    int d = 0;
    int c = -1;
    const cGame* game = cGame::get();
    // Under a modal window d and c keep their "nothing pressed" values, while the slide below goes
    // on.
    if (!game || !game->isModalActive()) {
        d = m_slotWidgets->processInput(dt);
        c = m_heroSlots->onTap(dt);
    }
    switch (m_slide) {
    case Shown: {
        Engine::cVector2 touch;
        if (m_tracking) {
            const bool down = cApp::isTouchDown(0, &touch);
            const float distance = std::hypot(touch.x - m_pressPoint.x, touch.y - m_pressPoint.y);
            // With the default length of 5, a press at (100, 100) moved to (103, 104) is exactly 5
            // away and no drag; (104, 104) is about 5.7 away and is one.
            const bool dragged = down && distance > m_dragLength;
            // A lifted finger also goes through Hiding. With no touch left, the next frames pass
            // to Showing and then Shown with the offset still 0, so a plain tap does not move the
            // bar.
            if (dragged || !down) {
                stopTracking();
                m_slide = Hiding;
                m_idle = true;
                if (dragged) {
                    if (fromHero)
                        *fromHero = m_pressedHero;
                    return m_pressedIndex;
                }
            }
        }
        Engine::cVector2 tipPoint;
        // During the collection tower presses are ignored and hero slots alone count.
        if (d == 0 || state->m_collectingHeroes) {
            if (c == -1)
                return -1;
            tipPoint = m_heroSlots->getTappedPoint();
            tipPoint.x += m_heroSlots->getIconsStep().x / 2.0f;
            m_pressedHero = true;
            if (c < 0)
                return -1;
        } else {
            cTowerSlot* slot = dynamic_cast<cTowerSlot*>(m_slotWidgets->getObject(d));
            if (d < 1 || !slot)
                return -1;
            slot->getTipPoint(tipPoint);
            state->m_selectedHeroSlot = 0;
            m_pressedHero = false;
            // Back from the widget id to the kind: id 3 is kind 2.
            c = d - 1;
        }
        if (m_tip) {
            m_tip->setPointUpDown(Engine::cVector2(tipPoint.x + m_tipDelta.x, tipPoint.y + m_tipDelta.y), m_tipWidth);
            m_tip->setText(tipText(c));
            m_tip->m_visible = true;
        }
        m_tracking = true;
        // Records where the press began; the drag distance is measured from here on later frames.
        cApp::isTouchDown(0, &m_pressPoint);
        m_pressedIndex = c;
        m_idle = false;
        return -1;
    }
    // The bar moves away while a finger is down and is clamped at the end. With a hide delta of
    // 100 and frames of 0.1 s the offset goes 30, 60, 90, then 100 instead of 120.
    case Hiding:
        if (cApp::getTouchCount() > 0) {
            m_slideOffset += kSlideSpeed * dt;
            if (m_slideOffset > m_hideDelta) {
                m_slideOffset = m_hideDelta;
                m_slide = Hidden;
            }
        } else {
            m_slide = Showing;
        }
        break;
    case Hidden:
        if (cApp::getTouchCount() == 0)
            m_slide = Showing;
        break;
    case Showing:
        m_slideOffset -= kSlideSpeed * dt;
        // The offset is set to exactly 0 and still pushed below on this frame. Shown returns early
        // and does not push it, so a remainder would stay.
        if (m_slideOffset <= 0.0f) {
            m_slideOffset = 0.0f;
            m_slide = Shown;
        }
        break;
    default:
        m_slide = Shown;
        break;
    }
    const Engine::cVector2 offset(0.0f, -m_slideOffset);
    m_slotWidgets->setOffset(offset);
    m_heroSlots->setOffset(offset);
    return -1;
}

void cTowersBar::draw()
{
    const cGameState* state = cApp::m_gameState;
    if (!state)
        return;
    if (!m_collecting)
        m_slotWidgets->draw();
    if (!(isCoop(*state) && m_collecting))
        m_heroSlots->draw();
    // Drawn last so that the tip and the done button lie over the slots.
    m_barWidgets->draw();
}

const Engine::iXML* cTowersBar::getLayout() const { return m_layout ? m_layout->get() : nullptr; }
