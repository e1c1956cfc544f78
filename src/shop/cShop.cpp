/*
 * Assembles the shop dialog from its layout and runs it until the player leaves. loadStep()
 * advances the loading and calls build() once when that is done; build() makes the pages and
 * buttons, reopens the last page and shows the dialog. From then on processInput() and draw()
 * serve each frame, with an open offer dialog taking the input and drawn on top. release() drops
 * the widgets, pages and layout and clears m_built, so that the next opening builds them again.
 */
#include "cShop.h"

#include "game/dialogs/cBuyStarsButton.h"
#include "cPageTower.h"
#include "store/cBonusActions.h"
#include "store/cPaymentGroupDialog.h"
#include "store/cStoreOverlays.h"

#include "system/XmlChild.h"
#include "system/particles/cExplodingManager.h"
#include "system/cXmlHolder.h"
#include "system/drawing/gfxRenderer.h"
#include "system/drawing/gfxSprite.h"
#include "system/buttons/guiButtonEx.h"
#include "system/widgets/guiManager.h"
#include "system/widgets/guiText.h"

#include "DateTime.h"
#include "shell/GameHelpers.h"
#include "Platform.h"
#include "shell/cApp.h"
#include "store/cFreeStars.h"
#include "state/cGameState.h"
#include "state/cProfileProperties.h"
#include "iReportSystem.h"
#include "iResourceManager.h"
#include "iXML.h"

namespace {

// The actions whose banner the buy-stars button shows, in the tie order.
const char* const kBannerActions[] = {"bonus", "christmas2012_to_2013", "christmas2013_to_2014", "olympics",
                                      "fifty_percent"};

bool anyBannerActionActive()
{
    for (const char* name : kBannerActions)
        if (isBonusActionActive(name))
            return true;
    return false;
}

void showOverlay(cDialog* dialog)
{
    if (dialog)
        dialog->show(true);
}

const char* pageKey() { return profilePropertyNames[PP_SHOP_LAST_OPENED_PAGE]; }

} // namespace

cShop::cShop()
{
    if (!Engine::iResourceManager::m_this)
        return;
    // This holder only tests that the layout opens and is gone when the constructor ends; build()
    // fetches its own.
    const cXmlHolder layout{Engine::cString(kFileName)};
    if (!layout)
        Platform::log("(EE) Can't open %s", kFileName);
}

cShop::~cShop() = default;

void cShop::precache()
{
    setShowProgress(false);
    const char* files[] = {kFileName};
    precacheFiles(files, 1);
}

int cShop::loadStep()
{
    const int result = cResourceLoader::loadStep();
    if (result == 1 && !m_built)
        build();
    return result;
}

void cShop::build()
{
    // Set before the layout is checked, so a missing one is not tried again on each later
    // loadStep().
    m_built = true;
    if (cApp::m_particles)
        cApp::m_particles->clear();
    // The layout is fetched again for each opening: a release drops it.
    m_layout = std::make_unique<cXmlHolder>(Engine::cString(kFileName));
    const Engine::iXML* layout = m_layout->get();
    // The dialog is shown even so, without pages or shop buttons, which is why the frame methods
    // test those pointers for null.
    if (!layout) {
        show(true);
        return;
    }
    load(layout);
    m_pages = std::make_unique<cPageTower>(childOf(layout, "page_towers"), m_position);
    if (childOf(layout, "background"))
        m_background = std::make_unique<gfxSprite>(layout, "background");
    auto button = [&](int id, const char* tag) -> guiButtonEx* {
        if (!childOf(layout, tag))
            return nullptr;
        auto* widget = new guiButtonEx(id, layout, tag);
        m_widgets->addObject(widget);
        return widget;
    };
    button(ID_BACK, "btnback");
    if (m_showContinue)
        button(ID_CONTINUE, "btncontinue");
    // The order fixes which page a button opens: entry i gets id 3 + i, and processInput()
    // subtracts ID_TOWER_A again. So btntower_c has id 5 and opens page 2, and btnpacks has id 7
    // and opens page 4, the supplies.
    const char* const pageButtons[] = {"btntower_a", "btntower_b", "btntower_c", "btntower_d", "btnpacks"};
    for (int i = 0; i < 5; ++i)
        button(ID_TOWER_A + i, pageButtons[i]);
    if (childOf(layout, "btn_buy_stars")) {
        m_buyStarsButton = new cBuyStarsButton(ID_BUY_STARS, layout, "btn_buy_stars");
        m_widgets->addObject(m_buyStarsButton);
    }
    // The plain caption is kept because refreshBanner() writes the time left into the same
    // caption. It starts from this copy on each draw; otherwise the added lines would pile up.
    if (m_buyStarsButton && m_buyStarsButton->getCaption(0))
        m_buyStarsCaption = m_buyStarsButton->getCaption(0)->getText();
    button(ID_FREE_STARS, "btn_free_stars");
    if (m_buyStarsButton) {
        const bool active = anyBannerActionActive();
        m_buyStarsButton->setState(active ? 1 : 0);
        // The sale caption shows only with an action, also when the banner
        // below is not refreshed (not every action registered).
        if (guiText* sale = m_buyStarsButton->getCaption(1))
            sale->m_visible = active;
    }
    m_widgets->setOffset(m_position);
    if (const int pending = cPaymentGroupDialog::pendingGroupType())
        m_offerDialog = std::make_unique<cPaymentGroupDialog>(pending);
    // Read before the loop, which overwrites the same key for each page it selects. With 2 saved,
    // the loop leaves the last tower page's index there, and the lines after it put 2 back.
    int last = cGameState::getInt(pageKey(), 0);
    // A page the shop does not have opens the first one.
    if (last < 0 || last > kSuppliesPage)
        last = 0;
    for (int i = 0; i < static_cast<int>(m_pages->getTowerPageCount()); ++i) {
        cGameState::setInt(pageKey(), i);
        m_pages->selectPage(static_cast<unsigned>(i), true);
    }
    cGameState::setInt(pageKey(), last);
    m_pages->selectPage(static_cast<unsigned>(last), true);
    show(true);
}

