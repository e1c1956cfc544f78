/*
 * Turns the worlds document and the profile into a row of tappable icons and reports which screen
 * a tap should open. show() builds the icons, fixing each one's state and star text at that
 * moment, so a change in progress appears only after another show(). drawIcons() and update() both
 * derive icon positions from the slide's current page and offset, and a tap is tested against
 * those positions. The tapped page goes to the saved settings and the tapped world to
 * cApp::m_gameState, where the constructor finds them again.
 */
#include "cWorldSelector.h"

#include "Conversions.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cString.h"
#include "social/cTournament.h"
#include "game/world/cWorld.h"
#include "iReportSystem.h"
#include "iXML.h"
#include "store/cBonusActions.h"
#include "store/cMay9BonusAction.h"
#include "system/XmlChild.h"
#include "system/lists/cPageMarker.h"
#include "system/lists/cSlidePage.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/widgets/guiManager.h"
#include "cXML.h"
#include "iFileManager.h"
#include "state/cProfileProperties.h"

#include <algorithm>
#include <cmath>
#include <string>

std::unique_ptr<Engine::iXML> openMapDocument(const Engine::cString& name) { return cWorld::openDocument(name); }

// Without a comma the whole text is converted.
int firstInteger(const Engine::cWString& text)
{
    const size_t comma = text.find(L',');
    int value = 0;
    const std::wstring part = comma == Engine::cWString::npos ? std::wstring(text) : text.substr(0, comma);
    value << Engine::cWString(part.c_str());
    return value;
}

// Used for star counters: "%d/%d" with {4, 30} gives "4/30". A "%" at the very end, or before any
// other character, is copied unchanged.
Engine::cWString formatIntegers(const Engine::cWString& format, const std::vector<int>& values)
{
    Engine::cWString out;
    size_t next = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == L'%' && i + 1 < format.size()) {
            if (format[i + 1] == L'd') {
                const int value = next < values.size() ? values[next] : 0;
                ++next;
                out += Engine::cWString(std::to_string(value).c_str());
                ++i;
                continue;
            }
            if (format[i + 1] == L'%') {
                out += L'%';
                ++i;
                continue;
            }
        }
        out += format[i];
    }
    return out;
}

// ---- cWorldIcon ---------------------------------------------------------------------

cWorldIcon::cWorldIcon(const Engine::iXML* world, float zeroScale, const Engine::iXML* selector, int worldIndex,
                       int starsObtainable)
    : m_worldIndex(worldIndex), m_zeroScale(zeroScale)
{
    if (world) {
        if (childOf(world, "icon"))
            m_icon = std::make_unique<gfxSprite>(world, "icon");
        if (childOf(world, "title")) {
            // The layout's multiplier and position are kept as base values because draw()
            // overwrites the multiplier each frame. Scaling the font's current multiplier instead
            // would compound from frame to frame.
            m_title = std::make_unique<gfxFont>(world, "title");
            m_titleScale = m_title->getMultiplier();
            m_titlePosition = m_title->getPosition();
        }
        int flag = 0;
        flag << world->getAttribute("survival_world");
        m_survivalWorld = flag != 0;
        // Cleared so that the survival value cannot carry over if the next conversion leaves the
        // variable untouched.
        flag = 0;
        flag << world->getAttribute("comics_world");
        m_comicsWorld = flag != 0;
    }
    if (childOf(selector, "info_stars")) {
        m_info = std::make_unique<gfxFont>(selector, "info_stars");
        m_infoScale = m_info->getMultiplier();
        m_infoPosition = m_info->getPosition();
        // Stars are stored under the world number, not under the icon's index, so the two must not
        // be swapped here.
        const uint32_t number = cWorld::getWorldNumber(worldIndex);
        const int stars = cGameState::getInt(formatProfileProperty(PP_WORLD_STARS, static_cast<int>(number)), 0);
        // The font's own text serves as the format and is replaced by the result. This can be done
        // once per font, since the "%d" marks are gone afterwards.
        m_info->setText(formatIntegers(m_info->getText(), {stars, starsObtainable}));
    }
}

cWorldIcon::~cWorldIcon() = default;

// The distance from the centre becomes an angle in radians and its sine is taken off 1. With a
// width of 1000 and a zero scale of 500, an icon at x = 0 has the angle 500 / 1000 = 0.5 and the
// scale 1 - 0.479 = 0.521. A larger zero scale makes the shrinking gentler; the scale reaches 0
// where the angle reaches pi/2.
float cWorldIcon::scaleAt(float x, float zeroScale, int screenWidth)
{
    if (zeroScale == 0.0f)
        return 1.0f;
    const float half = static_cast<float>(screenWidth / 2);
    return 1.0f - std::sin(std::fabs(half - x) / (zeroScale + half));
}

