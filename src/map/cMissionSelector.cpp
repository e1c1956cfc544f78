/*
 * Lays out the missions of one world as sliding pages of buttons and turns a tap into a chosen
 * mission, a dialog or a purchase. show() has to run first: it reads the world and mission
 * documents and the profile, and builds the buttons, pages and marker that draw() and update()
 * work on until hide() drops them. In update() an open dialog takes the input before the slide and
 * the buttons get theirs. A result of 1 there means that the mission stored in the game state is
 * to be started. Purchases go through two statics shared by all selectors, the handler and a flag
 * that onTransaction() sets again.
 */
#include "cMissionSelector.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cInAppPurchase.h"
#include "cProfile.h"
#include "state/cProfileProperties.h"
#include "state/cResumeGame.h"
#include "cWorldSelector.h"
#include "cXML.h"
#include "game/world/cWorld.h"
#include "iFileManager.h"
#include "iReportSystem.h"
#include "iXML.h"
#include "social/cSocialButtons.h"
#include "system/XmlChild.h"
#include "system/dialogs/cDialog.h"
#include "system/particles/cEmitter.h"
#include "system/particles/cExplodingManager.h"
#include "system/lists/cPageMarker.h"
#include "system/lists/cSlidePage.h"
#include "system/drawing/gfxAnimation2.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxObject.h"
#include "system/drawing/gfxRenderer.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <algorithm>
#include <cmath>

// Not owned. The selector constructed last registers itself here.
cMissionSelector* cMissionSelector::s_purchaseHandler = nullptr;
// False from the moment a purchase is handed to the store. Being static, it outlives the selector
// that started the purchase.
bool cMissionSelector::s_purchaseAllowed = true;

namespace {

// The child of "worlds" with that world number.
const Engine::iXML* worldElement(const Engine::iXML* document, uint32_t number)
{
    const Engine::iXML* list = childOf(document, "worlds");
    if (!list)
        return nullptr;
    for (size_t i = 0; i < list->getChildCount(); ++i) {
        Engine::iXML* child = nullptr;
        if (!list->getChild(i, child) || !child)
            continue;
        // Declared inside the loop, so each child starts from zero and not from the number of the
        // child before it.
        unsigned int value = 0;
        value << child->getAttribute("world_number");
        if (value == number)
            return child;
    }
    return nullptr;
}

// Looks the key up without adding it, so a caller can tell an absent property from a stored 0 by
// passing a fallback such as -1.
int profileInt(const char* key, int fallback)
{
    const auto& props = Engine::cProfile::sProps<int>::m_props;
    const auto it = props.find(key);
    return it == props.end() ? fallback : it->second;
}

} // namespace

// ---- cMissionButton ----------------------------------------------------------------

cMissionButton::cMissionButton(int id, gfxAnimation2* icon, int state, std::shared_ptr<gfxAnimation2> hold)
    : guiObject(id), m_icon(icon), m_iconHold(std::move(hold)), m_state(state)
{
}

cMissionButton::~cMissionButton() = default;

// Without a "mission_number" element the button stays without a number, which draw() allows for.
void cMissionButton::setNumber(int missionIndex, const Engine::iXML* selector)
{
    const Engine::iXML* element = childOf(selector, "mission_number");
    if (!element)
        return;
    m_number = std::make_unique<gfxFont>(element);
    m_number->setAlign(0);
    m_number->setText(Engine::cWString(std::to_string(missionIndex + 1).c_str()));
    m_numberDelta = Engine::cVector2(0, 0);
    m_numberDelta << element->getAttribute("delta");
}

void cMissionButton::draw()
{
    if (!m_icon)
        return;
    // The state doubles as the frame number: kGold shows frame 4, while kBeyond (-1) shares frame
    // 0 with kLocked. The frame is set at each draw because many buttons can share the default
    // icon.
    const int frame = m_state < 0 ? 0 : m_state;
    m_icon->setFrame(frame);
    const Engine::cVector2 at(m_offset.x + m_position.x, m_offset.y + m_position.y);
    m_icon->draw(at.x, at.y);
    // Frame 0 stands for locked and beyond, so those missions show no number.
    if (frame != 0 && m_number)
        m_number->drawAt(Engine::cVector2(at.x + m_numberDelta.x, at.y + m_numberDelta.y));
}

