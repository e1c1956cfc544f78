/*
 * Queues notifications and plays them one at a time as a banner that slides in, rests and slides
 * out. A show() that is not silent marks the kind, credits its stars, completes its achievement
 * and saves, all before the banner appears; update() later takes the entry from the queue and
 * builds the widgets from the layout document. The shown mask links the two halves: it refuses
 * repeats and decides when the all-shown notice is due. Call load() before the first show(),
 * because it fills that mask. An attached control gets its calls from update() and is drawn over
 * the banner.
 */
#include "cNotification.h"

#include "Conversions.h"
#include "Platform.h"
#include "cAchievementsSystem.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cNotificationControl.h"
#include "state/cProfileProperties.h"
#include "game/world/cWorld.h"
#include "online/cFacebookStoriesManager.h"
#include "DateTime.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiImage.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <cmath>

namespace {

// Ids of the widgets that startNext() replaces for each banner. The background has id 0 and so
// stays.
constexpr int kImageId = 1;
constexpr int kTitleId = 2;
constexpr int kMessageId = 3;

// The sprite's width in units (rectangle width times scale); 0 without one.
float spriteWidth(const gfxSprite* sprite)
{
    if (!sprite)
        return 0;
    Engine::cRect rect;
    sprite->getRect(rect);
    return rect.right * sprite->getScaleX();
}

// A null element or an empty attribute gives the fallback, so callers can pass on a failed lookup:
// amountOf(nullptr) is 0.
int intAttribute(const Engine::iXML* element, const char* name, int fallback)
{
    if (!element || element->getAttribute(name).empty())
        return fallback;
    int value = fallback;
    value << element->getAttribute(name);
    return value;
}

// The achievement name of a kind; null when it has none.
const Engine::cString* achievementOf(int kind)
{
    // The result points into the static map, so it is good for as long as that entry stays there.
    const auto found = cApp::m_achievementNames.find(kind);
    return found == cApp::m_achievementNames.end() ? nullptr : &found->second;
}

// Guards the shifts below: moving a 32-bit value by a negative count, or by 32 or more, is
// undefined.
bool hasBit(int kind) { return kind >= 0 && kind < 32; }

} // namespace

// ---- cNotificationBack ------------------------------------------------------------------

cNotificationBack::cNotificationBack(int id, const Engine::iXML* element) : guiObject(id)
{
    if (const Engine::iXML* left = childOf(element, "left"))
        m_left = std::make_unique<gfxSprite>(left);
    if (const Engine::iXML* middle = childOf(element, "middle"))
        m_middle = std::make_unique<gfxSprite>(middle);
    if (const Engine::iXML* right = childOf(element, "right"))
        m_right = std::make_unique<gfxSprite>(right);
}

// Defined here because the header just declares gfxSprite, and unique_ptr needs the full type to
// delete it.
cNotificationBack::~cNotificationBack() = default;

void cNotificationBack::setWidth(int width)
{
    const float middle = spriteWidth(m_middle.get());
    const float rest = static_cast<float>(width) - spriteWidth(m_left.get()) - spriteWidth(m_right.get());
    // A missing middle piece or pieces wider than the banner: no middle.
    if (middle <= 0 || rest <= 0) {
        m_middleCount = 0;
        return;
    }
    // Rounding up makes the pieces cover the width, with some excess. For a width of 400, ends of
    // 20 each and a middle of 50, rest is 360 and 360 / 50 = 7.2 gives 8 pieces, so 440 is drawn.
    m_middleCount = static_cast<int>(std::ceil(rest / middle));
}

void cNotificationBack::draw()
{
    if (!m_visible)
        return;
    // x advances by the width of each piece drawn, so a missing left piece leaves no gap.
    float x = m_offset.x + m_position.x;
    const float y = m_offset.y + m_position.y;
    if (m_left) {
        m_left->draw(x, y);
        x += spriteWidth(m_left.get());
    }
    if (m_middle)
        for (int i = 0; i < m_middleCount; ++i) {
            m_middle->draw(x, y);
            x += spriteWidth(m_middle.get());
        }
    if (m_right)
        m_right->draw(x, y);
}

void cNotificationBack::reloadTextures()
{
    for (gfxSprite* sprite : {m_left.get(), m_middle.get(), m_right.get()})
        if (sprite)
            sprite->reloadTexture();
}