// Has to run before draw() and hitTest(), which both use the scale worked out here. Only x affects
// the scale.
void cWorldIcon::setPosition(const Engine::cVector2& point)
{
    m_position = point;
    m_scale = scaleAt(point.x, m_zeroScale, screenWidth);
    if (m_icon)
        m_icon->setPosition(point);
}

void cWorldIcon::draw()
{
    if (m_icon) {
        // The tint follows the state, not whether the icon reacts: a kNotAllLevels world is grey
        // too, yet update() still accepts a tap on it.
        m_icon->setColor(m_state != kAvailable ? 0xFF969696u : 0xFFFFFFFFu);
        m_icon->draw(m_position.x, m_position.y, 0.0f, m_scale, m_scale);
    }
    if (m_title) {
        m_title->setMultiplier(m_scale * m_titleScale);
        // Only the vertical offset shrinks with the icon, so the text moves closer to the picture
        // but keeps its sideways shift. At scale 0.5, an offset of (10, 80) from an icon at (400,
        // 300) puts the title at (410, 340).
        m_title->drawAt(Engine::cVector2(m_titlePosition.x + m_position.x, m_scale * m_titlePosition.y + m_position.y));
    }
    if (m_info && !m_survivalWorld && !m_comicsWorld) {
        m_info->setMultiplier(m_scale * m_infoScale);
        m_info->drawAt(Engine::cVector2(m_infoPosition.x + m_position.x, m_scale * m_infoPosition.y + m_position.y));
    }
}

// Tests the picture at the scale it is drawn with, after cutting the point to whole pixels. A
// world without a picture can't be tapped, even if its title is visible.
bool cWorldIcon::hitTest(const Engine::cVector2& point) const
{
    if (!m_icon)
        return false;
    Engine::cPoint p;
    p.x = static_cast<int32_t>(point.x);
    p.y = static_cast<int32_t>(point.y);
    return m_icon->hitTest(p, m_scale, m_scale);
}

// ---- cWorldSelector ------------------------------------------------------------------

cWorldSelector::cWorldSelector(const Engine::iXML* layout)
    : m_layout(layout), m_page(cGameState::getInt("last_selected_page", 0))
{
    if (cApp::m_gameState)
        m_selectedWorld = cApp::m_gameState->m_lastWorld;
}

cWorldSelector::~cWorldSelector()
{
    cWorld::clearMissionIconConfigs();
}

// Adding perPage - 1 rounds the division up: 7 items at 3 per page give 9 / 3 = 3 pages, 6 items
// give 8 / 3 = 2.
int cWorldSelector::pageCount(int items, int perPage)
{
    perPage = std::max(1, perPage);
    if (items <= 0)
        return 0;
    return (items + perPage - 1) / perPage;
}

// Pages count from 0, so 7 worlds at 3 per page end at page 6 / 3 = 2, and a stored page 5 becomes
// 2. With no worlds the result is 0.
int cWorldSelector::clampPage(int page, int count, int perPage)
{
    perPage = std::max(1, perPage);
    const int last = count > 0 ? (count - 1) / perPage : 0;
    return std::max(0, std::min(page, last));
}