// Drops a half-finished click: with m_pressed cleared, the next release makes onClick() return 0.
void cMissionButton::reset()
{
    m_pressed = false;
    m_hovered = false;
}

bool cMissionButton::hitTest(const Engine::cVector2& point)
{
    // Only locked missions refuse the touch. A kBeyond button has to stay touchable, since tapping
    // it leads to the coming-soon dialog or the purchase.
    if (m_state == cMissionSelector::kLocked || !m_icon)
        return false;
    // The icon may be shared with other buttons, so it is moved to this button just for the test
    // and then put back. show() also reads the position of a configured icon to place an anchored
    // button, and a leftover value would shift that button at the next layout.
    const Engine::cVector2 saved = m_icon->getPosition();
    m_icon->setPosition(Engine::cVector2(m_offset.x + m_position.x, m_offset.y + m_position.y));
    Engine::cPoint p;
    p.x = static_cast<int32_t>(point.x);
    p.y = static_cast<int32_t>(point.y);
    const bool hit = m_icon->hitTest(p, 1.0f);
    m_icon->setPosition(saved);
    return hit;
}

// A click needs two calls while hovered: down = true records the press and returns 0, then down =
// false returns 1. A release without a recorded press returns 0.
int cMissionButton::onClick(bool down)
{
    if (!m_hovered)
        return 0;
    if (!down && m_pressed) {
        m_pressed = false;
        return 1;
    }
    m_pressed = down;
    return 0;
}

// ---- cMissionSelector --------------------------------------------------------------

cMissionSelector::cMissionSelector(const Engine::iXML* layout) : m_layout(layout)
{
    // One entry per world index, so purchases[index] always names that
    // world's product (empty when it has none or no element).
    const int count = cApp::m_gameState ? cApp::m_gameState->getWorldCount() : 0;
    // Sized up front, so worlds skipped below keep an empty product at their index. The count is
    // held at 0 or more because a negative one would turn into a huge size.
    m_purchases.assign(static_cast<size_t>(std::max(0, count)), std::string());
    if (const auto worlds = openMapDocument(Engine::cString(cWorld::kWorldsFile)))
        for (int i = 0; i < count; ++i) {
            const Engine::iXML* world = cWorld::getWorldXml(worlds.get(), i);
            if (!world)
                continue;
            Engine::cString product;
            product << world->getAttribute("purchase");
            m_purchases[static_cast<size_t>(i)] = product;
            if (!product.empty())
                watchFeature(product);
        }
    s_purchaseHandler = this;
}

cMissionSelector::~cMissionSelector()
{
    hide();
    // A selector created later may have taken the role over, and its registration must survive the
    // end of this one.
    if (s_purchaseHandler == this)
        s_purchaseHandler = nullptr;
}

// The rules run in order, each on the result of the one before. The first mission is never left
// locked. Without a stored mission count (countKey -1), a locked or beyond mission opens once the
// one before it has a medal: m = 3, stored 0, previous 2, capped 10 gives kOpen. With any other
// countKey the stored state of a later mission stands.
int cMissionSelector::missionState(int m, int stored, int previous, int countKey, int capped)
{
    int state = stored;
    if (m == 0 && state == kLocked)
        state = kOpen;
    if (countKey == -1 && m > 0 && (state == kLocked || state == kBeyond))
        state = previous > kOpen ? kOpen : state;
    // Comes last so that the cap wins over everything: with capped 3, mission 3 is kBeyond even if
    // the profile holds a gold medal for it.
    if (m >= capped)
        state = kBeyond;
    return state;
}

// Centres each row by its own number of buttons and moves page p to the right by p screen widths.
// With width 1024 and padding 200, four buttons start at (1024 - 600) / 2 = 212 and end at 812; a
// row of two starts at 412. The first of four on page 1 lies at 1236. The delta is added after the
// rounding down, so a fractional delta stays fractional.
Engine::cVector2 cMissionSelector::gridPosition(int c, int r, int p, int columnsInRow, int rowsOnPage,
                                                const Engine::cVector2& padding, const Engine::cVector2& delta,
                                                int width, int height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const float x = std::floor(static_cast<float>(c) * padding.x +
                               (w - static_cast<float>(columnsInRow - 1) * padding.x) * 0.5f +
                               static_cast<float>(p) * w) + delta.x;
    const float y = std::floor(static_cast<float>(r) * padding.y +
                               (h - static_cast<float>(rowsOnPage - 1) * padding.y) * 0.5f) + delta.y;
    return Engine::cVector2(x, y);
}