// ---- cNotification ----------------------------------------------------------------------

cNotification::cNotification()
    : m_widgets(std::make_unique<guiManager>())
{
    const cXmlHolder layout{Engine::cString(kFileName)};
    const Engine::iXML* root = layout.get();
    if (root && !childOf(root, "items"))
        Platform::log("(WW) items section not found.");
    // An empty attribute leaves the member at its default, such as 2 for the idle time.
    if (root) {
        if (!root->getAttribute("idle_time").empty())
            m_idleTime << root->getAttribute("idle_time");
        if (!root->getAttribute("speed").empty())
            m_speed << root->getAttribute("speed");
        if (!root->getAttribute("start").empty())
            m_start << root->getAttribute("start");
        if (!root->getAttribute("target").empty())
            m_target << root->getAttribute("target");
    }
    // Between banners the position rests at the start. The end of STATE_OUT puts it back there,
    // and startNext() relies on that for y, as it sets x alone.
    m_position = m_start;
    m_background = new cNotificationBack(0, childOf(root, "background"));
    m_widgets->addObject(m_background);
    placeWidgets();
}

cNotification::~cNotification() = default;

int cNotification::itemIndex(int kind)
{
    // Kinds above 25 move down by two to close the gap: 23 is item 23, 26 is item 24 and 31 is
    // item 29. There is no upper limit here; item() checks the index against the child count.
    if (kind < 0 || kind == 24 || kind == 25)
        return -1;
    return kind < 24 ? kind : kind - 2;
}

// The element points into the document, so the returned sItem must be kept for as long as the
// element is used. An index past the last child gives a document with a null element.
cNotification::sItem cNotification::item(int kind)
{
    sItem found;
    const int index = itemIndex(kind);
    if (index < 0)
        return found;
    found.document = std::make_unique<cXmlHolder>(Engine::cString(kFileName));
    const Engine::iXML* items = childOf(found.document->get(), "items");
    Engine::iXML* child = nullptr;
    if (items && static_cast<size_t>(index) < items->getChildCount() &&
        items->getChild(static_cast<size_t>(index), child))
        found.element = child;
    return found;
}

int cNotification::amountOf(const Engine::iXML* item) { return intAttribute(item, "amount", 0); }

// A mask stored by markShown() wins. Its bits are turned into completed achievements, and with
// nothing stored the mask is built from the achievements instead.
void cNotification::load()
{
    const char* key = profilePropertyName(PP_NOTIFICATION_ALREADY_SHOWN);
    m_shownMask = static_cast<uint32_t>(cGameState::getInt(key, 0));
    if (m_shownMask != 0) {
        for (int kind = 0; kind < 32; ++kind)
            if (m_shownMask & (1u << kind))
                completeAchievement(kind);
        // Clearing the stored copy sends the next load down the other path. m_shownMask keeps its
        // bits until then, including those of kinds without an achievement.
        cGameState::setInt(key, 0);
        return;
    }
    if (!g_achievements_system)
        return;
    // The mask is 0 at this point, so it ends up with completed achievements alone. Above 99
    // matches the 100 that completeAchievement() sets.
    for (const auto& entry : cApp::m_achievementNames)
        if (hasBit(entry.first) && g_achievements_system->getProgress(entry.second) > 99)
            m_shownMask |= 1u << entry.first;
}

// Kinds outside 0 to 31 have no bit and never count as shown, so show() accepts them every time.
bool cNotification::isShown(int kind) const { return hasBit(kind) && (m_shownMask & (1u << kind)) != 0; }

void cNotification::setBit(int kind)
{
    if (hasBit(kind))
        m_shownMask |= 1u << kind;
}

void cNotification::markShown(int kind)
{
    if (!hasBit(kind))
        return;
    setBit(kind);
    // The cast to int32_t is undone in load(), so bit 31 survives although the stored number is
    // then negative.
    cGameState::setInt(profilePropertyName(PP_NOTIFICATION_ALREADY_SHOWN), static_cast<int32_t>(m_shownMask));
}

void cNotification::completeAchievement(int kind)
{
    if (const Engine::cString* name = achievementOf(kind))
        if (g_achievements_system)
            g_achievements_system->setProgress(*name, 100);
}