void cWorldSelector::show()
{
    // Drops the previous icons first; a second show() would otherwise append a duplicate row.
    hide();
    m_slide = std::make_unique<cSlidePage>();
    m_widgets = std::make_unique<guiManager>();
    const Engine::iXML* element = childOf(m_layout, "world_selector");
    float zeroScale = 0.0f;
    // Defaults come before the layout is read, because the attributes below replace them only when
    // they are not empty.
    m_iconsPerPage = 1;
    m_iconsDelta = 200.0f;
    m_slide->m_speed = 3000.0f;
    m_slide->m_threshold = 100.0f;
    if (element) {
        if (childOf(element, "festive_ribbon"))
            m_festiveRibbon = std::make_unique<gfxSprite>(element, "festive_ribbon");
        if (childOf(element, "lock"))
            m_lock = std::make_unique<gfxSprite>(element, "lock");
        if (childOf(element, "comming_soon"))
            m_comingSoon = std::make_unique<gfxSprite>(element, "comming_soon");
        if (childOf(element, "not_all_levels"))
            m_notAllLevels = std::make_unique<gfxSprite>(element, "not_all_levels");
        zeroScale << element->getAttribute("icon_zero_scale");
        if (!element->getAttribute("icons_per_page").empty())
            m_iconsPerPage << element->getAttribute("icons_per_page");
        if (!element->getAttribute("slider_speed").empty())
            m_slide->m_speed << element->getAttribute("slider_speed");
        if (!element->getAttribute("icons_delta").empty())
            m_iconsDelta << element->getAttribute("icons_delta");
        if (!element->getAttribute("slider_threshold").empty())
            m_slide->m_threshold << element->getAttribute("slider_threshold");
    }
    // A zero or negative count would divide by zero below.
    m_iconsPerPage = std::max(1, m_iconsPerPage);
    // One page is as wide as all its icon steps: a delta of 200 with 3 icons gives 600.
    // drawIcons() and update() shift by the same product per page, so these must stay equal.
    m_slide->m_pageWidth = static_cast<int>(m_iconsDelta * static_cast<float>(m_iconsPerPage));

    cGameState* state = cApp::m_gameState;
    const auto worlds = openMapDocument(Engine::cString(cWorld::kWorldsFile));
    const Engine::iXML* list = childOf(worlds.get(), "worlds");
    int count = 0;
    if (list && state) {
        // The smaller count keeps each index valid for both the document and the game state.
        count = std::min(static_cast<int>(list->getChildCount()), state->getWorldCount());
        for (int i = 0; i < count; ++i) {
            // A missing element leaves no gap in the row, but later icons keep their own index i.
            // The position in m_icons can therefore differ from m_worldIndex.
            const Engine::iXML* world = cWorld::getWorldXml(worlds.get(), i);
            if (!world)
                continue;
            Engine::cString path;
            path << world->getAttribute("path");
            int total = 0;
            int stars = 0;
            if (const auto missions = openMapDocument(path)) {
                total = static_cast<int>(missions->getChildCount());
                for (size_t m = 0; m < missions->getChildCount(); ++m) {
                    Engine::iXML* mission = nullptr;
                    // The first number of each mission is added to the world's maximum: "4,3" and
                    // "5,2" contribute 4 + 5 = 9.
                    if (missions->getChild(m, mission) && mission)
                        stars += firstInteger(mission->getAttribute("money_finish"));
                }
            }
            // The cap works on a copy so that the full count remains for comparison. If 20
            // missions are capped to 12, the world becomes kNotAllLevels; if the count stays 20,
            // it is kAvailable. Coming soon takes precedence over both.
            int capped = total;
            state->capMissionCount(cWorld::getWorldNumber(i), capped);
            auto icon = std::make_unique<cWorldIcon>(world, zeroScale, element, i, stars);
            if (state->isWorldComingSoon(static_cast<uint32_t>(i)))
                icon->m_state = cWorldIcon::kComingSoon;
            else
                icon->m_state = capped == total ? cWorldIcon::kAvailable : cWorldIcon::kNotAllLevels;
            m_icons.push_back(std::move(icon));
        }
    }
    // The stored page is limited by the number of worlds, while the slide's page below is limited
    // by the icons really made. With 7 worlds at 3 per page but only 4 icons, m_page may be 2
    // while the slide starts on page 1.
    m_page = clampPage(m_page, count, m_iconsPerPage);
    const int pages = pageCount(static_cast<int>(m_icons.size()), m_iconsPerPage);
    m_slide->m_pageCount = pages;
    m_paged = pages > 1;
    // A single page gets no dots.
    if (m_paged) {
        m_pageMarker = std::make_unique<cPageMarker>(element);
        m_pageMarker->m_pageCount = pages;
    }
    m_slide->m_currentPage = std::min(m_page, std::max(0, pages - 1));
}

// m_page survives, so the next show() starts from the page of the last tap; sliding alone doesn't
// change it.
void cWorldSelector::hide()
{
    m_icons.clear();
    m_lock.reset();
    m_comingSoon.reset();
    m_notAllLevels.reset();
    m_festiveRibbon.reset();
    m_widgets.reset();
    m_slide.reset();
    m_pageMarker.reset();
    m_paged = false;
}