void cMissionSelector::show(int worldIndex)
{
    // Each call builds the page from nothing, also when the same world is shown again. Open
    // dialogs are not touched by this.
    hide();
    cGameState* state = cApp::m_gameState;
    m_worldIndex = worldIndex;
    m_shown = true;
    // The layout is in pixels of this size; draw() compares it with the current one to know when
    // to lay out again.
    m_screenWidth = screenWidth;
    m_screenHeight = screenHeight;
    m_texts = std::make_unique<guiManager>();
    m_buttons = std::make_unique<guiManager>();
    const uint32_t number = cWorld::getWorldNumber(worldIndex);

    Engine::cWString title;
    Engine::cWString tip;
    int obtainable = 0;
    m_missionCount = 0;
    const auto worlds = openMapDocument(Engine::cString(cWorld::kWorldsFile));
    if (const Engine::iXML* world = worldElement(worlds.get(), number)) {
        if (const Engine::iXML* titleElement = childOf(world, "title"))
            title = titleElement->getAttribute("string");
        tip = world->getAttribute("tip_of_feast");
        Engine::cString path;
        path << world->getAttribute("path");
        if (const auto missions = openMapDocument(path)) {
            m_missionCount = static_cast<int>(missions->getChildCount());
            for (size_t m = 0; m < missions->getChildCount(); ++m) {
                Engine::iXML* mission = nullptr;
                // Sums the first integer of each mission's "money_finish"; the total becomes the
                // second number of the stars text.
                if (missions->getChild(m, mission) && mission)
                    obtainable += firstInteger(mission->getAttribute("money_finish"));
            }
        }
    }
    // Starts as the full count and is passed on for capping only with m_lite set. The pages still
    // cover m_missionCount, so missions past the cap keep a button and show as kBeyond.
    int capped = m_missionCount;
    if (state && state->m_lite)
        state->capMissionCount(number, capped);

    // Without this element the managers stay empty and there is no slide, so update() returns 0 at
    // once.
    const Engine::iXML* element = childOf(m_layout, "mission_selector");
    if (!element)
        return;
    if (childOf(element, "icons"))
        m_defaultIcon = std::make_unique<gfxAnimation2>(element, "icons");
    if (childOf(element, "world_title")) {
        auto text = std::make_unique<guiText>(1, element, "world_title");
        text->setText(title);
        m_texts->addObject(text.release());
    }
    if (!tip.empty() && childOf(element, "additional_text")) {
        auto text = std::make_unique<guiText>(2, element, "additional_text");
        text->setText(tip);
        m_texts->addObject(text.release());
    }
    m_pageMarker = std::make_unique<cPageMarker>(element);
    m_slide = std::make_unique<cSlidePage>();
    m_slide->m_speed = 3000.0f;
    m_slide->m_threshold = 100.0f;
    // The speed and threshold set above stay in force unless the layout gives its own.
    if (!element->getAttribute("slider_speed").empty())
        m_slide->m_speed << element->getAttribute("slider_speed");
    if (!element->getAttribute("slider_threshold").empty())
        m_slide->m_threshold << element->getAttribute("slider_threshold");
    m_slide->m_pageWidth = m_screenWidth;
    m_columns = 4;
    m_rows = 3;
    const Engine::cWString& scheme = element->getAttribute("icons_scheme");
    if (!scheme.empty()) {
        // "5,2" gives five columns and two rows. With "5" alone there is no comma, the whole text
        // is the column count, and the rows stay 0 until they are raised to 1 below.
        const size_t comma = scheme.find(L',');
        m_columns << Engine::cWString(scheme.substr(0, comma).c_str());
        m_rows = 0;
        if (comma != Engine::cWString::npos)
            m_rows << Engine::cWString(scheme.substr(comma + 1).c_str());
    }
    // A zero or negative entry would divide by zero and lay out nothing.
    m_columns = std::max(1, m_columns);
    m_rows = std::max(1, m_rows);
    m_padding = Engine::cVector2(0, 0);
    m_padding << element->getAttribute("icons_padding");
    m_delta = Engine::cVector2(0, 0);
    m_delta << element->getAttribute("icons_delta");

    if (childOf(element, "info_stars")) {
        auto text = std::make_unique<guiText>(3, element, "info_stars");
        const int stars = cGameState::getInt(formatProfileProperty(PP_WORLD_STARS, static_cast<int>(number)), 0);
        // The text loaded from the layout serves as the format, and the numbers are put into it:
        // first the stars won, then those obtainable.
        text->setText(formatIntegers(text->getText(), {stars, obtainable}));
        m_texts->addObject(text.release());
    }
    if (childOf(element, "info_score")) {
        auto text = std::make_unique<guiText>(4, element, "info_score");
        const int score = state ? state->getWorldScore(number) : 0;
        text->setText(formatIntegers(text->getText(), {score}));
        m_texts->addObject(text.release());
    }

    const int perPage = m_columns * m_rows;
    // Rounds up: 14 missions at 12 a page give (14 + 11) / 12 = 2 pages. No missions give 0 pages,
    // and the loop below does not run.
    m_pages = (m_missionCount + perPage - 1) / perPage;
    m_pageMarker->m_pageCount = m_pages;
    m_slide->m_pageCount = m_pages;
    const int countKey = profileInt(formatProfileProperty(PP_WORLD_MISSIONS_COUNT, static_cast<int>(number)), -1);
    // The marker is placed only when the shown world is also the one last played.
    const bool markerWorld = state && state->m_lastWorld == worldIndex;

    int m = 0;
    int remaining = m_missionCount;
    int previous = 0;
    for (int p = 0; p < m_pages; ++p) {
        const int rowsOnPage = std::min(m_rows, remaining);
        for (int r = 0; r < rowsOnPage; ++r) {
            // A last row that is not full passes its own count on, so gridPosition() centres it: 2
            // missions left of 4 columns give 2.
            const int columnsInRow = std::min(m_columns, remaining);
            for (int c = 0; c < columnsInRow; ++c) {
                const int stored = cGameState::getInt(
                    formatProfileProperty2(PP_WORLD_MISSION_STATE, static_cast<int>(number), m), 0);
                const int missionState = cMissionSelector::missionState(m, stored, previous, countKey, capped);
                // Keeps the stored state, not the shown one, so a mission opened just for display
                // does not open the next. With stored states 2, 0, 0 the second mission shows as
                // open and the third stays locked.
                previous = stored;
                const auto config = cWorld::getMissionIconConfig(worldIndex, m);
                // This writes the member, so the padding also holds for the missions that follow
                // until another configuration changes it.
                if (config && (config->icons_padding.x != 0.0f || config->icons_padding.y != 0.0f))
                    m_padding = config->icons_padding;
                std::string markerName = "next_mission_marker";
                if (config && config->icon && !config->next_mission_marker.empty())
                    markerName = config->next_mission_marker;
                Engine::cVector2 position =
                    gridPosition(c, r, p, columnsInRow, rowsOnPage, m_padding, m_delta, m_screenWidth, m_screenHeight);
                cMissionButton* button = nullptr;
                if (!config || !config->icon) {
                    // Ids start at 4 and update() subtracts the 4 again. The score text also has
                    // id 4, but it lives in the other manager, so the two do not clash.
                    button = new cMissionButton(m + 4, m_defaultIcon.get(), missionState);
                    button->setNumber(m, element);
                } else {
                    // The button holds a share of the icon, which therefore stays alive even if
                    // the cached configurations are cleared while the button exists.
                    button = new cMissionButton(m + 4, config->icon.get(), missionState, config->icon);
                    if (config->need_show_index)
                        button->setNumber(m, element);
                    // An anchored button leaves the grid: its place comes from the icon's own
                    // position, adjusted to the screen by the anchor.
                    if (config->button_anchor != 0) {
                        position = config->icon->getPosition();
                        const unsigned int anchor = config->button_anchor;
                        applyScreenAnchor(&anchor, position.x, position.y);
                    }
                }
                m_buttons->addObject(button);
                m_buttons->setObjectPosition(m + 4, position);
                // If several missions are open, each one replaces the marker and the page of the
                // one before, so the selector opens on the page of the last. The emitter gets the
                // address of m_markerPosition, which is why the place is copied into the member
                // before the emitter is made.
                if (markerWorld && missionState == kOpen) {
                    m_pageMarker->m_currentPage = p;
                    m_slide->m_currentPage = p;
                    m_marker.reset();
                    m_markerPosition = position;
                    if (cApp::m_particles)
                        m_marker.reset(cApp::m_particles->createEmitter(markerName.c_str(), &m_markerPosition));
                }
                ++m;
            }
            remaining -= columnsInRow;
        }
    }
}