void cNotification::postAchievement(int kind)
{
    const Engine::cString* name = achievementOf(kind);
    if (!name || !cApp::m_gameState || !cApp::m_storiesManager)
        return;
    // Achievements keep their own last post time: their time-out is their
    // own, and an achievement must not hold back the day's story.
    const int last = cGameState::getInt("last_achievement_post_time", 0);
    // The gate counts from the last achievement really posted.
    if (cApp::m_storiesManager->post(kStoryAchievement, static_cast<uint32_t>(last), {{"id", std::string(*name)}}))
        cGameState::setInt("last_achievement_post_time", static_cast<int32_t>(Engine::getPackedLocalTime()));
}

uint32_t cNotification::availableShownMask(uint32_t mask) const
{
    bool holiday100 = false, world200 = false, holiday600 = false;
    // Worlds 100 and 600 count here just when they are holiday worlds, while 200 counts either
    // way. If 200 is not configured, bits 18, 19 and 27 are filled in, so their absence cannot
    // hold back the all-shown notice.
    for (int i = 0; i < cWorld::getWorldCount(); ++i) {
        const uint32_t number = cWorld::getWorldNumber(i);
        const bool holiday = cWorld::getHolidayWorld(i) != 0;
        holiday100 = holiday100 || (holiday && number == 100);
        world200 = world200 || number == 200;
        holiday600 = holiday600 || (holiday && number == 600);
    }
    if (!holiday100)
        mask |= (1u << 16) | (1u << 17);
    if (!world200)
        mask |= (1u << 18) | (1u << 19) | (1u << 27);
    // Bit 15 is kAllShown itself: the test must not wait for the very notice it triggers. Bit 28
    // is not waited for either.
    mask |= (1u << 15) | (1u << 28);
    if (!holiday600)
        mask |= (1u << 20) | (1u << 21) | (1u << 22) | (1u << 23);
    return mask;
}

void cNotification::show(int kind, cNotificationControl* control, bool silent)
{
    if (isShown(kind))
        return;
    sNotificationSettings entry;
    entry.kind = kind;
    entry.control = control;
    entry.silent = silent;
    if (!silent) {
        setBit(kind);
        // The stars are credited with the mark, in the same save: an entry
        // dropped later (cleared queue, quit, missing item) keeps them.
        const int amount = amountOf(item(kind).element);
        if (amount != 0)
            cGameState::addStars(amount);
        // The achievement is completed before save(), because it is what load() later rebuilds the
        // bit from.
        completeAchievement(kind);
        if (cApp::m_gameState)
            cApp::m_gameState->save();
        postAchievement(kind);
    }
    m_queue.push_back(std::move(entry));
    // The recursion goes one level deep, as the inner call has kind kAllShown and skips this test.
    // Later calls stop at isShown(kAllShown). The comparison is for equality, so bits 24 and 25
    // must be clear for it to match.
    if (kind != kAllShown && availableShownMask(m_shownMask) == kAllShownMask)
        show(kAllShown, nullptr, false);
}

void cNotification::show(int kind, const Engine::cWString& text)
{
    // This is the index the new entry will get. back() would not do, because show() may append the
    // all-shown notice behind it. If the size has not grown, the kind was refused and the text is
    // dropped.
    const size_t before = m_queue.size();
    show(kind, nullptr, true);
    if (m_queue.size() > before)
        m_queue[before].text = text;
}

void cNotification::show(int kind, std::shared_ptr<cNotificationControl> owned)
{
    const size_t before = m_queue.size();
    // The entry first gets the plain pointer, then shares ownership below. If the kind is refused,
    // nothing was queued and the parameter lets go of the control on return.
    show(kind, owned.get(), true);
    if (m_queue.size() > before)
        m_queue[before].owned = std::move(owned);
}

// The banner on screen is not listed, since startNext() has already taken it off the queue.
std::deque<int> cNotification::queue() const
{
    std::deque<int> kinds;
    for (const sNotificationSettings& entry : m_queue)
        kinds.push_back(entry.kind);
    return kinds;
}

std::deque<Engine::cWString> cNotification::texts() const
{
    std::deque<Engine::cWString> out;
    for (const sNotificationSettings& entry : m_queue)
        out.push_back(entry.text);
    return out;
}

void cNotification::placeWidgets()
{
    // x counts from the middle of the screen. On a screen 1024 wide, a banner of 400 has x = -200
    // and its left edge lands at 312, which centres it.
    m_widgets->setOffset(Engine::cVector2(m_position.x + static_cast<float>(screenWidth) / 2, m_position.y));
}

