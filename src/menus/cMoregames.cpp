/*
 * Shows a sideways-sliding row of game icons, split into pages, and opens the address of the icon
 * that is tapped. The constructor reads the layout and sizes the pager from it; the pager then
 * supplies the drag offset and current page. iconPosition() turns these into screen positions for
 * both update() and draw(), so the tap areas follow what is drawn. The owner sets m_shown and
 * clears it when update() returns 1.
 */
#include "cMoregames.h"

#include "Conversions.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "state/cGameState.h"
#include "cPoint.h"
#include "iXML.h"
#include "system/XmlChild.h"
#include "system/lists/cPageMarker.h"
#include "system/lists/cSlidePage.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxFont.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include <algorithm>
#include <cmath>

namespace {

// A missing or empty attribute gives the fallback; otherwise the text is converted through the
// wide-string operator.
float attributeFloat(const Engine::iXML* element, const char* name, float fallback)
{
    const Engine::cString text(element->getAttribute(name));
    if (text.empty())
        return fallback;
    float value = fallback;
    value << Engine::cWString(text);
    return value;
}

} // namespace

cMoregames::cMoregames() : m_widgets(std::make_unique<guiManager>()), m_pager(std::make_unique<cSlidePage>())
{
    const cXmlHolder document{Engine::cString(kFileName)};
    if (!document)
        return;
    const Engine::iXML* root = document.get();
    if (childOf(root, "background"))
        m_background = std::make_unique<gfxSprite>(root, "background");
    if (childOf(root, "btnback"))
        m_widgets->addObject(new guiButtonEx(kBackButtonId, root, "btnback"));
    if (childOf(root, "title"))
        m_title = std::make_unique<guiText>(kTitleId, root, "title");
    if (const Engine::iXML* selector = childOf(root, "game_selector")) {
        // A zero or negative count or distance would divide by zero below.
        m_iconsPerPage = std::max(1, static_cast<int>(attributeFloat(selector, "icons_per_page", 1.0f)));
        m_iconsDelta = attributeFloat(selector, "icons_delta", 200.0f);
        // Written as a negated comparison so that NaN, which fails every comparison, also ends up
        // as 1.
        if (!(m_iconsDelta >= 1.0f))
            m_iconsDelta = 1.0f;
        m_pager->m_speed = attributeFloat(selector, "slider_speed", 3000.0f);
        m_pager->m_threshold = attributeFloat(selector, "slider_threshold", 100.0f);
        m_markers = std::make_unique<cPageMarker>(selector);
    }
    // One page is as wide as its icons together: 3 icons at a distance of 200 make 600. It is set
    // outside the selector block so that the pager has a width of at least 1 without a selector
    // too.
    m_pager->m_pageWidth = std::max(1, static_cast<int>(m_iconsDelta * static_cast<float>(m_iconsPerPage)));
    if (const Engine::iXML* games = childOf(root, "gameslist")) {
        for (size_t i = 0; i < games->getChildCount(); ++i) {
            Engine::iXML* child = nullptr;
            if (!games->getChild(i, child) || !child)
                continue;
            auto icon = std::make_unique<cGameIcon>();
            // The layout holds only an id; the address comes from the configuration under that id.
            // An entry without one is skipped before it is stored, so it leaves no gap in the row
            // and does not count towards the pages.
            cGameState::getConfigString(icon->url, Engine::cString(child->getAttribute("id")).c_str());
            if (icon->url.empty())
                continue;
            if (const Engine::iXML* images = childOf(child, "images"))
                for (size_t j = 0; j < images->getChildCount(); ++j) {
                    Engine::iXML* image = nullptr;
                    if (images->getChild(j, image) && image)
                        icon->images.push_back(std::make_unique<gfxSprite>(image));
                }
            if (const Engine::iXML* texts = childOf(child, "texts"))
                for (size_t j = 0; j < texts->getChildCount(); ++j) {
                    Engine::iXML* text = nullptr;
                    if (texts->getChild(j, text) && text)
                        icon->texts.push_back(std::make_unique<gfxFont>(text));
                }
            m_icons.push_back(std::move(icon));
        }
    }
    const int pages = pageCount();
    m_pager->m_pageCount = pages;
    m_pager->m_currentPage = 0;
    // Markers appear only for two or more pages, and only if the layout had a selector to build
    // them from.
    if (pages > 1 && m_markers) {
        m_hasMarkers = true;
        m_markers->m_pageCount = pages;
    }
}