// Can be called with nothing shown. Dialogs, products and the world index are kept, so draw() and
// onTransaction() can call show() again afterwards.
void cMissionSelector::hide()
{
    // The buttons point at the default icon: they go first.
    m_buttons.reset();
    m_texts.reset();
    m_marker.reset();
    m_defaultIcon.reset();
    m_pageMarker.reset();
    m_slide.reset();
    m_shown = false;
}

void cMissionSelector::draw()
{
    // show() records the new size, so one change of size leads to one rebuild. The rebuild makes a
    // new slide, and the page the player had reached is not carried over.
    if (m_shown && (screenWidth != m_screenWidth || screenHeight != m_screenHeight))
        show(m_worldIndex);
    if (m_texts)
        m_texts->draw();
    if (m_pageMarker)
        m_pageMarker->draw();
    if (m_buttons)
        m_buttons->draw();
    if (m_marker)
        m_marker->draw(-1);
    // Dialogs are drawn last so that they lie over the page.
    if (m_comingSoon)
        m_comingSoon->draw();
    if (m_resume)
        m_resume->draw();
    if (m_noInternet)
        m_noInternet->draw();
}

bool cMissionSelector::hasDialog() const
{
    return m_comingSoon || m_resume || m_noInternet;
}

// Buys the product of m_worldIndex. It does not look at the purchase flag itself; its callers test
// that first.
void cMissionSelector::startPurchase()
{
    const size_t index = static_cast<size_t>(m_worldIndex);
    // An index outside the table counts as a world without a product and ends in the log line
    // below.
    const std::string product = m_worldIndex >= 0 && index < m_purchases.size() ? m_purchases[index] : std::string();
    if (product.empty()) {
        Platform::log("(WW) cMissionSelector: world %d has no product to buy", m_worldIndex);
        return;
    }
    Engine::cInAppPurchase* store = g_in_app_purchase;
    if (!store || !store->canMakePayments())
        return;
    // Cleared before the store is called, so that a result delivered during buy() can set it again
    // without being overwritten here.
    s_purchaseAllowed = false;
    store->buy(Engine::cString(product.c_str()));
}