// Needs a queue that is not empty and the idle state; update() checks both.
void cNotification::startNext()
{
    sNotificationSettings entry = std::move(m_queue.front());
    m_queue.pop_front();
    m_control = entry.control;
    m_ownedControl = std::move(entry.owned);
    for (int id : {kImageId, kTitleId, kMessageId})
        m_widgets->deleteObject(id);
    // Holds the document open until the widgets have been built from its element.
    const sItem found = item(entry.kind);
    const Engine::iXML* element = found.element;
    // The state is still STATE_IDLE, so the next update() tries the next entry. The control gets
    // no call for a dropped entry.
    if (!element) {
        // Nothing to show: the entry is dropped.
        m_control = nullptr;
        m_ownedControl.reset();
        m_currentKind = -1;
        return;
    }
    m_state = STATE_IN;
    m_currentKind = entry.kind;
    Platform::log("(II) cNotification: banner %d slides in", entry.kind);
    const int width = intAttribute(element, "width", 400);
    m_background->setWidth(width);
    m_widgets->addObject(new guiImage(kImageId, element, "image"));
    m_widgets->addObject(new guiText(kTitleId, element, "title"));
    auto* message = new guiText(kMessageId, element, "message");
    if (!entry.text.empty())
        message->setText(entry.text);
    m_widgets->addObject(message);
    // Non-silent entries were credited when marked.
    const int amount = amountOf(element);
    // A silent entry sets no bit, so its stars are paid each time such a banner starts, and one
    // that is dropped or cleared pays nothing.
    if (entry.silent && amount != 0) {
        cGameState::addStars(amount);
        if (cApp::m_gameState)
            cApp::m_gameState->save();
    }
    // All three share one x, so the snaps to target and start keep a banner of this width centred.
    m_start.x = m_target.x = m_position.x = -static_cast<float>(width) / 2;
}

void cNotification::update(float dt)
{
    if (m_state != STATE_IDLE) {
        m_widgets->processInput(dt);
        // Kept so that the control can be moved by the real displacement, including the snap to
        // the target.
        const Engine::cVector2 before = m_position;
        switch (m_state) {
        case STATE_IN:
            m_position = Engine::cVector2(m_position.x + dt * m_speed.x, m_position.y + dt * m_speed.y);
            // Arrival is judged by y alone, so the target must lie below the start and speed.y
            // must be positive. From -100 to 0 at 200 a second takes half a second; an overshoot
            // is removed by the snap below.
            if (m_position.y >= m_target.y) {
                if (m_control)
                    m_control->onShown();
                m_state = STATE_WAIT;
                m_position = m_target;
                m_waitLeft = m_idleTime;
                Platform::log("(II) cNotification: banner %d rests", m_currentKind);
            }
            break;
        case STATE_WAIT:
            m_waitLeft -= dt;
            if (m_waitLeft <= 0) {
                m_state = STATE_OUT;
                Platform::log("(II) cNotification: banner %d slides out", m_currentKind);
            }
            break;
        case STATE_OUT:
            m_position = Engine::cVector2(m_position.x - dt * m_speed.x, m_position.y - dt * m_speed.y);
            if (m_position.y <= m_start.y) {
                m_state = STATE_IDLE;
                m_position = m_start;
                // The pointer is cleared before the owned control is destroyed, so the move()
                // below is skipped in this frame. The control must therefore restore its own place
                // in onHidden().
                if (m_control) {
                    m_control->onHidden();
                    m_control->release();
                }
                m_control = nullptr;
                m_ownedControl.reset();
                m_currentKind = -1;
            }
            break;
        default:
            break;
        }
        if (m_control)
            m_control->move(Engine::cVector2(m_position.x - before.x, m_position.y - before.y));
        placeWidgets();
    } else if (!m_queue.empty()) {
        // This frame just places the banner at its start; it begins to move with the next
        // update().
        startNext();
        placeWidgets();
    }
    // isIdle() also asks for an empty queue, so showBanner() waits until the last queued
    // notification has gone.
    if (isIdle() && cApp::m_bannerState == 2)
        cApp::showBanner();
}

void cNotification::draw()
{
    if (m_state == STATE_IDLE)
        return;
    m_widgets->draw();
    if (m_control)
        m_control->draw();
}