void cShop::show(bool visible)
{
    cDialog::show(visible);
    if (!visible)
        return;
    // A shop opened from a level may start a pack action and offer it. That offer replaces one
    // build() made for a pending group, since build() calls show() last.
    if (m_returnMode == cApp::MODE_LEVEL)
        if (cBonusActionBase* action = selectPackAction()) {
            action->start();
            m_offerDialog = std::make_unique<cPaymentGroupDialog>(cPaymentGroupDialog::groupTypeByName(action->name()));
            if (g_report_system)
                g_report_system->logEventWithParameters("action_pack_showed", "pack", action->name().c_str(), nullptr);
        }
    cGameState::setInt(profilePropertyNames[PP_LAST_VISIT_DATE], static_cast<int32_t>(Engine::getPackedLocalTime()));
}

bool cShop::processInput(float frameTime)
{
    // An open offer holds back everything below, so pages, buttons and particles wait until it
    // closes. The frame that closes it also ends here, so its input cannot press a shop button as
    // well.
    if (m_offerDialog) {
        if (m_offerDialog->processInput(frameTime))
            m_offerDialog.reset();
        return false;
    }
    if (!m_shown)
        return false;
    if (cApp::m_particles)
        cApp::m_particles->update(frameTime);
    if (m_pages && m_pages->update(frameTime) && m_pages->m_needsStars) {
        // Cleared as it is served, so one request opens the star dialog once.
        m_pages->m_needsStars = false;
        showOverlay(cApp::m_buyStars);
    }
    if (!cDialog::processInput(frameTime))
        return false;
    switch (m_result) {
    case ID_CONTINUE:
        // Continue differs from back only by this flag; both then report the close and return
        // true.
        m_resumeLevel = true;
        [[fallthrough]];
    case ID_BACK:
        reportEvent("tap_shop_close");
        cApp::hideBanner();
        if (cApp::m_particles)
            cApp::m_particles->clear();
        return true;
    case ID_BUY_STARS:
        reportEvent("tap_buy_stars_in_shop");
        showOverlay(cApp::m_buyStars);
        break;
    case ID_FREE_STARS:
        reportEvent("tap_get_stars_in_shop");
        showOverlay(cApp::m_freeStars);
        break;
    default:
        if (m_result >= ID_TOWER_A && m_result <= ID_PACKS && m_pages) {
            // Stored at the click, so the next build() reopens this page.
            cGameState::setInt(pageKey(), m_result - ID_TOWER_A);
            m_pages->selectPage(static_cast<unsigned>(m_result - ID_TOWER_A), false);
        }
        break;
    }
    return false;
}

void cShop::refreshBanner()
{
    if (!m_buyStarsButton || m_buyStarsButton->getCaptionCount() < 2)
        return;
    // Nothing is refreshed until all the banner actions are registered, which also lets the next
    // loop use each pointer without a null test.
    for (const char* name : kBannerActions)
        if (!findBonusAction(name))
            return;
    const cBonusActionBase* best = nullptr;
    for (const char* name : kBannerActions) {
        const cBonusActionBase* action = findBonusAction(name);
        // The highest percent wins, and the strict comparison keeps the earlier name on a tie:
        // with olympics and fifty_percent both at 50, olympics is shown.
        if (action->isActive() && (!best || action->getPercent() > best->getPercent()))
            best = action;
    }
    m_buyStarsButton->setState(best ? 1 : 0);
    m_buyStarsButton->getCaption(1)->m_visible = best != nullptr;
    Engine::cWString caption = m_buyStarsCaption;
    if (best) {
        caption += L"\n";
        caption += best->getTimeLeftText();
    }
    m_buyStarsButton->setCaptionText(caption, 0);
}

void cShop::draw()
{
    if (!m_shown)
        return;
    if (screenChanged && m_widgets) {
        // The pages are moved after recenter(), so that they get the new m_position.
        recenter();
        if (m_pages)
            m_pages->setPosition(m_position);
    }
    if (m_background)
        m_background->draw(m_background->getPosition().x + m_position.x, m_background->getPosition().y + m_position.y);
    if (m_pages)
        m_pages->draw();
    // Particles lie over the pages but under the dialog's own buttons.
    if (cApp::m_particles)
        cApp::m_particles->draw();
    // Done before the widgets are drawn, so the caption shows this frame's time left.
    refreshBanner();
    if (cDialog::m_loaded && m_widgets)
        m_widgets->draw();
    if (m_offerDialog)
        m_offerDialog->draw();
}

void cShop::release()
{
    cResourceLoader::release();
    m_widgets.reset();
    m_leftButton = nullptr;
    m_rightButton = nullptr;
    // A plain pointer to a widget added to m_widgets, so it is cleared along with it;
    // refreshBanner() does nothing while it is null.
    m_buyStarsButton = nullptr;
    cDialog::m_loaded = false;
    m_background.reset();
    m_pages.reset();
    m_offerDialog.reset();
    m_layout.reset();
    m_built = false;
    m_shown = false;
    // The last page and the visit date are set while the shop runs; this is the one place in the
    // class that calls save().
    if (cApp::m_gameState)
        cApp::m_gameState->save();
}