void cMissionSelector::purchaseWorld(int worldIndex)
{
    if (!s_purchaseHandler || !s_purchaseAllowed)
        return;
    // startPurchase() takes the world from this member, so it has to be set first.
    s_purchaseHandler->m_worldIndex = worldIndex;
    s_purchaseHandler->startPurchase();
}

// Sets *result to 1 only when the mission can start at once. On the other ways out it stays as the
// caller set it, and a dialog or a purchase may follow.
void cMissionSelector::tapMission(int mission, int state, int* result)
{
    cGameState* game = cApp::m_gameState;
    if (state != kBeyond) {
        // Stored before the resume question, because update() returns just 1 once that dialog
        // closes and the choice has to be known by then.
        if (game)
            game->m_lastMission = mission;
        if (g_report_system) {
            const std::string index = std::to_string(game ? game->m_lastWorld : 0);
            const std::string missionText = std::to_string(mission);
            g_report_system->logEventWithParameters("tap_world", "index", index.c_str(), "mission",
                                                    missionText.c_str(), nullptr);
        }
        if (hasResumeGame()) {
            const int32_t number = static_cast<int32_t>(cWorld::getWorldNumber(m_worldIndex));
            // A saved game of this very mission leads to the question. One of another world or
            // mission is deleted without asking, and the tapped mission starts.
            if (isResumeGameFor(number, mission)) {
                m_resume = std::make_unique<cDialog>("game/resume_saved_game_confirmation.xml");
                m_resume->show(true);
                return;
            }
            deleteResumeGame();
        }
        *result = 1;
        return;
    }
    // Tested before the network, so a coming-soon world shows its dialog offline too and never
    // reaches the store from here.
    if (game && game->isWorldComingSoon(static_cast<uint32_t>(m_worldIndex))) {
        m_comingSoon = std::make_unique<cDialog>("missionselector/commingsoon.xml");
        // The document is opened a second time beside the dialog to find the subscribe button,
        // which is added only if the element exists.
        if (const auto document = openMapDocument(Engine::cString("missionselector/commingsoon.xml")))
            if (childOf(document.get(), "btnsubscribe"))
                m_comingSoon->addObject(new cMailButton(1, document.get(), "btnsubscribe", 1));
        m_comingSoon->show(true);
        return;
    }
    // While a purchase is already running, a further tap does nothing.
    if (isNetworkReachable()) {
        if (s_purchaseAllowed)
            startPurchase();
        return;
    }
    m_noInternet = std::make_unique<cDialog>("common/internet_is_not_available.xml");
    m_noInternet->show(true);
}