cMoregames::~cMoregames() = default;

// Rounds up, so a partly filled last page counts: 7 icons at 3 per page give (7 + 2) / 3 = 3. No
// icons give 0 pages.
int cMoregames::pageCount() const
{
    const int count = static_cast<int>(m_icons.size());
    return (count + m_iconsPerPage - 1) / m_iconsPerPage;
}

// Centres each page's icons on the screen. With a width of 1024, 3 icons per page, a distance of
// 200 and no offset, page 0 puts its icons at 312, 512 and 712. On page 1 the row moves left by
// 600, so icon 3 lands at 312 again. The pager's offset shifts the whole row during a slide.
Engine::cVector2 cMoregames::iconPosition(size_t index) const
{
    const float perPage = static_cast<float>(m_iconsPerPage);
    const float x = m_pager->m_offset + (static_cast<float>(screenWidth) - m_iconsDelta * (perPage - 1.0f)) / 2.0f -
                    static_cast<float>(m_pager->m_currentPage) * m_iconsDelta * perPage +
                    static_cast<float>(index) * m_iconsDelta;
    return Engine::cVector2(x, static_cast<float>(screenHeight) / 2.0f);
}

// Returns 1 to be closed and 0 to stay open. Input is offered in a fixed order: back request,
// widgets, pager and last the icons, and each stage can end the frame for those after it.
int cMoregames::update(float frameTime)
{
    if (!m_shown)
        return 1;
    if (cApp::m_backRequest) {
        // Cleared here so that one back request closes this page and is not acted on again.
        cApp::m_backRequest = false;
        return 1;
    }
    bool captured = false;
    if (m_widgets->processInput(frameTime, &captured) == kBackButtonId)
        return 1;
    // A touch held by a widget must not move the row as well, so the pager is not updated in this
    // frame.
    if (captured)
        return 0;
    // No tap counts while the row follows a drag.
    if (m_pager->update(frameTime) || m_pager->m_dragging)
        return 0;
    Engine::cVector2 point;
    if (!m_pager->wasTapped(&point))
        return 0;
    const Engine::cPoint at(static_cast<int32_t>(point.x), static_cast<int32_t>(point.y));
    for (size_t i = 0; i < m_icons.size(); ++i) {
        // The position is cut to whole pixels and passed as the offset for the hit test, which
        // places the image's area where the icon stands now.
        const Engine::cVector2 position = iconPosition(i);
        const Engine::cPoint offset(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y));
        // Only images react to taps, not texts. The first hit in list order wins and ends the
        // search, so overlapping icons open one address.
        for (const auto& image : m_icons[i]->images) {
            if (!image->hitTestAt(at, offset))
                continue;
            m_lastPage = static_cast<float>(m_pager->m_currentPage);
            Platform::log("(II) more games: opening %s", m_icons[i]->url.c_str());
            Platform::openURL(Engine::cString(m_icons[i]->url));
            return 0;
        }
    }
    return 0;
}

void cMoregames::draw()
{
    if (!m_shown)
        return;
    if (m_background)
        m_background->draw();
    for (size_t i = 0; i < m_icons.size(); ++i) {
        cGameIcon& icon = *m_icons[i];
        const Engine::cVector2 position = iconPosition(i);
        icon.x = position.x;
        icon.y = position.y;
        for (const auto& image : icon.images) {
            // An image's or text's own position is relative to its icon, so both are added
            // together and the parts move as one.
            const Engine::cVector2 own = image->getPosition();
            image->draw(own.x + icon.x, own.y + icon.y, 0.0f, 1.0f, 1.0f);
        }
        for (const auto& text : icon.texts) {
            const Engine::cVector2 own = text->getPosition();
            text->drawAt(Engine::cVector2(own.x + icon.x, own.y + icon.y));
        }
    }
    if (m_hasMarkers && m_markers) {
        // Copied in every frame because the pager changes its page on its own and the markers keep
        // a separate number.
        m_markers->m_currentPage = m_pager->m_currentPage;
        m_markers->draw();
    }
    // The back button and title come last, so they stay visible over icons sliding beneath them.
    m_widgets->draw();
    if (m_title)
        m_title->draw();
}