void cWorldSelector::drawIcons()
{
    if (!m_slide)
        return;
    if (m_paged && m_pageMarker)
        m_pageMarker->m_currentPage = m_slide->m_currentPage;
    const float w = static_cast<float>(screenWidth);
    // Centres the current page and places the first icon of the whole row relative to it. With a
    // width of 1000, delta 200, 3 icons per page, page 1 and no slide offset, x is 300 - 600 =
    // -300, so the fourth icon stands at 300 and page 1 fills 300, 500 and 700.
    float x = m_slide->m_offset + (w - m_iconsDelta * static_cast<float>(m_iconsPerPage - 1)) * 0.5f -
              static_cast<float>(m_slide->m_currentPage) * m_iconsDelta * static_cast<float>(m_iconsPerPage);
    const float y = static_cast<float>(screenHeight) * 0.5f;
    const cBonusActionBase* may9 = findBonusAction("may9");
    // The cast relies on the action registered as "may9" being a cMay9BonusAction. Without that
    // action, -1 keeps the ribbon off.
    const int bonusWorld = may9 ? static_cast<const cMay9BonusAction*>(may9)->getBonusWorld() : -1;
    for (const auto& icon : m_icons) {
        icon->setPosition(Engine::cVector2(x, y));
        icon->draw();
        if (m_festiveRibbon && bonusWorld >= 0 && bonusWorld == icon->m_worldIndex) {
            m_festiveRibbon->setPosition(Engine::cVector2(x, y));
            m_festiveRibbon->draw();
        }
        // Chosen after the icon is drawn so that the marker lies on top. The pointer is also null
        // when the layout has no picture for the state.
        gfxSprite* marker = icon->m_state == cWorldIcon::kLocked       ? m_lock.get()
                            : icon->m_state == cWorldIcon::kComingSoon ? m_comingSoon.get()
                            : icon->m_state == cWorldIcon::kNotAllLevels ? m_notAllLevels.get()
                                                                          : nullptr;
        if (marker)
            marker->draw(x, y, 0.0f, icon->m_scale, icon->m_scale);
        x += m_iconsDelta;
    }
}

void cWorldSelector::draw()
{
    drawIcons();
    if (m_paged && m_pageMarker)
        m_pageMarker->draw();
    if (m_widgets)
        m_widgets->draw();
}

int cWorldSelector::update(float dt)
{
    if (!m_slide || !m_widgets)
        return 0;
    // Widgets and slide both run each frame, so a widget taking the input doesn't hold up the
    // slide's movement. A tap counts only if neither claimed the frame.
    const int consumed = m_widgets->processInput(dt);
    const bool sliding = m_slide->update(dt);
    Engine::cVector2 point;
    if (consumed != 0 || sliding || !m_slide->wasTapped(&point))
        return 0;
    // The icons stand where the last draw put them; place them for this
    // frame's page so a tap before the first draw still finds its icon.
    const float w = static_cast<float>(screenWidth);
    // Must stay the same formula as in drawIcons(), or taps would land beside the visible icons.
    float x = m_slide->m_offset + (w - m_iconsDelta * static_cast<float>(m_iconsPerPage - 1)) * 0.5f -
              static_cast<float>(m_slide->m_currentPage) * m_iconsDelta * static_cast<float>(m_iconsPerPage);
    for (const auto& icon : m_icons) {
        icon->setPosition(Engine::cVector2(x, static_cast<float>(screenHeight) * 0.5f));
        x += m_iconsDelta;
    }
    cGameState* state = cApp::m_gameState;
    for (const auto& icon : m_icons) {
        // Locked and coming soon worlds ignore taps; partly open ones can be entered.
        if (icon->m_state != cWorldIcon::kAvailable && icon->m_state != cWorldIcon::kNotAllLevels)
            continue;
        if (!icon->hitTest(point))
            continue;
        m_page = m_slide->m_currentPage;
        cGameState::setInt("last_selected_page", m_page);
        if (state) {
            state->setHealthFactor(state->getWorldHealthFactor(m_selectedWorld));
            state->setSpeedFactor(state->getWorldSpeedFactor(m_selectedWorld));
            m_selectedWorld = icon->m_worldIndex;
            state->m_lastWorld = icon->m_worldIndex;
        }
        if (g_report_system) {
            const std::string page = std::to_string(m_page);
            g_report_system->logEventWithParameters("tap_world", "page", page.c_str(), nullptr);
        }
        // The survival flag is tested first, so it wins if a world carries both flags. Result 2 is
        // returned only while the network is reachable; otherwise a notice is requested.
        if (!icon->m_survivalWorld) {
            if (icon->m_comicsWorld) {
                // Sound is paused before the comics open, and nothing in this class resumes it.
                cApp::setSoundPaused(true);
                return 3;
            }
            return 1;
        }
        if (isNetworkReachable())
            return 2;
        if (cApp::m_tournamentEvents)
            cApp::m_tournamentEvents->showNetworkUnavailable();
    }
    return 0;
}