// At most one dialog is served per call, and the page below neither slides nor takes taps
// meanwhile. Closing the first two kinds returns 0, while closing the resume question returns 1.
int cMissionSelector::update(float dt)
{
    if (m_noInternet) {
        if (m_noInternet->processInput(dt))
            m_noInternet.reset();
        return 0;
    }
    if (m_comingSoon) {
        if (m_comingSoon->processInput(dt))
            m_comingSoon.reset();
        return 0;
    }
    if (m_resume) {
        if (!m_resume->processInput(dt))
            return 0;
        // Left keeps the file for the level to resume; right starts afresh.
        if (m_resume->getResult() != 1)
            deleteResumeGame();
        // Either answer starts the mission chosen in tapMission(); they differ only in whether the
        // saved game still exists.
        m_resume.reset();
        return 1;
    }
    if (!m_slide || !m_buttons)
        return 0;
    const bool sliding = m_slide->update(dt);
    // The buttons are reset while the page is off its resting place, so a press that turns into a
    // drag does not end as a tap.
    if (m_slide->m_offset != 0.0f)
        m_buttons->reset();
    int result = 0;
    if (!sliding) {
        if (m_texts)
            m_texts->processInput(dt);
        const int id = m_buttons->processInput(dt);
        // Lower ids mean that no mission button was clicked. Id 4 is mission 0.
        if (id >= 4) {
            auto* button = static_cast<cMissionButton*>(m_buttons->getObject(id));
            if (button)
                tapMission(id - 4, button->m_state, &result);
        }
    }
    // Undoes the page offset built into gridPosition(). On page 2 with a page width of 1024 the
    // shift is -2048 at rest and -1948 when dragged 100 to the right.
    const float shift = m_slide->m_offset - static_cast<float>(m_slide->m_currentPage * m_slide->m_pageWidth);
    m_buttons->setOffset(Engine::cVector2(shift, 0));
    if (m_pageMarker)
        m_pageMarker->m_currentPage = m_slide->m_currentPage;
    // The marker is not one of the manager's objects, so it is given the same shift to stay on its
    // button.
    if (m_marker)
        m_marker->setLocalPosition(Engine::cVector2(shift, 0));
    return result;
}

// Any state other than failed or cancelled counts as a completed purchase. Returns 1 when such a
// purchase was handled and 0 otherwise.
int cMissionSelector::onTransaction(const std::string& product, int state, int amount)
{
    (void)amount;
    if (state == kFailed || state == kCancelled) {
        // The next tap may try again.
        s_purchaseAllowed = true;
        return 0;
    }
    if (!cApp::m_gameState)
        return 0;
    for (size_t i = 0; i < m_purchases.size(); ++i) {
        // Empty entries are skipped so that an empty product name cannot match a world that has
        // nothing to sell.
        if (m_purchases[i].empty() || m_purchases[i] != product)
            continue;
        // Rebuilds the page for the world just bought, so its buttons take their states afresh. A
        // hidden selector stays hidden.
        if (m_shown)
            show(static_cast<int>(i));
        break;
    }
    // Reached even if no world has this product: the banner goes and the next purchase is allowed
    // either way.
    cApp::hideBanner();
    s_purchaseAllowed = true;
    return 1;
}
